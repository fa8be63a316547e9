/*
 * Computes where windows go on a screen area: a pair side by side, a window beside or centred over
 * another, and a size fitted to the area. Every single-window position passes through one clamp
 * whose order keeps an oversized window's top-left corner visible.
 */
#include "base/window_placement.h"

#include <algorithm>

PairPlacement placeSideBySide(QSize first, QSize second, const QRect &area, int top)
{
    const int width = first.width() + second.width();
    const int height = std::max(first.height(), second.height());
    // A pair of 800 and 600 on an area 1920 wide starting at x 0 is 1400 wide, so left is 260 and
    // the second window starts at 1060.
    const int left = width > area.width() ? area.left() : area.left() + (area.width() - width) / 2;
    int y = top;
    if (y < 0)
        y = height > area.height() ? area.top() : area.top() + (area.height() - height) / 2;
    return {QPoint(left, y), QPoint(left + first.width(), y)};
}

namespace {

// Onto the area: right and bottom edges first, then left and top, so a
// window larger than the area keeps its top-left corner on it.
QPoint ontoArea(QPoint p, QSize size, const QRect &area)
{
    // With a window 2000 wide on an area from 0 to 1919, x first drops to -80 through the min,
    // then the max brings it back to 0.
    p.setX(std::min(p.x(), area.right() + 1 - size.width()));
    p.setY(std::min(p.y(), area.bottom() + 1 - size.height()));
    p.setX(std::max(p.x(), area.left()));
    p.setY(std::max(p.y(), area.top()));
    return p;
}

} // namespace

QPoint centredOn(const QRect &owner, QSize size, const QRect &area)
{
    const QPoint corner(owner.left() + (owner.width() - size.width()) / 2,
                        owner.top() + (owner.height() - size.height()) / 2);
    return ontoArea(corner, size, area);
}

QSize fittedSize(QSize size, QSize minimum, const QRect &area)
{
    // The minimum is applied last, so it wins over the area when the two disagree.
    return QSize(std::max(std::min(size.width(), area.width()), minimum.width()),
                 std::max(std::min(size.height(), area.height()), minimum.height()));
}

QPoint placeNear(const QRect &anchor, QSize size, const QRect &area)
{
    const QPoint candidates[] = {
        {anchor.right() + 1, anchor.top()},
        {anchor.left(), anchor.bottom() + 1},
        {anchor.left() - size.width(), anchor.top()},
        {anchor.left(), anchor.top() - size.height()},
    };
    QPoint chosen = candidates[0];
    for (const QPoint &p : candidates) {
        if (area.contains(QRect(p, size))) {
            chosen = p;
            break;
        }
    }
    return ontoArea(chosen, size, area);
}
