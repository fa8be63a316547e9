#pragma once
// Speed ramps of the simulated HXM5847, as pieces of constant jerk.
//
// Speeds are in speed-register units (the value of RFL, RFH1, ...); a piece's
// distance is in unit-seconds, which becomes pulses when multiplied by the
// pulses per second of one unit, f / ((RMG + 1) * 8192).
//
// Ramp durations, with d = |to - from| in units and R the rate register
// (RUR going up, RDR going down), S the S-range register (RUS, RDS):
//   trapezoid:              2 * d * (R + 1) / f
//   S-curve, S = 0:         4 * d * (R + 1) / f
//   S-curve, S != 0:        2 * (d + 2 * S) * (R + 1) / f
// Every ramp shape is point-symmetric about its middle, so its average speed
// is (from + to) / 2 and the pulses it emits are duration * (from + to) / 2
// units; that is the count the pattern designer computes for each ramp.

#include <vector>

namespace sim {

struct RampPiece {
    double v0 = 0;       // speed at the start of the piece
    double a0 = 0;       // acceleration at the start, units per second
    double jerk = 0;     // units per second squared
    double duration = 0; // seconds

    double speedAt(double t) const { return v0 + a0 * t + jerk * t * t / 2; }
    double distanceAt(double t) const { return t * (v0 + t * (a0 / 2 + jerk * t / 6)); }
};

inline constexpr double kModuleClockHz = 9830400.0;

// Seconds a ramp over `delta` units takes (delta may be fractional).
double rampSeconds(double delta, int rate, int sRange, bool sCurve, double clockHz = kModuleClockHz);

// The pieces of a ramp from `from` to `to`; empty when the two are equal.
std::vector<RampPiece> buildRamp(double from, double to, int rate, int sRange, bool sCurve,
                                 double clockHz = kModuleClockHz);

// Time within [0, tMax] after `start` at which the piece has covered
// `distance` more unit-seconds. The piece's speed must not be negative.
double timeToCover(const RampPiece &piece, double start, double distance, double tMax);

} // namespace sim
