#pragma once
// The legend row above a chart: a short line (or a filled band swatch) in
// each curve's colour followed by its name, left to right. The designer's
// speed chart and the program's motion timeline paint theirs with it, so
// both charts read the same way.

#include <QColor>
#include <QFontMetricsF>
#include <QPointF>
#include <QString>

#include <span>

class QPainter;

namespace chartlegend {

struct Entry {
    enum class Mark { Line, Band };
    Mark mark = Mark::Line;
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine; // lines only
    double markWidth = 14;              // length of the line, width of the band swatch
    QString name;
};

// Paints `entries` on the text line whose top left is `origin`, leaving
// `entryGap` between a name and the next mark. Returns the x after the last
// entry.
double paint(QPainter &painter, QPointF origin, const QFontMetricsF &fm, std::span<const Entry> entries,
             double entryGap);

} // namespace chartlegend
