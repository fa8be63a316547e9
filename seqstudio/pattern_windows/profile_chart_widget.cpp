/*
 * Draws a pattern's speed-against-time chart: the planned curve from a PlannedChart and, when
 * samples exist, the measured speed plus the pulses moved on a right-hand axis. paintProfileChart
 * does all the drawing into a given rectangle. It sizes the label margins from the ChartScale
 * before it places the plot. It then draws the grid, axes, FL/FH marks, plan, error text, samples
 * and legend in that order, so later layers sit on top. ProfileChartWidget only stores a plan and
 * samples, and repaints through the same function whenever either is set.
 */
#include "pattern_windows/profile_chart_widget.h"
#include "shared_windows/chart_legend.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

// The speed and position colours are shared by the sample curves, the right-axis labels and the
// legend.
const QColor kPlanColor(0, 90, 200);
const QColor kInvalidColor(220, 0, 0);
const QColor kSpeedColor(240, 130, 0);
const QColor kPositionColor(0, 150, 60);

// The outputs the chart names, in the words of the window's fields.
QStringList outputNames(const QStringList &outputs)
{
    // QT_TRANSLATE_NOOP only marks the words for translation; they are translated in the loop
    // below under the same context.
    static const std::pair<const char *, const char *> kNames[] = {
        {"bairitu", QT_TRANSLATE_NOOP("ProfileChart", "magnification")},
        {"RealFLpps", QT_TRANSLATE_NOOP("ProfileChart", "FL")},
        {"RealFHpps", QT_TRANSLATE_NOOP("ProfileChart", "FH")},
        {"RealRMV", QT_TRANSLATE_NOOP("ProfileChart", "pulses")},
        {"RealUpSec", QT_TRANSLATE_NOOP("ProfileChart", "acceleration time")},
        {"RealDwSec", QT_TRANSLATE_NOOP("ProfileChart", "deceleration time")},
        {"RealTopCnt", QT_TRANSLATE_NOOP("ProfileChart", "constant-speed section")}};
    QStringList out;
    for (const QString &o : outputs) {
        QString name = o;
        // A name missing from the table passes through unchanged.
        for (const auto &[internal, words] : kNames)
            if (o == QLatin1String(internal))
                name = QCoreApplication::translate("ProfileChart", words);
        out << name;
    }
    return out;
}

} // namespace

void paintProfileChart(QPainter &p, const QRectF &area, const pattern::PlannedChart &plan,
                       const std::vector<pattern::MeasuredSample> &samples)
{
    using namespace pattern;
    // Every path out of the function, the early return included, restores the painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(area, Qt::white);
    const QFontMetricsF fm(p.font());
    const double textH = fm.height();
    const ChartScale scale = chartScale(plan, samples);
    // The speed labels' column is as wide as its longest label, the
    // position's as its one label.
    double speedColumn = fm.horizontalAdvance(QStringLiteral("pps"));
    // Walks the same steps as the labels. The 1e-9 keeps the last step when floating sums
    // overshoot, e.g. 0.1 added three times is 0.30000000000000004, which would otherwise fail
    // against 0.3.
    for (double v = 0; v < scale.ppsMax + 1e-9; v += scale.ppsStep)
        speedColumn = std::max(speedColumn, fm.horizontalAdvance(axisLabel(v)));
    // The last time label is centred on the plot's right edge.
    double positionColumn = std::max(fm.horizontalAdvance(QStringLiteral("0")),
                                     fm.horizontalAdvance(timeAxisUnit(scale.msMax).label(scale.msMax)) / 2);
    // With samples, the right margin must also fit the position maximum label.
    if (!samples.empty())
        positionColumn = std::max(positionColumn, fm.horizontalAdvance(axisLabel(scale.positionMax)));
    // The top is inset 1.6 text lines for the pps caption and legend, and the bottom 2.2 lines for
    // the time labels and the unit.
    const QRectF plot = area.adjusted(speedColumn + 8, textH * 1.6, -positionColumn - 8, -textH * 2.2);
    // When the area is too small, only the white background is drawn.
    if (plot.width() < 20 || plot.height() < 20) {
        p.restore();
        return;
    }

    // Grid and axes.
    p.setPen(QPen(QColor(225, 225, 225), 1));
    // Grid lines start one step in, so they never cover the axes.
    for (double ms = scale.msStep; ms < scale.msMax + 1e-9; ms += scale.msStep)
        p.drawLine(chartPosition(plot, scale, ms, 0), chartPosition(plot, scale, ms, scale.ppsMax));
    for (double v = scale.ppsStep; v < scale.ppsMax + 1e-9; v += scale.ppsStep)
        p.drawLine(chartPosition(plot, scale, 0, v), chartPosition(plot, scale, scale.msMax, v));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    const TimeAxisUnit timeUnit = timeAxisUnit(scale.msMax);
    for (double ms = 0; ms < scale.msMax + 1e-9; ms += scale.msStep) {
        const QPointF at = chartPosition(plot, scale, ms, 0);
        p.drawText(QRectF(at.x() - 40, at.y() + 2, 80, textH), Qt::AlignHCenter | Qt::AlignTop, timeUnit.label(ms));
    }
    for (double v = 0; v < scale.ppsMax + 1e-9; v += scale.ppsStep) {
        const QPointF at = chartPosition(plot, scale, 0, v);
        // Labels are right-aligned in the left margin, 4 pixels short of the axis.
        p.drawText(QRectF(area.left(), at.y() - textH / 2, plot.left() - area.left() - 4, textH),
                   Qt::AlignRight | Qt::AlignVCenter, axisLabel(v));
    }
    // The time unit sits below the time labels at the right end.
    p.drawText(QRectF(plot.right() - 80, plot.bottom() + textH * 1.1, 80, textH), Qt::AlignRight, timeUnit.unit);
    p.drawText(QRectF(area.left() + 4, area.top() + 2, plot.left() + 40, textH), Qt::AlignLeft, QStringLiteral("pps"));

    // FL and FH marks.
    if (plan.drawable()) {
        p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
        const std::pair<double, QString> marks[] = {{plan.flPps, QStringLiteral("FL")},
                                                    {plan.fhPps, QStringLiteral("FH")}};
        for (const auto &[v, name] : marks) {
            // A constant-speed plan gets only the FL mark.
            if (plan.constantSpeed && name == QLatin1String("FH"))
                continue;
            const QPointF at = chartPosition(plot, scale, 0, v);
            p.drawLine(at, QPointF(plot.right(), at.y()));
            // The label sits right-aligned just above its dashed line, with the value rounded to
            // whole numbers, e.g. "FL 200 pps".
            p.drawText(QRectF(plot.right() - 120, at.y() - textH, 118, textH), Qt::AlignRight | Qt::AlignBottom,
                       QStringLiteral("%1 %2 pps").arg(name).arg(v, 0, 'f', 0));
        }
    }

    // The planned curve; an invalid top section shows its ramps dashed red.
    if (plan.drawable()) {
        QPainterPath path(chartPosition(plot, scale, plan.points[0].ms, plan.points[0].pps));
        for (size_t i = 1; i < plan.points.size(); ++i)
            path.lineTo(chartPosition(plot, scale, plan.points[i].ms, plan.points[i].pps));
        // When topInvalid is set, the whole path is drawn dashed in kInvalidColor.
        p.setPen(plan.topInvalid ? QPen(kInvalidColor, 2, Qt::DashLine) : QPen(kPlanColor, 2));
        p.drawPath(path);
    }
    if (!plan.invalidOutputs.isEmpty()) {
        p.setPen(kInvalidColor);
        QString text;
        // Shows one message. FL not below FH comes first. Next is topInvalid with a single invalid
        // output. Otherwise every invalid output is listed by its words, e.g. "out of range: FL,
        // pulses".
        if (plan.flNotBelowFh)
            text = QStringLiteral("X  ") + pattern::flNotBelowFhText();
        else if (plan.topInvalid && plan.invalidOutputs.size() == 1)
            text = QCoreApplication::translate("ProfileChartWidget", "X  too few pulses for the ramps: no constant section");
        else
            text = QStringLiteral("X  ") + QCoreApplication::translate("ProfileChart", "out of range: %1")
                                               .arg(outputNames(plan.invalidOutputs).join(QStringLiteral(", ")));
        // The message wraps across the top of the plot, 6 and 4 pixels in from its edges.
        p.drawText(plot.adjusted(6, 4, -6, -4), Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap, text);
    }

    // Pulses moved (right axis) and measured speed of the last run.
    if (!samples.empty()) {
        // The position curve starts at 0 pulses at the first sample's time.
        QPainterPath position(positionPoint(plot, scale, samples[0].ms, 0));
        QPainterPath speed(chartPosition(plot, scale, samples[0].ms, samples[0].pps));
        for (size_t i = 1; i < samples.size(); ++i) {
            position.lineTo(positionPoint(plot, scale, samples[i].ms, pulsesMoved(samples, i)));
            speed.lineTo(chartPosition(plot, scale, samples[i].ms, samples[i].pps));
        }
        p.setPen(QPen(kPositionColor, 1.5));
        p.drawPath(position);
        p.setPen(QPen(kSpeedColor, 1.5, Qt::DotLine));
        p.drawPath(speed);
        // A filled dot marks each sample on top of the dotted speed line.
        p.setBrush(kSpeedColor);
        p.setPen(Qt::NoPen);
        for (const MeasuredSample &m : samples)
            p.drawEllipse(chartPosition(plot, scale, m.ms, m.pps), 2.2, 2.2);
        p.setBrush(Qt::NoBrush);
        // The right axis is labelled only at its maximum and at 0.
        p.setPen(kPositionColor);
        p.drawText(QRectF(plot.right() + 4, plot.top() - textH / 2, area.right() - plot.right() - 4, textH),
                   Qt::AlignLeft, axisLabel(scale.positionMax));
        p.drawText(QRectF(plot.right() + 4, plot.bottom() - textH / 2, area.right() - plot.right() - 4, textH),
                   Qt::AlignLeft, QStringLiteral("0"));
        // Legend.
        const chartlegend::Entry legend[] = {
            {chartlegend::Entry::Mark::Line, kPlanColor, Qt::SolidLine, 14,
             QCoreApplication::translate("ProfileChartWidget", "planned")},
            {chartlegend::Entry::Mark::Line, kSpeedColor, Qt::SolidLine, 14,
             QCoreApplication::translate("ProfileChartWidget", "measured speed")},
            {chartlegend::Entry::Mark::Line, kPositionColor, Qt::SolidLine, 14,
             QCoreApplication::translate("ProfileChartWidget", "pulses moved (right)")}};
        // The legend starts to the right of the "pps" caption at the top of the area.
        chartlegend::paint(p, QPointF(plot.left() + fm.horizontalAdvance(QStringLiteral("pps")) + 12, area.top() + 2),
                           fm, legend, 12);
    }
    p.restore();
}

ProfileChartWidget::ProfileChartWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart"));
    // Below 320 by 180 pixels the chart is not shrunk further.
    setMinimumSize(320, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ProfileChartWidget::setPlan(const pattern::PlannedChart &plan)
{
    // Each setter stores its data and schedules a repaint with update().
    plan_ = plan;
    update();
}

void ProfileChartWidget::setSamples(const std::vector<pattern::MeasuredSample> &samples)
{
    samples_ = samples;
    update();
}

void ProfileChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The chart always fills the whole widget.
    paintProfileChart(p, QRectF(rect()), plan_, samples_);
}
