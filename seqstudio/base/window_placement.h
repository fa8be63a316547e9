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

// Where a window of `size` goes near the `anchor` window: to its right when
// it fits on `area`, else below, else to its left, else above; in every case
// moved wholly onto `area` as far as it fits (its top-left corner stays
// visible when it is larger).
QPoint placeNear(const QRect &anchor, QSize size, const QRect &area);

// Where a box of `size` goes over its `owner` window: centred on it, moved
// wholly onto `area` as far as it fits.
QPoint centredOn(const QRect &owner, QSize size, const QRect &area);

// The size a window of `size` may keep on `area`: no larger than the area,
// but never below `minimum`.
QSize fittedSize(QSize size, QSize minimum, const QRect &area);
