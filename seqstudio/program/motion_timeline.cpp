/*
 * Turns a recorded motion trace into plot-ready data. timelineData pairs every band with its
 * planned speed course, and timelineScale fits the time, speed and position axes to both. The x
 * and y mappers place values inside a plot rectangle, and measuredCurves passes each curve through
 * a pixel-column thinner. bandAtX hit-tests with the same mapping, so it needs the scale used for
 * drawing.
 */
#include "program/motion_timeline.h"

#include "pattern/designer_rules.h"
#include "pattern/speed_profile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

namespace seqprog {

namespace {

// The max is the smallest whole number of steps that covers the value, and at least one step. The
// 1e-9 keeps a value of exactly 5 steps from being pushed to 6 by floating-point error.
void fitAxis(double value, double *max, double *step)
{
    *step = pattern::niceCeiling(value / 5);
    *max = std::max(*step, std::ceil(value / *step - 1e-9) * *step);
}

std::vector<pattern::ChartPoint> plannedPoints(const pattern::PatternRecord &record)
{
    // When plannedPatternMs gives nothing for the record, the course is empty. Otherwise the
    // record's designer choices and its RMD register feed the speed-profile computation whose
    // chart points are returned.
    if (!plannedPatternMs(record))
        return {};
    const pattern::DesignerChoices choices = pattern::loadedChoices(record);
    pattern::ProfileState state;
    state.registers.RMD = record.word(regmap::RMD);
    state = pattern::computeSpeedProfile(choices.inputs, state);
    return pattern::planProfileChart(choices.inputs, state, 8).points;
}

} // namespace

TimelineData timelineData(const MotionTrace &trace, const pattern::PatternTable &patterns)
{
    TimelineData data{trace.samples(), trace.bands(), {}};
    data.planned.reserve(data.bands.size());
    // Each pattern's course is computed once, however often the run started it.
    std::array<std::optional<std::vector<pattern::ChartPoint>>, pattern::kPatternCount> courses;
    // The cache is indexed by pattern number. An empty optional means "not yet computed", while a
    // computed empty vector stays cached.
    for (size_t i = 0; i < data.bands.size(); ++i) {
        const TimelineBand &b = data.bands[i];
        PlannedBand p;
        p.band = i;
        p.plannedMs = b.plannedMs.value_or(0);
        if (b.kind == TimelineBand::Kind::Pattern && b.pattern >= 0 && b.pattern < pattern::kPatternCount) {
            auto &course = courses[size_t(b.pattern)];
            if (!course)
                course = plannedPoints(patterns[size_t(b.pattern)]);
            p.points = *course;
        }
        data.planned.push_back(std::move(p));
    }
    return data;
}

TimelineScale timelineScale(const TimelineData &data)
{
    double ms = 0, pps = 0;
    double lo = 0, hi = 0;
    for (const TraceSample &s : data.samples) {
        ms = std::max(ms, double(s.timeMs));
        pps = std::max(pps, s.speedPps);
        lo = std::min(lo, double(s.position));
        hi = std::max(hi, double(s.position));
    }
    for (size_t i = 0; i < data.bands.size(); ++i) {
        const TimelineBand &b = data.bands[i];
        ms = std::max(ms, double(std::max(b.startMs, b.endMs)));
        // A band's planned end can outlast its measured end, so start plus plannedMs also widens
        // the time axis.
        ms = std::max(ms, double(b.startMs) + data.planned[i].plannedMs);
        for (const pattern::ChartPoint &p : data.planned[i].points)
            pps = std::max(pps, p.pps);
    }
    TimelineScale scale;
    fitAxis(ms > 0 ? ms : 1000, &scale.msMax, &scale.msStep);
    // Speed gets 5% headroom, and a trace with no time or speed falls back to 1000 on that axis.
    fitAxis(pps > 0 ? pps * 1.05 : 1000, &scale.ppsMax, &scale.ppsStep);
    // Position: a range that holds 0 and every sample, rounded outwards.
    const double span = pattern::niceCeiling(std::max(hi - lo, 100.0) / 5); // at least 100 pulses tall
    // With a span of 100, lo -30 and hi 420 give -100..500. positionMax stays at least one span
    // above positionMin, which also covers an all-zero trace.
    scale.positionMin = std::floor(lo / span) * span;
    scale.positionMax = std::max(scale.positionMin + span, std::ceil(hi / span) * span);
    return scale;
}

double timelineX(const QRectF &plot, const TimelineScale &scale, double ms)
{
    return plot.left() + plot.width() * ms / scale.msMax;
}

double speedY(const QRectF &plot, const TimelineScale &scale, double pps)
{
    return plot.bottom() - plot.height() * pps / scale.ppsMax;
}

double positionY(const QRectF &plot, const TimelineScale &scale, double position)
{
    // positionMin maps to the plot's bottom and positionMax to its top, as speed 0 and ppsMax do
    // in speedY.
    return plot.bottom() -
           plot.height() * (position - scale.positionMin) / (scale.positionMax - scale.positionMin);
}

namespace {

// Collects the points of one pixel column and keeps first, min, max, last.
class ColumnThinner {
public:
    explicit ColumnThinner(std::vector<QLineF> &out) : out_(out) {}
    void add(double x, double y)
    {
        // A sample in another pixel column first flushes the current group. Samples that come back
        // to an earlier column therefore form a new group.
        const long column = std::lround(std::floor(x));
        if (count_ > 0 && column != column_)
            flush();
        if (count_ == 0) {
            column_ = column;
            first_ = last_ = lo_ = hi_ = QPointF(x, y);
        } else {
            last_ = QPointF(x, y);
            if (y < lo_.y())
                lo_ = last_;
            if (y > hi_.y())
                hi_ = last_;
        }
        ++count_;
    }
    void flush()
    {
        if (count_ == 0)
            return;
        // The connector from the previous column's last point to this column's first comes before
        // the column's own span. A one-point column gives only the connector, and the very first
        // column gives none.
        if (havePrevious_)
            out_.emplace_back(previousLast_, first_);
        if (count_ > 1)
            out_.emplace_back(lo_, hi_);
        previousLast_ = last_;
        havePrevious_ = true;
        count_ = 0;
    }

private:
    std::vector<QLineF> &out_;
    long column_ = 0;
    int count_ = 0;
    QPointF first_, last_, lo_, hi_;
    QPointF previousLast_;
    bool havePrevious_ = false;
};

} // namespace

TimelineCurves measuredCurves(const QRectF &plot, const TimelineScale &scale,
                              const std::vector<TraceSample> &samples)
{
    TimelineCurves c;
    ColumnThinner speed(c.speed), position(c.position);
    for (const TraceSample &s : samples) {
        const double x = timelineX(plot, scale, double(s.timeMs));
        speed.add(x, speedY(plot, scale, s.speedPps));
        position.add(x, positionY(plot, scale, double(s.position)));
    }
    // The last column of each curve is still held in its thinner and reaches the output only
    // through these flushes.
    speed.flush();
    position.flush();
    return c;
}

int bandAtX(const QRectF &plot, const TimelineScale &scale, const std::vector<TimelineBand> &bands, double x,
            int64_t openEndMs)
{
    int found = -1;
    for (size_t i = 0; i < bands.size(); ++i) {
        const TimelineBand &b = bands[i];
        const double left = timelineX(plot, scale, double(b.startMs));
        // A band at least a few pixels wide, so that a short one can be hit.
        const double right = std::max(timelineX(plot, scale, double(b.open() ? openEndMs : b.endMs)), left + 4);
        if (x >= left && x <= right)
            found = int(i);
    }
    return found;
}

} // namespace seqprog
