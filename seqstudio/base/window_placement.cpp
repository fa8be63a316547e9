#include "base/window_placement.h"

#include <algorithm>

PairPlacement placeSideBySide(QSize first, QSize second, const QRect &area, int top)
{
    const int width = first.width() + second.width();
    const int height = std::max(first.height(), second.height());
    const int left = width > area.width() ? area.left() : area.left() + (area.width() - width) / 2;
    int y = top;
    if (y < 0)
        y = height > area.height() ? area.top() : area.top() + (area.height() - height) / 2;
    return {QPoint(left, y), QPoint(left + first.width(), y)};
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
    // Onto the area: right and bottom edges first, then left and top, so a
    // window larger than the area keeps its top-left corner on it.
    chosen.setX(std::min(chosen.x(), area.right() + 1 - size.width()));
    chosen.setY(std::min(chosen.y(), area.bottom() + 1 - size.height()));
    chosen.setX(std::max(chosen.x(), area.left()));
    chosen.setY(std::max(chosen.y(), area.top()));
    return chosen;
}
