#pragma once
// Small controls the designer and the inching window share: the clickable
// picture switches, the key filter of their number fields and the colour
// helpers.

#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <functional>

// A label that acts on a left click: direction, excitation, current down,
// AI, and the inching window's base and direction labels.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && onClick && isEnabled())
            onClick();
        QLabel::mousePressEvent(e);
    }
};

// A framed ClickLabel with a name.
inline ClickLabel *makeSwitch(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new ClickLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// Passes the digits (and "." when allowed) and every control key (cursor
// keys, backspace, paste) to an edit field; other characters are dropped.
class NumberKeyFilter : public QObject {
public:
    NumberKeyFilter(QObject *parent, bool point) : QObject(parent), point_(point) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (text.size() == 1 && text[0].isPrint()) {
                const QChar c = text[0];
                if (!(c >= u'0' && c <= u'9') && !(point_ && c == u'.'))
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool point_;
};

inline void setBackground(QWidget *w, const QColor &c)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

inline void setTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}
