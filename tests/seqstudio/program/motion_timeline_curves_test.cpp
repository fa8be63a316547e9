// The measured curves of a long run thinned to the plot's pixel columns:
// a one-sample peak survives, the path stays connected, and the number of
// segments follows the plot's width, not the run's length.

#include "program/motion_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using seqprog::TraceSample;

TEST(MotionTimelineCurves, ALongRunKeepsItsPeakAndStaysConnected)
{
    // 6000 samples 100 ms apart on a 300-pixel plot: 20 samples a column,
    // with one short speed peak in the middle of a column.
    seqprog::TimelineData data;
    for (int i = 0; i < 6000; ++i) {
        TraceSample s;
        s.timeMs = i * 100;
        s.position = i;
        s.speedPps = i == 3009 ? 5000 : 1000;
        data.samples.push_back(s);
    }
    const QRectF plot(0, 0, 300, 100);
    const seqprog::TimelineScale scale = seqprog::timelineScale(data);
    const seqprog::TimelineCurves curves = seqprog::measuredCurves(plot, scale, data.samples);

    const double peakY = seqprog::speedY(plot, scale, 5000);
    const bool peakKept = std::any_of(curves.speed.begin(), curves.speed.end(), [&](const QLineF &l) {
        return std::min(l.y1(), l.y2()) <= peakY + 1e-9;
    });
    EXPECT_TRUE(peakKept);

    for (const auto *curve : {&curves.speed, &curves.position}) {
        ASSERT_FALSE(curve->empty());
        EXPECT_LE(curve->size(), size_t(2 * 301));
        // Each segment starts on the column it follows: the joins run from a
        // column's last point, so consecutive segments share an x column.
        for (size_t i = 1; i < curve->size(); ++i)
            EXPECT_LE(std::abs((*curve)[i].x1() - (*curve)[i - 1].x2()), 1.0) << "segment " << i;
    }
    // The path reaches from the first sample to the last.
    double left = 1e9, right = -1e9;
    for (const QLineF &l : curves.position) {
        left = std::min({left, l.x1(), l.x2()});
        right = std::max({right, l.x1(), l.x2()});
    }
    EXPECT_NEAR(left, seqprog::timelineX(plot, scale, 0), 1.0);
    EXPECT_NEAR(right, seqprog::timelineX(plot, scale, 599900), 1.0);
}

} // namespace
