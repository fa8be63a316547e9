/*
 * Wraps a plain-text editor with a line-number gutter and colours the program's code, breakpoint
 * and current lines through extra selections. The gutter is a child widget that hands its painting
 * to paintGutter and maps its clicks through lineAt. The editor keeps its left viewport margin
 * equal to gutterWidth whenever the block count changes, and scrolls or repaints the gutter on
 * each updateRequest. Key-down records the selection, so that the key-up of Delete or Backspace
 * can put the caret back where the removed text began.
 */
#include "program_windows/program_editor_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

namespace {

// Background colours for code lines, breakpoint lines, the current line, and the current line when
// it also holds a breakpoint. The last colour is the editor's base while a program runs.
const QColor kCodeLine(0xFF, 0xFF, 0x80);
const QColor kBreakLine(0x00, 0xFF, 0xFF);
const QColor kCurrentLine(0x00, 0x80, 0xC0);
const QColor kCurrentOnBreak(0xFF, 0x00, 0x00);
const QColor kRunningBackground(0xFF, 0xE0, 0xFF);

} // namespace

class ProgramEditorGutter : public QWidget {
public:
    explicit ProgramEditorGutter(ProgramEditor *editor) : QWidget(editor), editor_(editor)
    {
        setObjectName(QStringLiteral("gutter"));
        setCursor(Qt::PointingHandCursor);
    }
    // Only the width matters here; the editor sets the gutter's height in its resizeEvent.
    QSize sizeHint() const override { return {editor_->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *e) override { editor_->paintGutter(e); }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // The click's y goes through the editor's block geometry. A click below the last line
        // gives -1 and is ignored.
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
    // The margin grows only when the line count gains a digit beyond three, for example going from
    // 999 to 1000 lines.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // A nonzero dy means the text scrolled, and the gutter scrolls by the same pixels.
        // Otherwise only the changed strip of the gutter is repainted.
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    });
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int ProgramEditor::gutterWidth() const
{
    // Counts the digits of the line count, with at least 3 used. For example, 42 lines give 3
    // digits and 12345 lines give 5, so the width is 10 pixels plus that many widths of '9'.
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

int ProgramEditor::lineAt(int y) const
{
    // Walks down from the first visible block and stops at the first block whose top lies below y.
    // Each block's box is moved into viewport coordinates by contentOffset.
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
    // The gutter fills the margin kept free by setViewportMargins, over the whole contents height.
    gutter_->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void ProgramEditor::paintGutter(QPaintEvent *e)
{
    QPainter p(gutter_);
    p.fillRect(e->rect(), palette().window());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    // Leaves 5 pixels on the right so the numbers don't touch the text.
    const int width = gutter_->width() - 5;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        // Only blocks that cross the dirty rectangle are drawn; the loop ends at the first block
        // below it.
        if (box.top() > e->rect().bottom())
            break;
        if (block.isVisible() && box.bottom() >= e->rect().top())
            // Counted from 0 like the window's "Line = [n]" label, so that
            // both name the caret's line alike.
            p.drawText(0, int(box.top()), width, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber()));
    }
}

void ProgramEditor::colourLines(const std::vector<int> &codeLines, int currentLine,
                                const std::function<bool(int)> &onBreak)
{
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(qsizetype(codeLines.size()));
    for (const int line : codeLines) {
        const QTextBlock block = document()->findBlockByNumber(line);
        // Line numbers past the end of the document are skipped.
        if (!block.isValid())
            continue;
        const bool isBreak = onBreak(line);
        QColor fg = Qt::black;
        QColor bg = isBreak ? kBreakLine : kCodeLine;
        // The current line overrides the plain colours: white on blue, or black on red when it is
        // also a breakpoint.
        if (line == currentLine) {
            fg = isBreak ? Qt::black : Qt::white;
            bg = isBreak ? kCurrentOnBreak : kCurrentLine;
        }
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(block);
        // Each selection spans the block's text, and FullWidthSelection stretches the colour to
        // the viewport's right edge.
        s.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        s.format.setBackground(bg);
        s.format.setForeground(fg);
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(s);
    }
    setExtraSelections(selections);
    QTextCursor c = textCursor();
    // clearSelection moves the anchor to the caret position, so the caret keeps its place.
    if (c.hasSelection()) {
        c.clearSelection();
        setTextCursor(c);
    }
    // Qt repaints only the rectangles it computes for the changed selections;
    // with a fallback font of other line metrics (Japanese) a line could keep
    // its old colour. The visible lines are few: repaint them all.
    viewport()->update();
}

void ProgramEditor::clearLineColours() { setExtraSelections({}); }

void ProgramEditor::selectLine(int line)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    // A line with no block is ignored.
    if (!block.isValid())
        return;
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Takes focus so the selection is shown as active.
    setFocus();
    setTextCursor(c);
    ensureCursorVisible();
}

void ProgramEditor::showLine(int line)
{
    setTextCursor(QTextCursor(document()->findBlockByNumber(line)));
    ensureCursorVisible();
}

void ProgramEditor::setRunning(bool running)
{
    // Repeated calls with the same value change nothing. The editable background is taken from the
    // parent's palette, not from a saved copy.
    if (isReadOnly() == running)
        return;
    setReadOnly(running);
    QPalette p = palette();
    p.setColor(QPalette::Base, running ? kRunningBackground : parentWidget()->palette().color(QPalette::Base));
    setPalette(p);
}

void ProgramEditor::keyPressEvent(QKeyEvent *e)
{
    const QTextCursor c = textCursor();
    // Recorded before every key, so keyReleaseEvent sees the selection as it was before the key's
    // edit.
    keySelectionStart_ = c.selectionStart();
    keySelectionLength_ = c.selectionEnd() - c.selectionStart();
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        // Nothing is restored: the key only empties the history.
        document()->clearUndoRedoStacks();
        return;
    }
    // Only a bare Insert is taken here; with modifiers it goes to the base class.
    if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        emit overwriteModeToggled(overwriteMode());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void ProgramEditor::keyReleaseEvent(QKeyEvent *e)
{
    // Auto-repeat releases are skipped, and resetting the length stops later releases from moving
    // the caret again.
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && keySelectionLength_ > 0 &&
        !e->isAutoRepeat()) {
        QTextCursor c = textCursor();
        // Clamped because characterCount includes the final paragraph separator, so characterCount
        // - 1 is the end of the text.
        c.setPosition(std::min(keySelectionStart_, int(document()->characterCount()) - 1));
        setTextCursor(c);
        keySelectionLength_ = 0;
    }
    QPlainTextEdit::keyReleaseEvent(e);
}
