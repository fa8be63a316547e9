// The headless program run on the simulated module, on a virtual clock: the
// demo's rounds as the chip ran them, measured against planned, and every way
// a run ends.

#include "common/register_map.h"
#include "linkbridge/link_clock.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"
#include "pattern/eeprom_data_file.h"
#include "program/assembler.h"
#include "program/command_table.h"
#include "program/program_files.h"
#include "program/program_run.h"
#include "program/run_check.h"
#include "service/device_link.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

namespace {

using seqprog::RunEnd;
using seqprog::TimelineBand;

const QString kData = TEST_SOURCE_DIR "/data";

// A simulated module and a run whose time passes only when the run idles.
class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        linkbridge::link_clock::install([this] { return ns; }, [this] { ns += 10'000; });
        ASSERT_TRUE(sim::useSimulatedModule(1, nullptr, [this] { return ns; }));
        table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
        ASSERT_TRUE(pattern::readEepromDataFile(kData + "/demo/demo1.edt", table));
        ASSERT_EQ(loadCommandFile(kData + "/commands/VAZ_COM.kvr", &commands), CommandFileStatus::Loaded);
        run = std::make_unique<seqprog::ProgramRun>(
            device, table, seqprog::RunClock{[this] { return ns / 1'000'000; }, [this] { ns += 1'000'000; }});
    }
    void TearDown() override
    {
        run.reset();
        device.CloseUsb();
        sim::clearFaults();
        linkbridge::link_clock::install({}, {});
    }

    seqprog::AssemblyResult assemble(const QStringList &source)
    {
        seqprog::AssemblyResult a = seqprog::assemble(source, commands, [&](int n) {
            return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(table[size_t(n)]);
        });
        EXPECT_TRUE(a.ok) << a.errorLine << " " << a.errorMessage;
        return a;
    }

    seqprog::RunResult runSource(const QStringList &source, int64_t timeoutMs)
    {
        const seqprog::AssemblyResult a = assemble(source);
        QString message;
        EXPECT_TRUE(run->connect(&message)) << message.toStdString();
        return run->run(a.image, a.addressLines, timeoutMs);
    }

    // The chip's status after the run, read straight from the module.
    uint32_t chipOperating()
    {
        int regs[regmap::kRegisterCount + 1] = {};
        EXPECT_EQ(NoCsClk(), 0);
        EXPECT_EQ(AllRegRead(regs), 0);
        return (uint32_t(regs[regmap::RSTS]) >> 24) & 0xF;
    }

    int64_t ns = 0;
    pattern::PatternTable table{};
    CommandTable commands;
    LinkbridgeDevice device;
    std::unique_ptr<seqprog::ProgramRun> run;
};

TEST_F(ProgramRunTest, DemoRoundsMoveAsPlannedAndTheTraceEndsWhereTheChipIs)
{
    QStringList source;
    ASSERT_TRUE(seqprog::readProgramSource(kData + "/demo/demo1.vaz", &source));
    const seqprog::RunResult r = runSource(source, 600'000);
    ASSERT_EQ(r.end, RunEnd::Halt) << r.message.toStdString() << " after " << r.durationMs << " ms, " << r.steps << " steps, " << run->trace().samples().size() << " samples";

    const std::vector<TimelineBand> patterns = run->trace().patternBands();
    // Clear of the origin sensor and a fast origin return, then three rounds
    // of out, back, jog and origin return.
    ASSERT_EQ(patterns.size(), 2u + 3 * 4);
    EXPECT_EQ(patterns[0].pattern, 4);
    EXPECT_EQ(patterns[0].pulses, 10000);
    EXPECT_EQ(patterns[1].pattern, 5);
    EXPECT_FALSE(patterns[1].plannedMs.has_value());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const struct {
            int pattern;
            int64_t pulses;
        } expected[] = {{1, 6000}, {2, -6000}, {3, 400}};
        for (int k = 0; k < 3; ++k) {
            const TimelineBand &b = patterns[size_t(2 + round * 4 + k)];
            EXPECT_EQ(b.pattern, expected[k].pattern);
            EXPECT_EQ(b.pulses, expected[k].pulses);
            ASSERT_TRUE(b.plannedMs.has_value());
            // Measured on the 100 ms ticks: never shorter than planned, and
            // at most one tick longer. A tick itself may come a few ms late
            // (2101 ms for a 2000 ms pattern is one tick); two ticks would
            // show as 200 ms.
            const double kTickLateMs = 20;
            const double measured = double(b.endMs - b.startMs);
            EXPECT_GE(measured, *b.plannedMs - 1) << "pattern " << b.pattern;
            EXPECT_LE(measured, *b.plannedMs + LinkService::kPollPeriodMs + kTickLateMs) << "pattern " << b.pattern;
        }
        EXPECT_EQ(patterns[size_t(5 + round * 4)].pattern, 0);
    }
    EXPECT_EQ(patterns[2].line, 15); // "P1" on line 16 of the source

    // WAITs are bands with their own time.
    std::vector<double> waits;
    for (const TimelineBand &b : run->trace().bands())
        if (b.kind == TimelineBand::Kind::Wait) {
            waits.push_back(*b.plannedMs);
            EXPECT_GE(b.endMs - b.startMs, int64_t(*b.plannedMs));
        }
    ASSERT_EQ(waits.size(), 1u + 3 * 3);
    EXPECT_EQ(waits[0], 200);
    EXPECT_EQ((std::vector<double>(waits.begin() + 1, waits.begin() + 4)), (std::vector<double>{300, 300, 500}));

    ASSERT_FALSE(run->trace().samples().empty());
    EXPECT_EQ(run->trace().samples().back().position, r.position);
    EXPECT_GT(r.steps, 30);
    double fastest = 0;
    for (const seqprog::TraceSample &s : run->trace().samples())
        fastest = std::max(fastest, s.speedPps);
    EXPECT_NEAR(fastest, 10000, 100); // the move clear of the origin sensor
}

TEST_F(ProgramRunTest, EndsOfARun)
{
    struct Case {
        const char *name;
        QStringList source;
        int64_t timeoutMs;
        RunEnd end;
    };
    const Case cases[] = {
        {"halt", {"EX_ON", "P3", "HALT"}, 60'000, RunEnd::Halt},
        {"end of image", {"EX_ON", "P3"}, 60'000, RunEnd::EndOfImage},
        {"waits forever", {":L", "WAIT 10", "JMP L"}, 2'000, RunEnd::Timeout},
        // The time-out also ends a move in progress: the chip is stopped.
        {"moves forever", {":L", "P1", "P2", "JMP L"}, 2'500, RunEnd::Timeout},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t start = ns / 1'000'000;
        const seqprog::RunResult r = runSource(c.source, c.timeoutMs);
        EXPECT_EQ(r.end, c.end);
        if (c.end == RunEnd::Timeout) {
            EXPECT_GE(r.durationMs, c.timeoutMs);
            EXPECT_LT(r.durationMs, c.timeoutMs + 1000);
            EXPECT_LT(ns / 1'000'000 - start, c.timeoutMs + 3000);
        }
        EXPECT_EQ(chipOperating(), 0u);
        EXPECT_FALSE(run->trace().samples().empty());
        EXPECT_EQ(run->trace().samples().back().timeMs <= r.durationMs, true);
        device.CloseUsb();
    }
}

TEST_F(ProgramRunTest, InterruptStopsTheChipInTheMiddleOfAMove)
{
    int samples = 0;
    run->sampled = [&](const seqprog::TraceSample &s) {
        // Well inside the 6000-pulse move.
        if (s.pattern == 1 && ++samples == 5)
            run->interrupt();
    };
    const seqprog::RunResult r = runSource({"P1", "HALT"}, 60'000);
    EXPECT_EQ(r.end, RunEnd::Interrupted);
    EXPECT_EQ(chipOperating(), 0u);
    const std::vector<TimelineBand> patterns = run->trace().patternBands();
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_GT(patterns[0].pulses, 0);
    EXPECT_LT(patterns[0].pulses, 6000);
}

TEST_F(ProgramRunTest, ALostLinkEndsTheRunWithTheMessageAndTheTraceSoFar)
{
    run->sampled = [&](const seqprog::TraceSample &s) {
        if (s.timeMs >= 1000)
            sim::injectFault(sim::Fault::Unplugged);
    };
    const seqprog::RunResult r = runSource({":L", "P1", "P2", "JMP L"}, 60'000);
    EXPECT_EQ(r.end, RunEnd::DeviceFailure);
    EXPECT_TRUE(r.message.contains("There is no response from USB")) << r.message.toStdString();
    ASSERT_FALSE(run->trace().samples().empty());
    EXPECT_GE(run->trace().samples().back().timeMs, 1000);
    EXPECT_LT(r.durationMs, 3000);
}

TEST_F(ProgramRunTest, CheckedRunsPassAsPlannedAndFailWhenAPatternIsCutShort)
{
    const auto check = [&](const seqprog::RunResult &r, seqprog::RunTolerance tolerance = {}) {
        return seqprog::checkRun(r, run->trace().patternBands(), table, tolerance);
    };
    // The demo's rounds (positioning patterns and origin returns) pass.
    QStringList demo;
    ASSERT_TRUE(seqprog::readProgramSource(kData + "/demo/demo1.vaz", &demo));
    seqprog::RunResult r = runSource(demo, 600'000);
    seqprog::RunVerdict v = check(r);
    EXPECT_TRUE(v.pass) << v.reason.toStdString();
    ASSERT_EQ(v.patterns.size(), run->trace().patternBands().size());
    for (const seqprog::PatternVerdict &p : v.patterns)
        EXPECT_TRUE(p.pass) << p.reason.toStdString();
    // No tolerance at all: a planned 1762.57 ms is never measured on 100 ms ticks.
    v = check(r, {0, 0});
    EXPECT_FALSE(v.pass);
    EXPECT_TRUE(v.reason.endsWith(" of 14 patterns failed")) << v.reason.toStdString();
    EXPECT_FALSE(v.patterns[2].pass); // pattern 1
    EXPECT_TRUE(v.patterns[1].pass);  // an origin return has no plan to miss
    device.CloseUsb();

    // STOP sent to the chip in the middle of the 6000-pulse move: it stops
    // short of its count, reported finished, and fails.
    bool stopped = false;
    run->sampled = [&](const seqprog::TraceSample &s) {
        if (s.pattern == 1 && s.timeMs >= 1000 && !stopped)
            stopped = device.SetComVal(*regmap::commandCode("STOP")) == 0;
    };
    r = runSource({"P1", "P3", "HALT"}, 60'000);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(r.end, RunEnd::Halt);
    v = check(r);
    EXPECT_FALSE(v.pass);
    EXPECT_EQ(v.reason, "1 of 2 patterns failed");
    ASSERT_EQ(v.patterns.size(), 2u);
    EXPECT_FALSE(v.patterns[0].pass);
    EXPECT_TRUE(v.patterns[0].reason.endsWith(", 6000 commanded")) << v.patterns[0].reason.toStdString();
    EXPECT_TRUE(v.patterns[1].pass) << v.patterns[1].reason.toStdString();
    const QByteArray json = seqprog::runResultJson(r, run->trace(), &v);
    EXPECT_TRUE(json.contains("\"verdict\": \"fail\", \"reason\": \"1 of 2 patterns failed\"")) << json.toStdString();
    device.CloseUsb();

    // A lost link is never a pass.
    run->sampled = [&](const seqprog::TraceSample &s) {
        if (s.timeMs >= 1000)
            sim::injectFault(sim::Fault::Unplugged);
    };
    r = runSource({"P3", "HALT"}, 60'000);
    EXPECT_EQ(r.end, RunEnd::DeviceFailure);
    v = check(r);
    EXPECT_FALSE(v.pass);
    EXPECT_EQ(v.reason, "the run ended by device-failure, not at its HALT");
}

TEST_F(ProgramRunTest, NoModuleIsRefusedBeforeTheRun)
{
    sim::injectFault(sim::Fault::Unplugged);
    QString message;
    EXPECT_FALSE(run->connect(&message));
    EXPECT_TRUE(message.contains("M0017")) << message.toStdString();
}

TEST(MotionTraceCsv, ColumnsAndEmptyFields)
{
    std::vector<seqprog::TraceSample> samples = {{0, 0, 0, -1, -1}, {100, -250, 1234.56, 4, 2}};
    EXPECT_EQ(seqprog::formatTraceCsv(samples).toStdString(),
              "time_ms,position,speed_pps,line,pattern\n0,0,0.0,,-1\n100,-250,1234.6,5,2\n");
}

} // namespace
