#include "program_windows/motion_timeline_widget.h"
#include "shared_windows/chart_legend.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QImage>
#include <QPainterPath>

#include "pattern/profile_chart.h"


namespace {

using seqprog::TimelineBand;

// The designer chart's colours: planned blue, measured speed orange,
// position green.
const QColor kPlanColor(0, 90, 200);
const QColor kSpeedColor(240, 130, 0);
const QColor kPositionColor(0, 150, 60);
const QColor kPatternBand(120, 170, 240, 60);
const QColor kWaitBand(150, 150, 150, 55);
const QColor kSelectedBand(255, 210, 0, 110);

// The plot is painted outside any widget (the benchmark paints into an
// image), so its texts name their translation context themselves.
using Text = QCoreApplication;

// Lines are numbered as the editor's margin and line counter number them.
QString bandLabel(const TimelineBand &b)
{
    const QString head = b.kind == TimelineBand::Kind::Wait ? Text::translate("MotionTimeline", "WAIT") : QStringLiteral("P%1").arg(b.pattern);
    return b.line >= 0 ? QStringLiteral("%1 \u00b7 %2").arg(head, Text::translate("MotionTimeline", "line %1").arg(b.line)) : head;
}

void drawTimeAxis(QPainter &p, const QRectF &plot, const seqprog::TimelineScale &scale, double textH, bool labels)
{
    p.setPen(QPen(QColor(225, 225, 225), 1));
    for (double ms = scale.msStep; ms < scale.msMax + 1e-9; ms += scale.msStep) {
        const double x = seqprog::timelineX(plot, scale, ms);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    if (!labels)
        return;
    const pattern::TimeAxisUnit unit = pattern::timeAxisUnit(scale.msMax);
    for (double ms = 0; ms < scale.msMax + 1e-9; ms += scale.msStep) {
        const double x = seqprog::timelineX(plot, scale, ms);
        p.drawText(QRectF(x - 40, plot.bottom() + 2, 80, textH), Qt::AlignHCenter | Qt::AlignTop, unit.label(ms));
    }
}

void drawSpeedAxis(QPainter &p, const QRectF &area, const QRectF &plot, const seqprog::TimelineScale &scale,
                   double textH)
{
    p.setPen(QPen(QColor(235, 235, 235), 1));
    for (double v = scale.ppsStep; v < scale.ppsMax + 1e-9; v += scale.ppsStep)
        p.drawLine(QPointF(plot.left(), seqprog::speedY(plot, scale, v)),
                   QPointF(plot.right(), seqprog::speedY(plot, scale, v)));
    p.setPen(Qt::black);
    for (double v = 0; v < scale.ppsMax + 1e-9; v += scale.ppsStep * 2) {
        const double y = seqprog::speedY(plot, scale, v);
        p.drawText(QRectF(area.left(), y - textH / 2, plot.left() - area.left() - 4, textH),
                   Qt::AlignRight | Qt::AlignVCenter, pattern::axisLabel(v));
    }
}

} // namespace

TimelineLayout timelineLayout(const QRectF &area, const QFontMetricsF &fm)
{
    const double textH = fm.height();
    const double left = area.left() + fm.horizontalAdvance(QStringLiteral("00000")) + 8;
    const double right = area.right() - fm.horizontalAdvance(QStringLiteral("-0000k")) - 8;
    const double top = area.top() + textH * 1.6;       // legend
    const double bottom = area.bottom() - textH * 1.6; // time labels
    const double plannedHeight = std::max(40.0, (bottom - top) * 0.28);
    const double gap = textH * 1.5; // the planned lane's title
    TimelineLayout l;
    l.measured = QRectF(QPointF(left, top + textH * 1.3), QPointF(right, bottom - plannedHeight - gap));
    l.planned = QRectF(QPointF(left, bottom - plannedHeight), QPointF(right, bottom));
    return l;
}

void paintMotionTimeline(QPainter &p, const QRectF &area, const seqprog::TimelineData &data, int64_t openEndMs,
                         int selectedBand)
{
    using namespace seqprog;
    p.save();
    p.fillRect(area, Qt::white);
    const QFontMetricsF fm(p.font());
    const double textH = fm.height();
    const TimelineLayout layout = timelineLayout(area, fm);
    const QRectF &plot = layout.measured;
    const QRectF &lane = layout.planned;
    if (plot.width() < 40 || plot.height() < 30) {
        p.restore();
        return;
    }
    const TimelineScale scale = timelineScale(data);

    // Bands behind everything: painted column by column into a one-pixel
    // high strip and stretched over the plot in one call, as a thousand
    // separate fills cost the raster engine many times more. The strip is
    // opaque, its colours laid over the white ground already, so that the
    // stretch is a plain copy.
    const int columns = std::max(1, int(std::ceil(plot.width())));
    QImage strip(columns, 1, QImage::Format_RGB32);
    strip.fill(Qt::white);
    auto *pixels = reinterpret_cast<QRgb *>(strip.scanLine(0));
    const auto overWhite = [](const QColor &c) {
        const auto mix = [&](int v) { return (v * c.alpha() + 255 * (255 - c.alpha())) / 255; };
        return qRgb(mix(c.red()), mix(c.green()), mix(c.blue()));
    };
    const QColor bandColours[3] = {kPatternBand, kWaitBand, kSelectedBand};
    for (size_t i = 0; i < data.bands.size(); ++i) {
        const TimelineBand &b = data.bands[i];
        const double x0 = timelineX(plot, scale, double(b.startMs)) - plot.left();
        const double x1 = timelineX(plot, scale, double(b.open() ? openEndMs : b.endMs)) - plot.left();
        const int kind = int(i) == selectedBand ? 2 : b.kind == TimelineBand::Kind::Wait ? 1 : 0;
        const QRgb colour = overWhite(bandColours[kind]);
        const QRgb edge = overWhite(bandColours[kind].darker(180));
        const int first = std::clamp(int(x0), 0, columns - 1);
        const int last = std::clamp(std::max(int(std::ceil(x1)) - 1, first), 0, columns - 1);
        for (int x = first; x <= last; ++x)
            pixels[x] = colour;
        pixels[first] = edge;
    }
    p.drawImage(plot, strip);
    // Labels: patterns on a row above the plot, waits just inside it; a
    // label that does not fit its band takes a shorter form (the shortest
    // may reach past the band), and one that would run into the previous
    // label of its row is left out.
    double rowEnd[2] = {-1e9, -1e9};
    for (const TimelineBand &b : data.bands) {
        const double x0 = timelineX(plot, scale, double(b.startMs));
        const double x1 = std::max(timelineX(plot, scale, double(b.open() ? openEndMs : b.endMs)), x0 + 1);
        const bool isPattern = b.kind == TimelineBand::Kind::Pattern;
        const int row = isPattern ? 0 : 1;
        if (x0 < rowEnd[row])
            continue;
        // The full label, then shorter forms that still name the line.
        const QString forms[] = {bandLabel(b),
                                 isPattern ? QStringLiteral("P%1 L%2").arg(b.pattern).arg(b.line)
                                           : QStringLiteral("L%1").arg(b.line),
                                 isPattern ? QStringLiteral("P%1").arg(b.pattern) : QString()};
        QString shown;
        double w = 0;
        for (const QString &form : forms) {
            shown = form;
            w = fm.horizontalAdvance(shown) + 6;
            if (w <= x1 - x0 || form.isEmpty())
                break;
        }
        if (shown.isEmpty())
            shown = forms[1], w = fm.horizontalAdvance(shown) + 6;
        rowEnd[row] = x0 + w;
        const double y = isPattern ? plot.top() - textH * 1.2 : plot.top() + 2;
        p.setPen(isPattern ? kPlanColor.darker(130) : QColor(90, 90, 90));
        p.drawText(QRectF(x0 + 2, y, w, textH), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

    drawTimeAxis(p, plot, scale, textH, false);
    drawSpeedAxis(p, area, plot, scale, textH);
    // The position axis on the right.
    p.setPen(kPositionColor);
    for (double v : {scale.positionMin, scale.positionMax, 0.0}) {
        const double y = positionY(plot, scale, v);
        p.drawText(QRectF(plot.right() + 4, y - textH / 2, area.right() - plot.right() - 4, textH),
                   Qt::AlignLeft | Qt::AlignVCenter, pattern::axisLabel(v));
    }

    // Measured curves, thinned to the plot's pixel columns.
    const TimelineCurves curves = measuredCurves(plot, scale, data.samples);
    // One-pixel cosmetic pens take the raster engine's fast line path. The
    // speed stands out two pixels thick: its slanted segments are drawn
    // again a pixel higher (a column's vertical span is already as thick
    // as it gets, and redrawing it would double the pixels painted).
    QPen positionPen(kPositionColor, 1);
    positionPen.setCosmetic(true);
    p.setPen(positionPen);
    p.drawLines(curves.position.data(), int(curves.position.size()));
    QPen speedPen(kSpeedColor, 1);
    speedPen.setCosmetic(true);
    p.setPen(speedPen);
    p.drawLines(curves.speed.data(), int(curves.speed.size()));
    std::vector<QLineF> slanted;
    slanted.reserve(curves.speed.size());
    for (const QLineF &segment : curves.speed)
        if (std::abs(segment.dx()) >= 0.5)
            slanted.push_back(segment.translated(0, -1));
    p.drawLines(slanted.data(), int(slanted.size()));

    // The planned lane: each pattern's computed profile from where the run
    // started it, each WAIT's time as a bar, on the same time axis.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.drawText(QRectF(lane.left(), lane.top() - textH * 1.3, lane.width(), textH), Qt::AlignLeft | Qt::AlignVCenter,
               Text::translate("MotionTimeline", "Planned (each pattern's computed profile, each WAIT's time)"));
    drawTimeAxis(p, lane, scale, textH, true);
    p.drawText(QRectF(lane.right() + 4, lane.bottom() + 2, area.right() - lane.right() - 4, textH),
               Qt::AlignRight | Qt::AlignTop, pattern::timeAxisUnit(scale.msMax).unit);
    QPen planPen(kPlanColor, 1, Qt::DashLine);
    planPen.setCosmetic(true);
    p.setPen(planPen);
    std::vector<QPointF> curve;
    for (const PlannedBand &pb : data.planned) {
        const TimelineBand &b = data.bands[pb.band];
        const double start = double(b.startMs);
        if (b.kind == TimelineBand::Kind::Wait) {
            const double x0 = timelineX(lane, scale, start);
            const double x1 = std::max(timelineX(lane, scale, start + pb.plannedMs), x0 + 1);
            p.fillRect(QRectF(QPointF(x0, lane.bottom() - lane.height() * 0.18), QPointF(x1, lane.bottom())),
                       QColor(150, 150, 150, 140));
            continue;
        }
        if (pb.points.size() < 2)
            continue;
        // Cosmetic outlines only: the raster engine's fast line path.
        curve.clear();
        curve.emplace_back(timelineX(lane, scale, start), lane.bottom());
        for (const pattern::ChartPoint &c : pb.points)
            curve.emplace_back(timelineX(lane, scale, start + c.ms), speedY(lane, scale, c.pps));
        curve.emplace_back(curve.back().x(), lane.bottom());
        p.drawPolyline(curve.data(), int(curve.size()));
    }

    // Legend.
    p.setRenderHint(QPainter::Antialiasing, false);
    const double y = area.top() + 2;
    p.setPen(Qt::black);
    p.drawText(QPointF(area.left() + 4, y + fm.ascent()), QStringLiteral("pps"));
    using Mark = chartlegend::Entry::Mark;
    const chartlegend::Entry legend[] = {
        {Mark::Line, kSpeedColor, Qt::SolidLine, 18, Text::translate("MotionTimeline", "measured speed")},
        {Mark::Line, kPositionColor, Qt::SolidLine, 18, Text::translate("MotionTimeline", "position (right axis)")},
        {Mark::Line, kPlanColor, Qt::DashLine, 18, Text::translate("MotionTimeline", "planned speed")},
        {Mark::Band, kPatternBand.darker(110), Qt::SolidLine, 14, Text::translate("MotionTimeline", "pattern")},
        {Mark::Band, kWaitBand.darker(110), Qt::SolidLine, 14, Text::translate("MotionTimeline", "WAIT")}};
    chartlegend::paint(p, QPointF(plot.left(), y), fm, legend, 14);
    p.restore();
}

MotionTimelineWidget::MotionTimelineWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Timeline"));
    setMinimumSize(480, 260);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MotionTimelineWidget::setData(seqprog::TimelineData data, int64_t openEndMs)
{
    data_ = std::move(data);
    openEndMs_ = openEndMs;
    if (selected_ >= int(data_.bands.size()))
        selected_ = -1;
    update();
}

int MotionTimelineWidget::bandAt(const QPointF &at) const
{
    const TimelineLayout layout = timelineLayout(QRectF(rect()), QFontMetricsF(font()));
    const QRectF both = layout.measured.united(layout.planned).adjusted(0, -fontMetrics().height() * 1.3, 0, 0);
    if (!both.contains(at))
        return -1;
    return seqprog::bandAtX(layout.measured, seqprog::timelineScale(data_), data_.bands, at.x(), openEndMs_);
}

void MotionTimelineWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintMotionTimeline(p, QRectF(rect()), data_, openEndMs_, selected_);
}

void MotionTimelineWidget::mousePressEvent(QMouseEvent *e)
{
    // The right button opens the chart's menu and chooses no band.
    if (e->button() != Qt::LeftButton)
        return;
    const int band = bandAt(e->position());
    if (band < 0)
        return;
    selected_ = band;
    update();
    emit bandClicked(band);
}
