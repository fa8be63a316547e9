// The chart's geometry and the designer's rules that need no window.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pattern/designer_rules.h"
#include "pattern/profile_chart.h"

using namespace pattern;

namespace {

// Runs the speed-profile computation from a state whose RMD is 0x1085, so each chart is planned
// from outputs that were actually computed.
ProfileState computed(const ProfileInputs &in)
{
    ProfileState s;
    s.registers.RMD = 0x1085;
    return computeSpeedProfile(in, s);
}

TEST(ProfileChart, TrapezoidFollowsTheRealTimesAndSpeeds)
{
    // Default inputs give FL 500 pps and FH 1000 pps.
    const PlannedChart plan = planProfileChart({}, computed({}));
    ASSERT_TRUE(plan.drawable());
    EXPECT_TRUE(plan.invalidOutputs.isEmpty());
    EXPECT_DOUBLE_EQ(plan.flPps, 500);
    EXPECT_DOUBLE_EQ(plan.fhPps, 1000);
    // 999.96 ms ramps around a 502-pulse top section at 1000 pps.
    EXPECT_NEAR(plan.upEndMs, 999.96, 0.01);
    // The 502-pulse top section at 1000 pps takes 502 ms.
    EXPECT_NEAR(plan.downStartMs - plan.upEndMs, 502.0, 0.01);
    EXPECT_NEAR(plan.totalMs, 999.96 * 2 + 502, 0.02);
    // A straight ramp from 500 to 1000 pps is at (500 + 1000) / 2 = 750 halfway up.
    EXPECT_NEAR(plannedSpeedAt(plan, plan.upEndMs / 2), 750, 0.5);
    EXPECT_DOUBLE_EQ(plannedSpeedAt(plan, 1200), 1000);
    EXPECT_DOUBLE_EQ(plannedSpeedAt(plan, 0), 500); // starts at FL, not from 0
    EXPECT_DOUBLE_EQ(plannedSpeedAt(plan, plan.totalMs + 1), 0);
}

TEST(ProfileChart, SCurveIsFlatAtItsEndsAndSteepInTheMiddle)
{
    ProfileInputs in;
    in.Scurve = true;
    const PlannedChart plan = planProfileChart(in, computed(in));
    ASSERT_TRUE(plan.drawable());
    const double t = plan.upEndMs;
    EXPECT_NEAR(t, 999.96, 0.01);
    EXPECT_NEAR(plannedSpeedAt(plan, t / 2), 750, 0.5);
    // A straight line would be at 550 after a tenth of the ramp; the S-curve has to be below that.
    EXPECT_LT(plannedSpeedAt(plan, t / 10), 500 + 500 * 0.1); // slower than a line at first
}

TEST(ProfileChart, ConstantSpeedIsOneLevelForTheWholeCount)
{
    ProfileInputs in;
    in.Const = true;
    const PlannedChart plan = planProfileChart(in, computed(in));
    ASSERT_TRUE(plan.drawable());
    EXPECT_DOUBLE_EQ(plannedSpeedAt(plan, 2000), 500);
    // 4000 ms at 500 pps is 2000 pulses, all of them at FL.
    EXPECT_NEAR(plan.totalMs, 4000, 0.01);
}

TEST(ProfileChart, InvalidValuesNameTheirOutputsInsteadOfAShape)
{
    struct Case {
        const char *what;
        ProfileInputs in;
        bool drawable;
        QString named;
    };
    ProfileInputs tooFew, flat, noFh, noClock;
    tooFew.AllPulse = "500";
    flat.FHpps = "500";
    noFh.FHpps = "";
    noClock.clks = "0";
    // Too few pulses still draws, but it flags the top section; each other case leaves no shape at
    // all.
    const Case cases[] = {{"too few pulses", tooFew, true, "RealTopCnt"},
                          {"FH = FL", flat, false, "RealUpSec"},
                          {"no FH", noFh, false, "RealFHpps"},
                          {"clock 0", noClock, false, "bairitu"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PlannedChart plan = planProfileChart(c.in, computed(c.in));
        EXPECT_EQ(plan.drawable(), c.drawable);
        EXPECT_TRUE(plan.invalidOutputs.contains(c.named)) << plan.invalidOutputs.join(",").toStdString();
        if (c.drawable) {
            EXPECT_TRUE(plan.topInvalid);
        }
    }
}

TEST(ProfileChart, MeasuredSpeedScaleAndCsv)
{
    EXPECT_DOUBLE_EQ(measuredSpeedPps(1000, 1199, 9.8304), 1000);
    EXPECT_DOUBLE_EQ(measuredSpeedPps(800, 239, 9.8304), 4000);
    // A negative multiplier gives 0 rather than a speed.
    EXPECT_DOUBLE_EQ(measuredSpeedPps(100, -1, 9.8304), 0);

    // Time is rounded to whole milliseconds, speed is given to two decimals, and rows end in CR
    // LF.
    EXPECT_EQ(formatSamplesCsv({{0, 0, 500}, {100.4, -52, 512.5}}),
              "time_ms,position,speed_pps\r\n0,0,500.00\r\n100,-52,512.50\r\n");

    const PlannedChart plan = planProfileChart({}, computed({}));
    // A sample past the plan widens the axes, and the position axis takes the sample's 2000
    // exactly.
    const ChartScale scale = chartScale(plan, {{3000, 2000, 1300}});
    EXPECT_GE(scale.msMax, 3000);
    EXPECT_GE(scale.ppsMax, 1300);
    EXPECT_EQ(scale.positionMax, 2000);
    // A run from -1500 to +1500 moved 3000 pulses: the axis holds them, and
    // the line starts at its foot whatever the start position.
    const std::vector<MeasuredSample> run = {{0, -1500, 500}, {100, 0, 800}, {200, 1500, 500}};
    const ChartScale moved = chartScale(plan, run);
    EXPECT_GE(moved.positionMax, 3000);
    // pulsesMoved is the distance from the first sample, so a run from -1500 to +1500 is at 0,
    // 1500 and 3000.
    EXPECT_EQ(pulsesMoved(run, 0), 0);
    EXPECT_EQ(pulsesMoved(run, 1), 1500);
    EXPECT_EQ(pulsesMoved(run, 2), 3000);
    // niceCeiling rounds up to 1, 2 or 5 times a power of ten. For example, 2001 becomes 5000 and
    // 0 becomes 1.
    for (const auto &[value, nice] : {std::pair{0.0, 1.0}, {7.0, 10.0}, {1.5, 2.0}, {2001.0, 5000.0}, {500.0, 500.0}})
        EXPECT_EQ(niceCeiling(value), nice) << value;
}

TEST(ProfileChart, AxisLabelsArePlainDigitsWithKOrM)
{
    // Values below 10000 show as plain digits; larger ones show k or M with at most three
    // decimals, so 268435455 becomes "268.435M".
    const std::pair<double, const char *> cases[] = {
        {0, "0"},          {-0.0, "0"},        {0.5, "0.5"},        {0.30000000000000004, "0.3"},
        {200, "200"},      {9999, "9999"},     {10000, "10k"},      {12500, "12.5k"},
        {125000, "125k"},  {-20000, "-20k"},   {999999, "999.999k"}, {1000000, "1M"},
        {2500000, "2.5M"}, {100000000, "100M"}, {268435455, "268.435M"}, {5e9, "5000M"},
    };
    for (const auto &[value, label] : cases)
        EXPECT_EQ(axisLabel(value), label) << value;
    EXPECT_EQ(axisLabel(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(axisLabel(std::nan("")), "");
}

TEST(ProfileChart, TimeAxesTurnToSecondsBeyondTenSeconds)
{
    const struct {
        double msMax, tick;
        const char *label, *unit;
    } cases[] = {{3000, 2500, "2500", "ms"}, {9999, 5000, "5000", "ms"}, {10000, 10000, "10", "s"}, {40000, 20000, "20", "s"},
                 {600000, 150000, "150", "s"}};
    // Axes up to 9999 ms stay in ms; from 10000 ms on, ticks are divided by 1000 and shown in
    // seconds.
    for (const auto &c : cases) {
        const TimeAxisUnit unit = timeAxisUnit(c.msMax);
        EXPECT_EQ(unit.label(c.tick), c.label) << c.msMax;
        EXPECT_EQ(unit.unit, c.unit) << c.msMax;
    }
}

TEST(DesignerRules, ComposeRmdKeepsUpperBitsAndSetsModeDirectionShape)
{
    // 0x10A5 with its low six bits cleared is 0x1080. Adding mode 4 (0x05), '-' (0x10) and S-curve
    // (0x20) gives 0x10B5.
    EXPECT_EQ(composeRmd(0x10A5, 4, true, true), 0x10B5u);  // positioning, '-', S-curve
    EXPECT_EQ(composeRmd(0x10BF, 0, false, false), 0x1080u); // MSMD cleared
    EXPECT_EQ(commandCode(CommandSTAFL), 0x40u);
    EXPECT_EQ(commandCode(CommandSTAUD1), 0x43u);
}

TEST(DesignerRules, StatusLineCountsStoppedTicksOnly)
{
    struct Case {
        uint32_t scm;
        int ticks;
        int text;
        int left;
    };
    // With SCM 0 each call uses up one tick; any other SCM value leaves the ticks as they were.
    const Case cases[] = {{0, 6, 215, 5}, {0, 5, 258, 4}, {0, 1, 258, 0}, {3, 6, 218, 6},
                          {12, 2, 227, 2}, {15, 6, 228, 6}, {13, 1, 233, 1}};
    for (const Case &c : cases) {
        const StatusLine line = statusLine(c.scm, c.ticks);
        EXPECT_EQ(line.text, c.text) << c.scm;
        EXPECT_EQ(line.ticksLeft, c.left) << c.scm;
    }
}

TEST(DesignerRules, SaveAndLoadRoundTripAPattern)
{
    DesignRegisters r = defaultDesignRegisters();
    r.RFH1 = 1000;
    r.RFL = 500;
    r.RDP = 749.9;
    r.RENV1 = 4294967295.0;
    DesignerChoices c;
    c.inputs.FHpps = "1000";
    c.inputs.Scurve = true;
    c.modeIndex = 4;
    c.minus = true;
    PatternRecord old;
    old.setWord(regmap::RFH2, 77);
    old.comment = "kept";
    const PatternRecord rec = savedRecord(old, r, c);
    // composeRmd sets the '-', S-curve and mode bits on the default RMD, which gives a low byte of
    // 0xB5.
    EXPECT_EQ(rec.word(regmap::RMD) & 0xFF, 0xB5u);
    // 749.9 is cut to 749 and not rounded.
    EXPECT_EQ(rec.word(regmap::RDP), 749u);
    EXPECT_EQ(rec.word(regmap::RENV1), 0xFFFFFFFFu);
    // RFH2 keeps the old record's 77, and the comment is also taken from the old record.
    EXPECT_EQ(rec.word(regmap::RFH2), 77u);
    EXPECT_EQ(rec.word(regmap::RCOM), 0x43u);
    EXPECT_EQ(rec.direction, 'M');
    EXPECT_EQ(rec.comment, "kept");
    EXPECT_TRUE(PatternIsDefined(rec));

    DesignRegisters back;
    loadRegisters(rec, back);
    EXPECT_EQ(back.RFH1, 1000);
    EXPECT_EQ(back.RENV1, 4294967295.0);
    const DesignerChoices again = loadedChoices(rec);
    EXPECT_EQ(again.inputs.FHpps, "1000");
    EXPECT_TRUE(again.inputs.Scurve);
    EXPECT_TRUE(again.minus);
    EXPECT_EQ(again.modeIndex, 4);
}

TEST(DesignerRules, InchingRegistersAndDefaultExtension)
{
    struct Case {
        bool minus, step;
        double rmd, rmv;
    };
    const Case cases[] = {{false, false, 0x1080, 7}, {false, true, 0x1085, 100},
                          {true, false, 0x1090, 7}, {true, true, 0x1095, 100}};
    for (const Case &c : cases) {
        DesignRegisters r;
        r.RMV = 7;
        // Step mode sets RMV to the last argument (100) and the mode bits 0x05; '-' adds 0x10;
        // continuous mode keeps RMV at 7.
        applyInchingStart(r, c.minus, c.step, 10, 100);
        EXPECT_EQ(r.RMD, c.rmd);
        EXPECT_EQ(r.RMV, c.rmv);
        EXPECT_EQ(r.RFL, 10);
        EXPECT_EQ(r.RMG, 1199);
        EXPECT_EQ(r.RCOM, 0x40);
    }
    for (const auto &[speed, ok] : {std::pair{0, false}, {1, true}, {8191, true}, {8192, false}})
        EXPECT_EQ(passingSpeedValid(speed), ok) << speed;
    // ".edt" is added to "foo" and "foo.ed", but "foo.txt" is kept as it is.
    for (const auto &[name, full] : {std::pair{"foo", "foo.edt"}, {"foo.ed", "foo.ed.edt"}, {"foo.txt", "foo.txt"}})
        EXPECT_EQ(withDefaultExtension(name, "edt"), full);
}

} // namespace
