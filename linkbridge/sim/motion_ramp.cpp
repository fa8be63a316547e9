/*
 * Builds speed ramps as one to three constant-jerk pieces whose durations sum to rampSeconds, and
 * finds by bisection when a piece has covered a given distance. MotionModel walks these pieces in
 * its steps and uses timeToCover to cut a step at an exact pulse.
 */
#include "linkbridge/sim/motion_ramp.h"

#include <cmath>

namespace sim {

double rampSeconds(double delta, int rate, int sRange, bool sCurve, double clockHz)
{
    const double d = std::fabs(delta);
    // One rate step lasts R + 1 clock periods: R = 99 at 9 830 400 Hz gives about 10.2 µs, so a
    // trapezoid over 100 units takes about 2.03 ms.
    const double stepTime = (rate + 1.0) / clockHz;
    if (!sCurve)
        return 2 * d * stepTime;
    if (sRange == 0)
        return 4 * d * stepTime;
    return 2 * (d + 2.0 * sRange) * stepTime;
}

std::vector<RampPiece> buildRamp(double from, double to, int rate, int sRange, bool sCurve,
                                 double clockHz)
{
    std::vector<RampPiece> pieces;
    const double d = std::fabs(to - from);
    if (d == 0)
        return pieces;
    const double sign = to > from ? 1.0 : -1.0;
    const double total = rampSeconds(d, rate, sRange, sCurve, clockHz);
    if (!sCurve) {
        pieces.push_back({from, sign * d / total, 0, total});
        return pieces;
    }
    // The linear part runs at the trapezoid's acceleration; the S parts each
    // change the speed by sRange. Without room for a linear part the
    // acceleration rises and falls in two equal halves.
    const double maxAccel = clockHz / (2 * (rate + 1.0));
    if (sRange != 0 && 2.0 * sRange < d) {
        // Each S part changes the speed by sRange, taking tS, so the total 2 * tS + tLinear equals
        // rampSeconds.
        const double tS = 2.0 * sRange / maxAccel;
        const double tLinear = (d - 2.0 * sRange) / maxAccel;
        const double j = sign * maxAccel / tS;
        RampPiece rise{from, 0, j, tS};
        RampPiece linear{rise.speedAt(tS), sign * maxAccel, 0, tLinear};
        RampPiece fall{linear.speedAt(tLinear), sign * maxAccel, -j, tS};
        pieces = {rise, linear, fall};
        return pieces;
    }
    const double half = total / 2;
    // Two triangles of acceleration cover d when peak * total / 2 = d.
    const double peak = 2 * d / total; // reached at the middle
    const double j = sign * peak / half;
    RampPiece rise{from, 0, j, half};
    RampPiece fall{rise.speedAt(half), sign * peak, -j, half};
    pieces = {rise, fall};
    return pieces;
}

double timeToCover(const RampPiece &piece, double start, double distance, double tMax)
{
    const double base = piece.distanceAt(start);
    double lo = 0, hi = tMax;
    // Distance grows with time for a non-negative speed, so bisection holds; hi is returned so the
    // distance is reached, or tMax when it never is.
    for (int i = 0; i < 64 && hi - lo > 1e-12; ++i) {
        const double mid = (lo + hi) / 2;
        if (piece.distanceAt(start + mid) - base < distance)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

} // namespace sim
