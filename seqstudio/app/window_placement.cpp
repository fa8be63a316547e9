/*
 * Lays two windows side by side on an area: centred, or against the area's left or top edge when
 * the pair is larger than it.
 */
#include "app/window_placement.h"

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
