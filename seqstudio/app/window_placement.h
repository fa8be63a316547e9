#pragma once
// Where the main window puts its windows at start-up: pairs side by side,
// centred on the screen; a pair larger than the screen is pushed against
// its left or top edge instead, so that its upper-left corner stays visible.

#include <QPoint>
#include <QRect>
#include <QSize>

struct PairPlacement {
    QPoint first;
    QPoint second;
};

// `first` on the left, `second` directly to its right. With top < 0 the pair
// is centred vertically; otherwise its top edge is at `top`.
PairPlacement placeSideBySide(QSize first, QSize second, const QRect &area, int top = -1);
