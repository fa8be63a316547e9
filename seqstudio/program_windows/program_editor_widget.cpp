#include "program_windows/program_editor_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>

class ProgramEditorGutter : public QWidget {
public:
    explicit ProgramEditorGutter(ProgramEditor *editor) : QWidget(editor), editor_(editor)
    {
        setObjectName(QStringLiteral("gutter"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {editor_->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *e) override { editor_->paintGutter(e); }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const int line = editor_->lineAt(int(e->position().y()));
        if (line >= 0)
            emit editor_->gutterClicked(line);
    }

private:
    ProgramEditor *editor_;
};

ProgramEditor::ProgramEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    gutter_ = new ProgramEditorGutter(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    });
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int ProgramEditor::gutterWidth() const
{
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

int ProgramEditor::lineAt(int y) const
{
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > y)
            break;
        if (y < box.bottom())
            return block.blockNumber();
    }
    return -1;
}

void ProgramEditor::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    gutter_->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void ProgramEditor::paintGutter(QPaintEvent *e)
{
    QPainter p(gutter_);
    p.fillRect(e->rect(), palette().window());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    const int width = gutter_->width() - 5;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > e->rect().bottom())
            break;
        if (block.isVisible() && box.bottom() >= e->rect().top())
            // Counted from 0 like the window's "Line = [n]" label, so that
            // both name the caret's line alike.
            p.drawText(0, int(box.top()), width, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber()));
    }
}
