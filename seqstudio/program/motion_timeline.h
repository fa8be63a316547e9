#pragma once
// What the motion timeline shows, without painting it: the measured lane
// (speed and position of every service tick, the pattern and WAIT bands) and
// the planned lane under it (each pattern's computed speed profile and each
// WAIT's time, placed where the run started them), their scales, the
// measured curves thinned to what a plot of a given width can show, and
// which band lies under a point. The axes follow the designer's chart
// (pattern/profile_chart.h).

#include "pattern/pattern_table.h"
#include "pattern/profile_chart.h"
#include "program/motion_trace.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace seqprog {

// One band's planned course: speed over time from the band's start.
struct PlannedBand {
    size_t band = 0;                          // index into MotionTrace::bands()
    std::vector<pattern::ChartPoint> points;  // empty for a WAIT or an unplanned pattern
    double plannedMs = 0;                     // 0 when none is defined
};

struct TimelineData {
    std::vector<TraceSample> samples;
    std::vector<TimelineBand> bands;
    std::vector<PlannedBand> planned; // one per band, same order
};

// The trace with each band's planned course from the pattern table.
TimelineData timelineData(const MotionTrace &trace, const pattern::PatternTable &patterns);

struct TimelineScale {
    double msMax = 1000, msStep = 200;
    double ppsMax = 1000, ppsStep = 200;
    double positionMin = 0, positionMax = 1000;
};
TimelineScale timelineScale(const TimelineData &data);

double timelineX(const QRectF &plot, const TimelineScale &scale, double ms);
double speedY(const QRectF &plot, const TimelineScale &scale, double pps);
double positionY(const QRectF &plot, const TimelineScale &scale, double position);

// The measured speed and position as line segments in `plot`, thinned to
// the pixel columns: each column is one vertical span from its lowest to its
// highest point, joined to the next column from its last point to that
// column's first. A long run draws as fast as a short one, loses no peak, and
// no pixel is drawn twice over.
struct TimelineCurves {
    std::vector<QLineF> speed;
    std::vector<QLineF> position;
};
TimelineCurves measuredCurves(const QRectF &plot, const TimelineScale &scale,
                              const std::vector<TraceSample> &samples);

// The band whose time span holds x (the latest when they overlap), -1 none.
int bandAtX(const QRectF &plot, const TimelineScale &scale, const std::vector<TimelineBand> &bands, double x,
            int64_t openEndMs);

} // namespace seqprog
