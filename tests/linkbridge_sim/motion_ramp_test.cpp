// Ramp shapes of the simulated chip: their durations, end speeds and the
// pulses they emit, against the formulas the pattern designer uses.

#include "linkbridge/sim/motion_ramp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using sim::buildRamp;
using sim::kModuleClockHz;

TEST(MotionRamp, DurationEndSpeedAndPulsesMatchTheFormulas)
{
    struct Case {
        const char *name;
        double from, to;
        int rate, sRange;
        bool sCurve;
        double seconds;   // expected duration
        double unitPulses;// expected distance * f (pulses * (RMG + 1) * 8192)
    } cases[] = {
        // (to^2 - from^2) * (R + 1), times 2 for a pure S-curve
        {"trapezoid up", 500, 1000, 9829, 0, false, 2 * 500 * 9830 / kModuleClockHz, 750000.0 * 9830},
        {"trapezoid down", 4000, 200, 387, 0, false, 2 * 3800 * 388 / kModuleClockHz, 15960000.0 * 388},
        {"pure S-curve", 500, 1000, 4914, 0, true, 4 * 500 * 4915 / kModuleClockHz, 750000.0 * 4915 * 2},
        // ((to - from) + 2 S) * (to + from) * (R + 1)
        {"S-curve with linear part", 500, 1000, 4914, 100, true, 2 * 700 * 4915 / kModuleClockHz,
         700.0 * 1500 * 4915},
        {"S-range wider than the ramp", 1000, 500, 99, 400, true, 2 * 1300 * 100 / kModuleClockHz,
         1300.0 * 1500 * 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = buildRamp(c.from, c.to, c.rate, c.sRange, c.sCurve);
        ASSERT_FALSE(pieces.empty());
        double seconds = 0, distance = 0, speed = c.from;
        for (const sim::RampPiece &p : pieces) {
            EXPECT_NEAR(p.v0, speed, 1e-6) << "pieces join without a jump";
            for (int i = 0; i <= 10; ++i) { // speed stays between the ends
                const double v = p.speedAt(p.duration * i / 10);
                EXPECT_GE(v, std::min(c.from, c.to) - 1e-6);
                EXPECT_LE(v, std::max(c.from, c.to) + 1e-6);
            }
            seconds += p.duration;
            distance += p.distanceAt(p.duration);
            speed = p.speedAt(p.duration);
        }
        EXPECT_NEAR(speed, c.to, 1e-6);
        EXPECT_NEAR(seconds, c.seconds, 1e-9);
        EXPECT_NEAR(distance * kModuleClockHz, c.unitPulses, c.unitPulses * 1e-9);
    }
    EXPECT_TRUE(buildRamp(700, 700, 10, 0, true).empty());
}

TEST(MotionRamp, TimeToCoverInvertsTheDistance)
{
    const sim::RampPiece piece{100, 50, 20, 2.0};
    const double t = sim::timeToCover(piece, 0.5, 80, 1.5);
    EXPECT_NEAR(piece.distanceAt(0.5 + t) - piece.distanceAt(0.5), 80, 1e-6);
}

} // namespace
