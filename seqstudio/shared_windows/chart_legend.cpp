/*
 * Paints a legend row left to right from a running x. Each entry draws its line, centred on the
 * text line, or its band swatch, inset 2 pixels top and bottom, then its name after a fixed gap.
 * The returned x lets the caller place whatever follows.
 */
#include "shared_windows/chart_legend.h"

#include <QPainter>
#include <QPen>

namespace chartlegend {

namespace {

constexpr double kTextGap = 4; // between a mark and its name

} // namespace

double paint(QPainter &p, QPointF origin, const QFontMetricsF &fm, std::span<const Entry> entries, double entryGap)
{
    const double textH = fm.height();
    const double y = origin.y();
    double x = origin.x();
    for (const Entry &e : entries) {
        if (e.mark == Entry::Mark::Line) {
            p.setPen(QPen(e.colour, 2, e.style));
            p.drawLine(QPointF(x, y + textH / 2), QPointF(x + e.markWidth, y + textH / 2));
        } else {
            p.fillRect(QRectF(x, y + 2, e.markWidth, textH - 4), e.colour);
        }
        p.setPen(Qt::black);
        const double textX = x + e.markWidth + kTextGap;
        p.drawText(QPointF(textX, y + fm.ascent()), e.name);
        x = textX + fm.horizontalAdvance(e.name) + entryGap;
    }
    return x;
}

} // namespace chartlegend
