#pragma once
// What the designer's speed chart shows, without painting it: the planned
// move as speed (pps) over time (ms), computed from the register values the
// calculator chose (so the curve is what the chip will run, not what was
// typed); the chip's measured samples converted to the same units; the axis
// scale; and the samples of a run as CSV.

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "pattern/speed_profile.h"

namespace pattern {

struct ChartPoint {
    double ms = 0;
    double pps = 0;
};

// The planned curve and its marks. Sections whose computed values are
// invalid are not drawn as a shape: `invalidOutputs` names them instead.
struct PlannedChart {
    std::vector<ChartPoint> points; // empty when no curve can be drawn
    double flPps = 0;               // start speed as the chip runs it
    double fhPps = 0;               // top speed (FL in constant-speed mode)
    double upEndMs = 0;             // end of the acceleration
    double downStartMs = 0;         // start of the deceleration
    double totalMs = 0;
    int64_t totalPulses = 0;
    bool constantSpeed = false;
    bool sCurve = false;
    bool topInvalid = false;         // fewer pulses than the ramps need
    bool flNotBelowFh = false;       // both speeds usable, but FL is not below FH
    QStringList invalidOutputs;      // names of the red outputs ("RealTopCnt", ...)
    bool drawable() const { return points.size() >= 2; }
};

// Speeds in pps are register units times the multiplier the calculator
// used; ramp times follow the registers RUR and RDR at the ramp clock.
PlannedChart planProfileChart(const ProfileInputs &inputs, const ProfileState &state,
                              int pointsPerRamp = 32);

// Planned speed at a time, interpolated along the curve; 0 outside it.
double plannedSpeedAt(const PlannedChart &plan, double ms);

// The chip's speed register RSDP in pps: units times clock / ((RMG + 1) * 8192).
double measuredSpeedPps(int64_t rsdp, int64_t rmg, double clockMHz);

struct MeasuredSample {
    double ms = 0;        // since the chip was started
    int64_t position = 0; // RCUN
    double pps = 0;       // RSDP converted
};

// Time, position and speed of a run, one sample a line, with a header line.
QByteArray formatSamplesCsv(const std::vector<MeasuredSample> &samples);

// Axis ranges that hold the planned curve and the samples, rounded up to a
// step of 1, 2 or 5 times a power of ten, and the tick step of each axis.
struct ChartScale {
    double msMax = 1000, ppsMax = 1000, positionMax = 1000;
    double msStep = 200, ppsStep = 200;
};
ChartScale chartScale(const PlannedChart &plan, const std::vector<MeasuredSample> &samples);
// Rounds up to 1, 2 or 5 times a power of ten (1 for anything not above 0).
double niceCeiling(double value);

// A number on a chart axis in plain digits: as it is below 10000, in
// thousands with "k" below a million, in millions with "M" above; at most
// three decimals, trailing zeros dropped ("2500", "12.5k", "250M").
QString axisLabel(double value);

// A time axis reads in ms below 10 s and in seconds from there, so that a long
// run's ticks read "20" under "s" rather than "20k" under "ms".
struct TimeAxisUnit {
    double msPerUnit;
    QString unit;
    QString label(double ms) const { return axisLabel(ms / msPerUnit); }
};
TimeAxisUnit timeAxisUnit(double msMax);

// Where a value lands in the plot rectangle (y grows downwards).
QPointF chartPosition(const QRectF &plot, const ChartScale &scale, double ms, double pps);
QPointF positionPoint(const QRectF &plot, const ChartScale &scale, double ms, double position);
// The right axis: pulses moved since the run's first sample, so that a run
// from any start position draws one rising line.
double pulsesMoved(const std::vector<MeasuredSample> &samples, size_t index);

} // namespace pattern
