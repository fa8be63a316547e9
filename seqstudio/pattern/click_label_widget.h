#pragma once
// A label that acts on a left click: the designer's and the inching
// window's picture switches (direction, excitation, current down, AI) and
// the inching window's base and direction labels.

#include <QLabel>
#include <QMouseEvent>

#include <functional>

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
