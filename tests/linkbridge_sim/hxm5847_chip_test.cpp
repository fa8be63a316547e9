// The simulated HXM5847 driven directly, with a clock the test moves.

#include "common/register_map.h"
#include "linkbridge/sim/hxm5847_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

using regmap::Index;
using sim::Hxm5847Chip;
namespace cmd = regmap::cmd;

// The low bits carry the operation mode and bit 7 is MSDP; the automatic-ramp-down tests clear
// 0x80 to drop it.
constexpr uint32_t kRmdPositioning = 0x0085; // MOD 5, MSDP, MSY clear
constexpr uint32_t kMsmd = 1u << 5, kMsy = 1u << 12, kMdirMinus = 1u << 4;
constexpr int kStep_ns = 250'000; // 0.25 ms between reads

// One operation's parameters in register order for operate; rus and rds default to 0, so only the
// S-range pattern sets them.
struct Pattern {
    int64_t rfl, rfh1, rur, rdr, rmg, rdp, rmv;
    uint32_t rmd;
    int64_t rus = 0, rds = 0;
};

class ChipTest : public ::testing::Test {
protected:
    int64_t now_ns = 0;
    // The chip reads time only through this lambda, so nothing moves until the test advances
    // now_ns with wait or runToEnd.
    Hxm5847Chip chip{[this] { return now_ns; }};

    // Reads the register's width in bytes from its first address and assembles them first byte
    // most significant: width 3 with bytes 01 02 03 gives 0x010203.
    uint32_t read(int index)
    {
        const regmap::RegisterInfo *info = regmap::registerInfo(index);
        uint8_t bytes[4] = {};
        chip.readBytes(static_cast<uint8_t>(info->firstAddress), bytes, info->width);
        uint32_t v = 0;
        for (int i = 0; i < info->width; ++i)
            v = (v << 8) | bytes[i];
        return v;
    }
    // Fills the bytes from the last one back, least significant first: 0x1234 at width 2 becomes
    // 12 34; bits above the width are dropped.
    void write(int index, uint32_t value)
    {
        const regmap::RegisterInfo *info = regmap::registerInfo(index);
        uint8_t bytes[4];
        for (int i = info->width - 1; i >= 0; --i, value >>= 8)
            bytes[i] = static_cast<uint8_t>(value);
        chip.writeBytes(static_cast<uint8_t>(info->firstAddress), bytes, info->width);
    }
    // The operation status nibble; the tests treat 0 as stopped, 3 as accelerating, 4 as constant
    // FH and 5 as decelerating.
    int scm() { return (read(Index::RSTS) >> 24) & 0x0F; }
    // Signed, so that counts below zero such as -901 compare as negatives.
    int32_t position() { return static_cast<int32_t>(read(Index::RCUN)); }
    void wait(double ms) { now_ns += static_cast<int64_t>(ms * 1e6); }

    // Writes RENV2..RCOM in one burst, as the operation write does.
    void operate(const Pattern &p, uint8_t command, uint32_t renv2 = 0)
    {
        // Indexed by register index; slots this function does not set stay zero before packing.
        int64_t v[15] = {};
        v[Index::RENV2] = renv2;
        v[Index::RFL] = p.rfl;
        v[Index::RFH1] = p.rfh1;
        v[Index::RUR] = p.rur;
        v[Index::RDR] = p.rdr;
        v[Index::RMG] = p.rmg;
        v[Index::RDP] = p.rdp;
        v[Index::RMV] = p.rmv;
        v[Index::RMD] = p.rmd;
        v[Index::RUS] = p.rus;
        v[Index::RDS] = p.rds;
        v[Index::RCOM] = command;
        const regmap::OperationImage image = regmap::packOneBased(v);
        // One write covers the whole image, so RCOM arrives after every parameter it starts from.
        chip.writeBytes(0x04, image.data(), static_cast<int>(image.size()));
    }

    // Milliseconds spent in each status code until the chip stops.
    std::map<int, double> runToEnd(double limitMs = 20000)
    {
        std::map<int, double> spent;
        // The limit is in simulated milliseconds, so a move that never stops still ends the loop;
        // the status is read before the clock moves, so the first sample is at time zero.
        for (double t = 0; t < limitMs; t += kStep_ns / 1e6) {
            const int code = scm();
            // Stopping breaks before crediting, so code 0 never appears in the map, and tests can
            // use count() to show a phase never happened.
            if (code == 0)
                break;
            spent[code] += kStep_ns / 1e6;
            now_ns += kStep_ns;
        }
        return spent;
    }
};

// FL 500 and FH 1000: each ramp of about 1 s averages 750 pps and covers about 750 pulses, leaving
// about 500 of the 2000 for FH, which is where the expected 502 ms at FH comes from; RDP 749
// starts the ramp-down with 749 pulses left.
const Pattern kFormDefault{500, 1000, 9829, 9829, 1199, 749, 2000, kRmdPositioning};
// Half the rate value with MSMD set; the cases below expect the same 999.96 ms ramps as the
// trapezoid.
const Pattern kFormDefaultS{500, 1000, 4914, 4914, 1199, 749, 2000, kRmdPositioning | kMsmd};
// S-ranges of 100: each ramp takes 2 * (500 + 200) * 4915 / f = 700 ms and
// ((FH - FL) + 2 * RDS) * (FH + FL) * (RDR + 1) / ((RMG + 1) * 8192) = 524.98 pulses.
const Pattern kFormDefaultSRange{500, 1000, 4914, 4914, 1199, 524, 2000, kRmdPositioning | kMsmd, 100, 100};
// FL 200 and FH 4000 with different up and down rates, so acceleration and deceleration take
// different times.
const Pattern kFast{200, 4000, 258, 387, 239, 3149, 100000, kRmdPositioning};

void expectNear(double measured, double expected, const char *what)
{
    // The tolerance is 1% of the expected value, at least 1 ms, plus one sampling step: 999.96
    // expected allows about 10.25 ms.
    const double tolerance = std::max(expected * 0.01, 1.0) + kStep_ns / 1e6;
    EXPECT_NEAR(measured, expected, tolerance) << what;
}

TEST_F(ChipTest, PositioningMovesFollowTheComputedProfile)
{
    // Expected milliseconds in status 3, in status 4, and in 5 and 6 together.
    struct Case {
        const char *name;
        Pattern pattern;
        double accelMs, topMs, decelMs;
    } cases[] = {
        {"trapezoid", kFormDefault, 999.96, 502.0, 999.96},
        {"S-curve", kFormDefaultS, 999.96, 502.0, 999.96},
        {"S-curve with S-ranges", kFormDefaultSRange, 700.0, 950.0, 700.0},
        {"x5, unequal ramps", kFast, 200.24, 4737.45, 299.97},
    };
    // The moves add up to more than the axis's usual travel.
    ASSERT_TRUE(chip.setEndLimit(1000000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is cleared before every case, so each move's final count equals its RMV even
        // though the axis keeps its position across cases.
        write(Index::RCUN, 0);
        operate(c.pattern, cmd::STAUD1);
        std::map<int, double> spent = runToEnd();
        EXPECT_EQ(position(), c.pattern.rmv);
        EXPECT_EQ(read(Index::RDWC), 0u);
        expectNear(spent[3], c.accelMs, "acceleration");
        expectNear(spent[4], c.topMs, "constant FH");
        // A ramp-down can end briefly at FL in status 6, so both codes count as deceleration.
        expectNear(spent[5] + spent[6], c.decelMs, "deceleration");
        EXPECT_LT(spent[6], 5.0) << "time left at FL after the ramp-down";
        EXPECT_TRUE(read(Index::RIST) & (1u << 7)) << "IEND";
    }
}

TEST_F(ChipTest, AutomaticRampDownMirrorsTheAcceleration)
{
    Pattern p = kFormDefault;
    // With MSDP clear the chip picks the ramp-down point itself; RDP 0 shows it no longer reads
    // RDP, yet the FH time matches the 749 setting.
    p.rmd &= ~0x80u; // MSDP clear
    p.rdp = 0;
    operate(p, cmd::STAUD1);
    std::map<int, double> spent = runToEnd();
    EXPECT_EQ(position(), 2000);
    expectNear(spent[4], 502.0, "constant FH");
}

TEST_F(ChipTest, ShortMoveTurnsBeforeReachingFullSpeed)
{
    Pattern p = kFormDefault;
    // 500 pulses are fewer than two 750-pulse ramps, so the move must turn before FH.
    p.rmv = 500;
    p.rmd &= ~0x80u; // automatic: turns at the middle
    operate(p, cmd::STAUD1);
    std::map<int, double> spent = runToEnd();
    EXPECT_EQ(position(), 500);
    EXPECT_EQ(spent.count(4), 0u) << "never at FH";
}

TEST_F(ChipTest, ARampDownPointBeyondTheCountDeceleratesFromTheStart)
{
    // 500 pulses with the ramp-down at 749 remaining: the point has passed
    // before the first pulse, so the move never leaves FL.
    Pattern p = kFormDefault;
    p.rmv = 500;
    operate(p, cmd::STAUD1);
    std::map<int, double> spent = runToEnd();
    EXPECT_EQ(position(), 500);
    EXPECT_EQ(spent.count(3), 0u) << "never accelerating";
    EXPECT_EQ(spent.count(4), 0u) << "never at FH";
    // Every pulse runs at FL in status 6: 500 pulses / 500 pps = 1000 ms.
    expectNear(spent[6], 1000.0, "500 pulses at 500 pps");
    EXPECT_TRUE(read(Index::RIST) & (1u << 10)) << "ISDW";
}

TEST_F(ChipTest, ImmediateStopsHaltAtOnce)
{
    for (uint8_t stop : {cmd::STOP, cmd::EMGSP}) {
        SCOPED_TRACE(regmap::commandName(stop));
        Pattern p = kFormDefault;
        p.rmd = 0x0000; // continuous
        operate(p, cmd::STAUD1);
        // 1500 ms is past the 1 s acceleration, so the move is at FH in status 4.
        wait(1500);
        ASSERT_EQ(scm(), 4);
        // Clears earlier events so RIST afterwards shows only what the stop raises.
        write(Index::RIST, 0xFFFF);
        write(Index::RCOM, stop);
        const int32_t at = position();
        EXPECT_EQ(scm(), 0);
        EXPECT_EQ(read(Index::RSDP), 0u);
        wait(500);
        EXPECT_EQ(position(), at);
        EXPECT_EQ(read(Index::RIST), 1u << 8) << "ICMD only";
    }
}

TEST_F(ChipTest, DecelerationStopRampsDownToFl)
{
    Pattern p = kFormDefault;
    p.rmd = 0x0000;
    operate(p, cmd::STAUD1);
    wait(1500);
    const int32_t at = position();
    write(Index::RCOM, cmd::SDSTP);
    EXPECT_EQ(scm(), 5);
    std::map<int, double> spent = runToEnd();
    expectNear(spent[5], 999.96, "deceleration");
    // A 1 s ramp from 1000 to 500 pps averages 750 pps, giving about 750 pulses.
    EXPECT_NEAR(position() - at, 750, 1) << "pulses of one ramp";
    EXPECT_TRUE(read(Index::RIST) & (1u << 8)) << "ICMD";
}

TEST_F(ChipTest, StartWithMsyWaitsForSta)
{
    for (bool byCommand : {false, true}) {
        SCOPED_TRACE(byCommand ? "STAO" : "STA line");
        Hxm5847Chip fresh{[this] { return now_ns; }};
        // A new chip each round keeps the STA input set in the previous round from starting this
        // move early.
        std::swap(chip, fresh);
        Pattern p = kFormDefault;
        p.rmd |= kMsy;
        // Per the comment, bit 19 of RENV2 is ESTA; with MSY set the move waits in status 1 with
        // its whole count left.
        operate(p, cmd::STAUD1, 1u << 19); // ESTA
        wait(1000);
        EXPECT_EQ(scm(), 1);
        EXPECT_EQ(position(), 0);
        EXPECT_EQ(read(Index::RDWC), 2000u) << "the whole move is still to go";
        if (byCommand)
            write(Index::RCOM, cmd::STAO);
        else
            chip.setInput(Hxm5847Chip::Input::STA, true);
        // The move starts on the input or command itself, without the clock moving.
        EXPECT_EQ(scm(), 3);
        const uint32_t status = read(Index::RSTS);
        EXPECT_TRUE(read(Index::RIST) & (1u << 9)) << "ISTA";
        EXPECT_TRUE(status & (1u << 31)) << "SINT";
        runToEnd();
        EXPECT_EQ(position(), 2000);
    }
}

TEST_F(ChipTest, EventBitsClearByWritingOnes)
{
    Pattern p = kFormDefault;
    p.rmv = 10;
    // Bit 17 of RENV2 is EEND, so the end of this 10-pulse move raises IEND and SINT.
    operate(p, cmd::STAFL, 1u << 17); // EEND
    runToEnd();
    EXPECT_EQ(read(Index::RIST), 1u << 7);
    EXPECT_TRUE(read(Index::RSTS) & (1u << 31)) << "SINT";
    // MSKI hides SINT while IEND stays set in RIST; the next lines show only writing ones to RIST
    // clears it.
    write(Index::RENV2, (1u << 17) | (1u << 16)); // MSKI masks INT
    EXPECT_FALSE(read(Index::RSTS) & (1u << 31));
    write(Index::RENV2, 1u << 17);
    write(Index::RIST, 0xFFFF);
    EXPECT_EQ(read(Index::RIST), 0u);
    EXPECT_FALSE(read(Index::RSTS) & (1u << 31));
}

// RSTS alone ignores writes; RDWC and RSDP keep what is written until the
// chip's own counting replaces it.
TEST_F(ChipTest, WritesReachEveryRegisterButRsts)
{
    const uint32_t status = read(Index::RSTS);
    write(Index::RSTS, 0x0F000000);
    EXPECT_EQ(read(Index::RSTS), status);
    // -2000 in 32-bit two's complement, read back unchanged while nothing runs.
    write(Index::RDWC, 0xFFFFF830); // -2000
    write(Index::RSDP, 0x1234);
    EXPECT_EQ(read(Index::RDWC), 0xFFFFF830u);
    EXPECT_EQ(read(Index::RSDP), 0x1234u);

    Pattern p = kFormDefault;
    p.rmv = 10;
    operate(p, cmd::STAFL);
    // 5 ms at 500 pps is about 2.5 pulses, well short of 10, so the move is still running.
    wait(5); // under way at FL 500 pps: RSDP is the speed again
    EXPECT_EQ(read(Index::RSDP), 500u);
    runToEnd();
    EXPECT_EQ(read(Index::RDWC), 0u);
    EXPECT_EQ(read(Index::RSDP), 0u);
}

TEST_F(ChipTest, CompletionWithMinpWaitsForInp)
{
    Pattern p = kFormDefault;
    p.rmv = 10;
    // MINP: after its 10 pulses (20 ms at FL) the move waits in status 7, with no IEND, until INP
    // is set.
    p.rmd |= 1u << 9; // MINP
    operate(p, cmd::STAFL);
    wait(100);
    EXPECT_EQ(position(), 10);
    EXPECT_EQ(scm(), 7);
    EXPECT_EQ(read(Index::RIST), 0u);
    chip.setInput(Hxm5847Chip::Input::INP, true);
    EXPECT_EQ(scm(), 0);
    EXPECT_EQ(read(Index::RIST), 1u << 7) << "IEND";
}

TEST_F(ChipTest, OriginModesStopAtTheOriginSensor)
{
    constexpr uint32_t kOrcr = 1u << 1;
    // From power-on (axis 0) the ORG dog spans -1000..-901.
    Pattern p = kFormDefault;
    // Per the comment, the dog spans -1000..-901, so heading minus from 0 stops at its near edge,
    // -901.
    p.rmd = 0x01 | kMdirMinus; // origin return, - direction
    operate(p, cmd::STAFL);
    runToEnd();
    EXPECT_EQ(position(), -901);
    EXPECT_TRUE(read(Index::RSTS) & (1u << 21)) << "SORG";
    EXPECT_EQ(read(Index::RIST), 1u << 7) << "IEND";

    // Mode 3 runs to the first pulse past the dog's far edge: -1001.
    p.rmd = 0x03 | kMdirMinus; // leave the origin
    operate(p, cmd::STAFL);
    runToEnd();
    EXPECT_EQ(position(), -1001);
    EXPECT_FALSE(read(Index::RSTS) & (1u << 21));

    // From -1001 heading plus, the move stops at -1000; RCUN reads 0 because kOrcr clears it on
    // arrival, while axisPosition keeps the true place.
    p.rmd = 0x01; // return from below, counter cleared on arrival
    operate(p, cmd::STAUD1, kOrcr);
    runToEnd();
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(chip.axisPosition(), -1000);
}

TEST_F(ChipTest, LimitSensorStopsAMoveTowardsIt)
{
    Pattern p = kFormDefault;
    p.rmd = 0x0000;
    operate(p, cmd::STAFH1);
    wait(100);
    // The limit input stops the move toward it at once, with no ramp.
    chip.setInput(Hxm5847Chip::Input::PEL, true);
    EXPECT_EQ(scm(), 0);
    EXPECT_EQ(read(Index::RIST), 1u << 1) << "IPEL";
    EXPECT_TRUE(read(Index::RSTS) & (1u << 18)) << "SPEL";

    // Mode 4 moves away from the limit and stays in status 2 until PEL is released.
    p.rmd = 0x04 | kMdirMinus; // leave the end limit
    operate(p, cmd::STAFL);
    wait(100);
    EXPECT_EQ(scm(), 2);
    chip.setInput(Hxm5847Chip::Input::PEL, false);
    EXPECT_EQ(scm(), 0);
}

// The axis has a machine's travel: an origin return that starts past the dog
// (or heads away from it) ends at the end limit with the chip's limit status,
// at 60 000 pulses unless the travel was set otherwise.
TEST_F(ChipTest, ARunawayOriginReturnEndsAtTheEndLimit)
{
    struct Case {
        int64_t endLimit; // 0: as made (default or LINKBRIDGE_SIM_END_LIMIT)
        int64_t from;     // where an earlier move left the axis
        uint32_t dir;
        int32_t stop;
        uint32_t ristBit, rstsBit;
    };
    const Case cases[] = {
        {0, -21000, kMdirMinus, -60000, 1u << 0, 1u << 17}, // 20 000 past the origin, returning further: MEL
        {0, 0, 0, 60000, 1u << 1, 1u << 18},                // from power-on away from the dog: PEL
        {5000, -3000, kMdirMinus, -5000, 1u << 0, 1u << 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        // Replacing the chip returns the axis to 0 and the end limit to its starting value.
        chip = Hxm5847Chip{[this] { return now_ns; }}; // at power-on, axis 0
        if (c.endLimit != 0) {
            ASSERT_TRUE(chip.setEndLimit(c.endLimit));
        }
        EXPECT_EQ(chip.endLimit(), c.endLimit != 0 ? c.endLimit : 60000);
        Pattern p = kFast;
        if (c.from != 0) {
            // A positive count with the minus direction leaves the axis at `from`: 21000 pulses
            // reach -21000.
            p.rmv = -c.from;
            p.rmd = kRmdPositioning | kMdirMinus;
            operate(p, cmd::STAUD1);
            runToEnd();
            ASSERT_EQ(chip.axisPosition(), c.from);
            // Clears the setup move's events, so RIST then holds only the limit's bit.
            write(Index::RIST, 0xFFFF);
        }
        p.rmd = 0x01 | c.dir; // origin return at constant high speed
        operate(p, cmd::STAFH1);
        // At kFast's FH of 4000 pps, even 60000 pulses take 15 s, well within 60 s.
        runToEnd(60000);
        EXPECT_EQ(scm(), 0);
        EXPECT_EQ(chip.axisPosition(), c.stop);
        EXPECT_EQ(read(Index::RIST), c.ristBit);
        EXPECT_TRUE(read(Index::RSTS) & c.rstsBit);
    }
    // The rejected call leaves the 5000 from the last case in place.
    EXPECT_FALSE(chip.setEndLimit(100)) << "inside the origin dog";
    EXPECT_EQ(chip.endLimit(), 5000);
}

TEST(ChipTravel, EndLimitFromTheEnvironment)
{
    // Only "8000" is taken; empty, non-numeric, trailing characters and 100 all give the default
    // 60000.
    const std::pair<const char *, int64_t> cases[] = {
        {"", 60000}, {"8000", 8000}, {"abc", 60000}, {"100", 60000}, {"12x", 60000}};
    for (const auto &[value, expected] : cases) {
        setenv("LINKBRIDGE_SIM_END_LIMIT", value, 1);
        EXPECT_EQ(Hxm5847Chip().endLimit(), expected) << value;
    }
    // Unset so later chips use the default travel.
    unsetenv("LINKBRIDGE_SIM_END_LIMIT");
}

TEST_F(ChipTest, SdInputSlowsDownOrStopsWithMsde)
{
    for (bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "SDM 1: deceleration stop" : "SDM 0: deceleration");
        Pattern p = kFormDefault;
        // Bit 6 is MSDE, which makes the SD input act; RENV1 bit 4 chooses between slowing to FL
        // (status 2) and stopping.
        p.rmd = 1u << 6; // continuous, MSDE
        operate(p, cmd::STAFH1);
        write(Index::RENV1, stops ? 1u << 4 : 0u);
        write(Index::RIST, 0xFFFF);
        wait(100);
        chip.setInput(Hxm5847Chip::Input::SD, true);
        EXPECT_EQ(scm(), 5);
        EXPECT_EQ(read(Index::RIST), 1u << 3) << "ISSD";
        // 1100 ms covers the 1 s ramp-down, so the move has settled at FL or stopped.
        wait(1100);
        EXPECT_EQ(scm(), stops ? 0 : 2);
        chip.setInput(Hxm5847Chip::Input::SD, false);
        // The stop leaves the chip idle for the next round.
        write(Index::RCOM, cmd::STOP);
    }
}

TEST_F(ChipTest, SpeedChangesAndContinuation)
{
    Pattern p = kFormDefault;
    p.rmd = 0x0000;
    operate(p, cmd::STAFL);
    write(Index::RFH2, 2000);
    EXPECT_EQ(read(Index::RSDP), 500u);
    write(Index::RCOM, cmd::FCHGH2);
    // FCHGH2 jumps to RFH2 at once, with no ramp.
    EXPECT_EQ(read(Index::RSDP), 2000u);
    write(Index::RCOM, cmd::FSCHL);
    EXPECT_EQ(scm(), 5);
    wait(1000);
    // The ramp to FL from 2000 takes 3 s, three times the 1 s from 1000; after 1 s the speed is
    // 2000 - 500 = 1500.
    EXPECT_NEAR(read(Index::RSDP), 1500u, 1) << "a third of the way down the 3 s ramp";
    write(Index::RCOM, cmd::STOP);

    // A stopped positioning move resumes with CNT for what it had left.
    write(Index::RCUN, 0);
    p.rmd = kRmdPositioning;
    operate(p, cmd::STAFL);
    // About 1 s at FL 500 pps covers about 500 pulses, leaving 1500 of 2000.
    wait(1001);
    write(Index::RCOM, cmd::STOP);
    EXPECT_EQ(read(Index::RDWC), 1500u);
    write(Index::RCOM, cmd::CNTFL);
    runToEnd();
    EXPECT_EQ(position(), 2000);
}

TEST_F(ChipTest, TimerModeCountsWithoutMoving)
{
    Pattern p = kFormDefault;
    // Mode 6 counts its 2000 pulses at FL in status 2 (2000 / 500 pps = 4 s) and leaves RCUN at 0.
    p.rmd = 0x06;
    operate(p, cmd::STAFL);
    std::map<int, double> spent = runToEnd();
    expectNear(spent[2], 4000.0, "2000 pulses at 500 pps");
    EXPECT_EQ(position(), 0);
}

TEST_F(ChipTest, CounterResetAndSoftwareReset)
{
    Pattern p = kFormDefault;
    p.rmd = 0x0000;
    operate(p, cmd::STAFL);
    wait(100);
    // CUNR zeroes the counter while the move continues.
    write(Index::RCOM, cmd::CUNR);
    EXPECT_EQ(position(), 0);
    write(Index::RCOM, cmd::SRST); // not armed: nothing happens
    EXPECT_EQ(scm(), 2);
    write(Index::RCOM, cmd::SREN);
    // SRST takes effect only between SREN and SRDS; the reset clears RFL, and RCOM keeps the last
    // command written.
    write(Index::RCOM, cmd::SRST);
    write(Index::RCOM, cmd::SRDS);
    EXPECT_EQ(scm(), 0);
    EXPECT_EQ(read(Index::RFL), 0u);
    EXPECT_EQ(read(Index::RCOM), static_cast<uint32_t>(cmd::SRDS));
}

} // namespace
