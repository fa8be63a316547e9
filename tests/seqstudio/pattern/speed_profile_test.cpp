/*
 * Checks computeSpeedProfile(), which turns the designer form's text inputs and a previous
 * ProfileState into register values, derived quantities and display texts. Each case starts from
 * default ProfileInputs and changes a few fields. freshState() supplies the RMD and RDS registers
 * that the computation reads. The result is looked up by output name through the kProfileOutputs
 * table, and each text is compared together with its valid flag. Other tests read the registers
 * directly. Some pass a previous result back in to show which values a run leaves as they were.
 * The last test covers the lenient text-to-number readers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "pattern/speed_profile.h"

using namespace pattern;

namespace {

// Finds the display text of an output by its name. It scans kProfileOutputs and follows the
// matching entry's pointer-to-member into s.display, so any output listed in that table can be
// checked by the same string the cases use.
const ProfileText &output(const ProfileState &s, const char *name)
{
    for (const ProfileOutput &o : kProfileOutputs)
        if (!std::strcmp(o.name, name))
            return s.display.*o.text;
    // An unknown name records a non-fatal failure but still returns a reference, so the calling
    // loop keeps checking the other outputs.
    ADD_FAILURE() << "no output " << name;
    // This is a function-local static, so the returned reference stays valid after the function
    // returns; it holds a default ProfileText.
    static const ProfileText none;
    return none;
}

// Builds the previous state that a run starts from, with only RMD and RDS set. Everything else
// stays at ProfileState's defaults. RegistersOfTheFormDefaults relies on this to show that
// untouched registers such as RENV1 pass through.
ProfileState freshState(double rmd = 0x1085, double rds = 0)
{
    ProfileState s;
    s.registers.RMD = rmd;
    s.registers.RDS = rds;
    return s;
}

// One expected output: the display name, the exact text, and whether it should be valid (invalid
// texts are the ones shown as "XXX").
struct Expect {
    const char *name;
    const char *text;
    bool valid;
};

// One parameterised case. edit changes the default inputs and may be null. rmd and rds feed
// freshState(), and they default to the same 0x1085 and 0 that freshState() uses.
struct ProfileCase {
    const char *label;
    std::function<void(ProfileInputs &)> edit;
    std::vector<Expect> outputs;
    double rmd = 0x1085;
    double rds = 0;
};

// gtest prints a parameter through this operator, so a failing case is reported by its label
// rather than as raw bytes.
std::ostream &operator<<(std::ostream &os, const ProfileCase &c) { return os << c.label; }

class ProfileCases : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileCases, ShowsTheExpectedTexts)
{
    const ProfileCase &c = GetParam();
    ProfileInputs in;
    // A null edit leaves ProfileInputs at its defaults, which is how the "form defaults" case is
    // expressed.
    if (c.edit)
        c.edit(in);
    // Every case starts from a fresh state, so no case sees values kept from another.
    const ProfileState s = computeSpeedProfile(in, freshState(c.rmd, c.rds));
    // Only the outputs a case lists are checked; the others are left to other cases.
    for (const Expect &e : c.outputs) {
        const ProfileText &t = output(s, e.name);
        EXPECT_EQ(t.text.toStdString(), e.text) << e.name;
        EXPECT_EQ(t.valid, e.valid) << e.name;
    }
}

// In the defaults, the texts are the registers in hex: 4AF h is RMG 1199, 03E8 h is RFH1 1000,
// 2665 h is RUR 9829, 2ED h is RDP 749 and 00007D0 h is RMV 2000. The top count is 2000 − 749 −
// 749 = 502 pulses, which at 1000 pps takes 502.00 ms.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ProfileCases,
    testing::Values(
        ProfileCase{"form defaults", nullptr,
                    {{"bairitu", "x 1", true}, {"SetRMG", "4AF h", true},
                     {"SetRFH1", "03E8 h", true}, {"RealFHpps", "1000 pps", true},
                     {"SetRFL", "01F4 h", true}, {"RealFLpps", "500 pps", true},
                     {"SetRUR", "2665 h", true}, {"SetRDR", "2665 h", true},
                     {"RealUpSec", "999.96 ms", true}, {"RealDwSec", "999.96 ms", true},
                     {"SetRDP", "2ED h", true}, {"SetRMV", "00007D0 h", true},
                     {"RealRMV", "2000 pulse", true}, {"RealUpCnt", "749 pulse", true},
                     {"RealDwCnt", "749 pulse", true}, {"RealTopCnt", "502 pulse", true},
                     {"RealTopSec", "502.00 ms", true}}},
        ProfileCase{"S-curve", [](ProfileInputs &i) { i.Scurve = true; },
                    {{"SetRUR", "1332 h", true}, {"SetRDR", "1332 h", true},
                     {"RealUpSec", "999.96 ms", true}, {"RealDwSec", "999.96 ms", true},
                     {"RealUpCnt", "749 pulse", true}, {"RealDwCnt", "749 pulse", true},
                     {"SetRDP", "2ED h", true}}},
        ProfileCase{"S-curve with an S section: RDP from RDS",
                    [](ProfileInputs &i) { i.Scurve = true; },
                    {{"SetRDP", "20C h", true}}, 0x1085, 100},
        ProfileCase{"x 5 profile",
                    [](ProfileInputs &i) {
                        // At x 5, RFH1 is 20000 / 5 = 4000 (0FA0 h) and RFL is 1000 / 5 = 200
                        // (00C8 h). The top count is 100000 − 2102 − 3149 = 94749 pulses, and
                        // 94749 / 20000 pps gives 4737.45 ms.
                        i.FHpps = "20000"; i.FLpps = "1000"; i.UpSec = "200";
                        i.DwSec = "300"; i.AllPulse = "100000";
                    },
                    {{"bairitu", "x 5", true}, {"SetRMG", "0EF h", true},
                     {"SetRFH1", "0FA0 h", true}, {"SetRFL", "00C8 h", true},
                     {"SetRUR", "0102 h", true}, {"RealUpSec", "200.24 ms", true},
                     {"SetRDR", "0183 h", true}, {"RealDwSec", "299.97 ms", true},
                     {"SetRDP", "C4D h", true}, {"RealUpCnt", "2102 pulse", true},
                     {"RealDwCnt", "3149 pulse", true}, {"RealTopCnt", "94749 pulse", true},
                     {"RealTopSec", "4737.45 ms", true}}},
        ProfileCase{"half magnification",
                    [](ProfileInputs &i) { i.FHpps = "3000"; i.FLpps = "100"; i.bai = true; },
                    {{"bairitu", "x 0.5", true}, {"SetRMG", "95F h", true},
                     {"SetRFH1", "1770 h", true}, {"SetRFL", "00C8 h", true},
                     {"RealFHpps", "3000 pps", true}}},
        ProfileCase{"half magnification needs FH up to 4095",
                    [](ProfileInputs &i) { i.FHpps = "5000"; i.FLpps = "100"; i.bai = true; },
                    {{"bairitu", "x 1", true}, {"SetRFH1", "1388 h", true}}},
        ProfileCase{"too few pulses for the ramps",
                    [](ProfileInputs &i) { i.AllPulse = "500"; },
                    {{"RealTopCnt", "XXX pulse", false}, {"RealTopSec", "XXX ms", false},
                     {"RealRMV", "500 pulse", true}, {"SetRUR", "2665 h", true},
                     {"RealUpCnt", "749 pulse", true}}},
        ProfileCase{"FH equal to FL", [](ProfileInputs &i) { i.FLpps = "1000"; },
                    {{"SetRUR", "XXX h", false}, {"RealUpSec", "XXX ms", false},
                     {"SetRDR", "XXX h", false}, {"RealDwSec", "XXX ms", false},
                     {"SetRDP", "000 h", true}, {"RealUpCnt", "0 pulse", true},
                     {"RealDwCnt", "0 pulse", true}, {"RealTopCnt", "2000 pulse", true}}},
        ProfileCase{"FH below FL: magnification from FL",
                    [](ProfileInputs &i) { i.FHpps = "500"; i.FLpps = "20000"; },
                    {{"bairitu", "x 5", true}, {"SetRUR", "XXX h", false},
                     {"RealDwSec", "XXX ms", false}, {"RealUpCnt", "-16 pulse", true},
                     {"RealDwCnt", "-16 pulse", true},
                     // RDP is never red: the low 32 bits of its negative value.
                     {"SetRDP", "FFFFFFF0 h", true}}},
        ProfileCase{"RDP beyond 24 bits is still shown as it is",
                    [](ProfileInputs &i) {
                        // An FH of 2457300 still falls in the x 300 row. RDP is printed at full
                        // width rather than cut to the register size.
                        i.FHpps = "2457300"; i.FLpps = "300"; i.DwSec = "100000";
                        i.AllPulse = "200000000";
                    },
                    {{"bairitu", "x 300", true}, {"SetRDR", "EA6E h", true},
                     {"SetRDP", "75302C8 h", true}, {"RealTopCnt", "75890788 pulse", true}}},
        ProfileCase{"FH empty", [](ProfileInputs &i) { i.FHpps = ""; },
                    {{"SetRFH1", "XXX h", false}, {"RealFHpps", "XXX pps", false},
                     {"RealFLpps", "500 pps", true}}},
        ProfileCase{"FH beyond every magnification",
                    [](ProfileInputs &i) { i.FHpps = "2500000"; },
                    {{"bairitu", "XXX", false}, {"SetRMG", "4AF h", true},
                     {"SetRFH1", "XXX h", false}, {"RealFLpps", "500 pps", true}}},
        ProfileCase{"ramp needing more than 65535 steps",
                    [](ProfileInputs &i) { i.UpSec = "100000"; },
                    {{"SetRUR", "0", false}, {"RealUpSec", "XXX ms", false},
                     {"SetRDR", "2665 h", true}}},
        ProfileCase{"largest total pulse count", [](ProfileInputs &i) { i.AllPulse = "268435455"; },
                    {{"SetRMV", "FFFFFFF h", true}, {"RealRMV", "268435455 pulse", true}}},
        ProfileCase{"total pulse count beyond 28 bits",
                    [](ProfileInputs &i) { i.AllPulse = "268435456"; },
                    {{"SetRMV", "XXX h", false}, {"RealRMV", "XXX pulse", false}}},
        ProfileCase{"different ramps with MSDP clear still give RDP",
                    [](ProfileInputs &i) { i.DwSec = "500"; },
                    {{"SetRDR", "1332 h", true}, {"SetRDP", "176 h", true}}, 0x1005},
        ProfileCase{"equal ramps with MSDP clear give RDP 0", nullptr,
                    {{"SetRDP", "000 h", true}}, 0x1005},
        ProfileCase{"constant speed with defaults", [](ProfileInputs &i) { i.Const = true; },
                    {{"SetRFL", "01F4 h", true}, {"RealFLpps", "500 pps", true},
                     {"RealTopCnt", "2000 pulse", true}, {"RealTopSec", "4000.00 ms", true},
                     {"SetRUR", "0 h", true}, {"SetRDR", "0 h", true},
                     {"SetRDP", "0 h", true}, {"SetRMG", "4AF h", true}}},
        ProfileCase{"constant speed: RMG caption shows the RMG sent",
                    [](ProfileInputs &i) { i.Const = true; i.bai = true; i.FLpps = "100"; },
                    {{"bairitu", "x 0.5", true}, {"SetRMG", "95F h", true},
                     {"SetRFL", "00C8 h", true}, {"RealTopSec", "20000.00 ms", true}}},
        ProfileCase{"clock of 0",
                    [](ProfileInputs &i) { i.clks = "0"; },
                    {{"bairitu", "XXX", false}, {"SetRUR", "XXX h", false},
                     {"RealUpSec", "XXX ms", false}, {"RealDwSec", "XXX ms", false},
                     {"RealFHpps", "1000 pps", true}}},
        ProfileCase{"empty clock in constant speed",
                    [](ProfileInputs &i) { i.clks = ""; i.Const = true; },
                    {{"bairitu", "XXX", false}, {"SetRFL", "XXX h", false},
                     {"RealFLpps", "XXX pps", false}, {"RealTopSec", "XXX ms", false},
                     {"RealTopCnt", "2000 pulse", true}}},
        ProfileCase{"constant speed, FL truncating to 0 pps",
                    [](ProfileInputs &i) { i.Const = true; i.FLpps = "0"; },
                    {{"SetRFL", "XXX h", false}, {"RealTopSec", "XXX ms", false}}},
        ProfileCase{"negative speed from a file is out of range",
                    [](ProfileInputs &i) { i.FHpps = "-1000"; },
                    {{"SetRFH1", "XXX h", false}, {"RealFHpps", "XXX pps", false}}},
        ProfileCase{"absurd numbers",
                    [](ProfileInputs &i) {
                        // These inputs overflow to infinity or underflow toward zero when read.
                        // The case expects invalid texts rather than a crash or a wrapped value.
                        i.FHpps = "1e400"; i.UpSec = "1e308"; i.AllPulse = "99999999999999999999999";
                        i.clks = "1e-320";
                    },
                    {{"bairitu", "XXX", false}, {"SetRFH1", "XXX h", false},
                     {"SetRMV", "XXX h", false}}}));

TEST(SpeedProfile, RegistersOfTheFormDefaults)
{
    // Default inputs with the default RMD, giving the numbers that the "form defaults" texts
    // display.
    const ProfileState s = computeSpeedProfile({}, freshState());
    EXPECT_EQ(s.registers.RMG, 1199);
    EXPECT_EQ(s.registers.RFH1, 1000);
    EXPECT_EQ(s.registers.RFL, 500);
    EXPECT_EQ(s.registers.RUR, 9829);
    EXPECT_EQ(s.registers.RDR, 9829);
    EXPECT_NEAR(s.registers.RDP, 749.98, 0.02); // kept with its fraction
    // RDP keeps a fraction, while its display text 2ED h shows 749; these two lines pin both
    // facts.
    EXPECT_NE(s.registers.RDP, 749);
    EXPECT_EQ(s.registers.RMV, 2000);
    EXPECT_EQ(s.quantities.SpeedMultiplier, 1);
    EXPECT_EQ(s.quantities.RampClock, 4915200);
    EXPECT_EQ(s.quantities.RealTopSpeed, 1000);
    // The default profile has ramps, so the chart kind is the trapezoid; constant speed switches
    // it to ConstantSpeed below.
    EXPECT_EQ(s.display.chart, ProfileChart::Trapezoid);
    // Only the speed registers are written; the others come through.
    EXPECT_EQ(s.registers.RENV1, freshState().registers.RENV1);
    EXPECT_EQ(s.registers.RMD, 0x1085);
}

// FL at or above FH makes both ramp times invalid. The why text then carries the shared reason
// string, but only when both speeds are otherwise usable.
TEST(SpeedProfile, RampTimesOfSpeedsInTheWrongOrderSayWhyInWords)
{
    struct Case {
        const char *fh, *fl, *clock;
        bool explained; // both speeds usable, only their order is wrong
    };
    // The first two cases have usable speeds in the wrong order, so the reason is given. An empty
    // FH or a clock of 0 also invalidates the times, but with an empty reason, because the cause
    // lies elsewhere.
    for (const Case &c : {Case{"1000", "2000", "9.8304", true}, Case{"1000", "1000", "9.8304", true},
                          Case{"", "500", "9.8304", false}, Case{"1000", "500", "0", false}}) {
        ProfileInputs in;
        in.FHpps = c.fh;
        in.FLpps = c.fl;
        in.clks = c.clock;
        const ProfileState s = computeSpeedProfile(in, freshState());
        for (const char *name : {"RealUpSec", "RealDwSec"}) {
            const ProfileText &t = output(s, name);
            EXPECT_EQ(t.text, "XXX ms") << name << " FH " << c.fh << " FL " << c.fl;
            EXPECT_FALSE(t.valid);
            // QString() is the expected why for the unexplained cases, so a reason shown there
            // would fail.
            EXPECT_EQ(t.why, c.explained ? flNotBelowFhText() : QString()) << name << " FH " << c.fh;
        }
        // The ramp counts are never invalid.
        EXPECT_TRUE(output(s, "RealUpCnt").valid);
        EXPECT_TRUE(output(s, "RealDwCnt").valid);
    }
}

// computeSpeedProfile starts from the state passed in and overwrites only what it can compute.
// Outputs it skips keep the previous run's values, so feeding back a result behaves differently
// from starting fresh.
TEST(SpeedProfile, ValuesARunDoesNotWriteKeepThePreviousRun)
{
    // A valid run whose state is reused as the "previous run" for each of the checks below.
    const ProfileState defaults = computeSpeedProfile({}, freshState());

    // An invalid FH keeps the real top speed of the last valid one.
    ProfileInputs noFh;
    noFh.FHpps = "";
    // With FH empty, RealTopSpeed is not recomputed. The top time therefore still uses the 1000
    // pps kept from the default run.
    EXPECT_EQ(output(computeSpeedProfile(noFh, defaults), "RealTopSec").text, "2000.00 ms");
    // With no real top speed ever computed there is no top time.
    EXPECT_EQ(output(computeSpeedProfile(noFh, freshState()), "RealTopSec"),
              (ProfileText{"XXX ms", false, {}}));

    // A total out of range keeps the previous RMV.
    ProfileInputs tooMany;
    tooMany.AllPulse = "300000000";
    // 300000000 is beyond the 28-bit limit (268435455), so RMV is not written and the 2000 from
    // the default run remains.
    EXPECT_EQ(computeSpeedProfile(tooMany, defaults).registers.RMV, 2000);

    // Constant speed keeps RFH1, RDP and the ramp texts of the last
    // variable-speed run, and zeroes the ramp registers.
    ProfileInputs constant;
    constant.Const = true;
    constant.FHpps = "3000";
    const ProfileState c = computeSpeedProfile(constant, defaults);
    EXPECT_EQ(c.registers.RFH1, 1000);
    EXPECT_EQ(c.registers.RDP, defaults.registers.RDP);
    EXPECT_EQ(c.registers.RUR, 0);
    EXPECT_EQ(c.registers.RDR, 0);
    EXPECT_EQ(output(c, "SetRFH1").text, "03E8 h");
    EXPECT_EQ(output(c, "RealUpSec").text, "999.96 ms");
    EXPECT_EQ(c.display.chart, ProfileChart::ConstantSpeed);
    // In constant speed the real top speed is the FL speed, 500 pps, and the FH of 3000 typed here
    // is ignored.
    EXPECT_EQ(c.quantities.RealTopSpeed, 500);

    // A negative total in constant speed leaves the top texts as they were.
    constant.AllPulse = "-5";
    // The negative total feeds the state of the constant-speed run back in, so the top texts keep
    // that run's 2000 pulse.
    const ProfileState negative = computeSpeedProfile(constant, c);
    EXPECT_EQ(output(negative, "RealTopCnt").text, "2000 pulse");
}

TEST(SpeedProfile, RealMultiplierInConstantSpeedIsRoundedDownToHundredths)
{
    ProfileInputs in;
    in.Const = true;
    in.clks = "8";
    const ProfileState s = computeSpeedProfile(in, freshState());
    // 8 MHz / (1200 * 8192) = 0.8138... -> 0.81
    EXPECT_DOUBLE_EQ(s.quantities.SpeedMultiplier, 0.81);
    // The register is FL divided by the truncated multiplier, and the real speed is that register
    // times it: 617 × 0.81 = 499.77, shown as 499 pps.
    EXPECT_EQ(output(s, "SetRFL").text, "0269 h"); // trunc(500 / 0.81) = 617
    EXPECT_EQ(output(s, "RealFLpps").text, "499 pps");

    // 5.603328 MHz gives exactly 0.57, which double arithmetic computes as
    // 56.999...: the guard keeps it at 0.57 (500 / 0.56 would give 0892 h).
    in.clks = "5.603328";
    const ProfileState guarded = computeSpeedProfile(in, freshState());
    EXPECT_DOUBLE_EQ(guarded.quantities.SpeedMultiplier, 0.57);
    EXPECT_EQ(output(guarded, "SetRFL").text, "036D h");
}

// Each row places FH at 8000 pps times the multiplier. RMG then follows 1200 / multiplier − 1, for
// example x 5 gives 1200 / 5 − 1 = 239 and x 300 gives 3.
TEST(SpeedProfile, MagnificationRows)
{
    struct Row {
        const char *fh;
        const char *caption;
        double rmg;
    };
    for (const Row &row : {Row{"8000", "x 1", 1199}, Row{"16000", "x 2", 599},
                           Row{"40000", "x 5", 239}, Row{"80000", "x 10", 119},
                           Row{"160000", "x 20", 59}, Row{"400000", "x 50", 23},
                           Row{"800000", "x 100", 11}, Row{"1600000", "x 200", 5},
                           Row{"2400000", "x 300", 3}, Row{"2500000", "XXX", 1199}}) {
        ProfileInputs in;
        in.FHpps = row.fh;
        const ProfileState s = computeSpeedProfile(in, freshState());
        EXPECT_EQ(s.display.bairitu.text.toStdString(), row.caption) << row.fh;
        EXPECT_EQ(s.registers.RMG, row.rmg) << row.fh;
    }
}

// The readers take the longest leading number and ignore the rest of the text. Text with no number
// reads as 0, and a dangling exponent such as "5e" or "5e+" is dropped. A leading blank is
// skipped.
TEST(SpeedProfile, NumberReading)
{
    struct Decimal {
        const char *text;
        double value;
    };
    // "1e-400" underflows to 0, while the line after the loop shows that "1e400" overflows to
    // infinity rather than failing.
    for (const Decimal &d : {Decimal{"", 0}, Decimal{"12abc", 12}, Decimal{"1.5e3x", 1500},
                             Decimal{"5e", 5}, Decimal{"5e+", 5}, Decimal{".5", 0.5},
                             Decimal{"7.", 7}, Decimal{"-3", -3}, Decimal{".", 0},
                             Decimal{"e5", 0}, Decimal{" 7", 7}, Decimal{"9.8304", 9.8304},
                             Decimal{"1e-400", 0}})
        EXPECT_DOUBLE_EQ(parseDecimalText(d.text), d.value) << d.text;
    EXPECT_TRUE(std::isinf(parseDecimalText("1e400")));

    struct Integer {
        const char *text;
        int64_t value;
    };
    // The integer reader stops at the decimal point, so "12.9" gives 12. Overflow saturates at
    // INT64_MAX rather than wrapping.
    for (const Integer &i : {Integer{"2000", 2000}, Integer{"12.9", 12}, Integer{"-5x", -5},
                             Integer{"abc", 0}, Integer{"+", 0}, Integer{"", 0},
                             Integer{"99999999999999999999", INT64_MAX}})
        EXPECT_EQ(parseIntegerText(i.text), i.value) << i.text;
}

} // namespace
