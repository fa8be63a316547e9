// The simulator without windows: programs assembled from the shipped command
// file, run against a fake hardware service and a clock that only moves when
// events are pumped.

#include "program/simulator.h"

#include "common/register_map.h"
#include "program/assembler.h"
#include "program/command_table.h"
#include "seqstudio/support/program_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace seqprog;

namespace {

constexpr uint32_t kBusy = 0x0F000000u;
constexpr uint32_t kInterrupt = 0x80000000u;

// The link service as the simulator sees it: never ticked, so nothing
// reaches a device. Each pump advances the clock by 10 ms and, when
// `takes`, serves the posted request as the tick would: a pattern start
// keeps the chip busy for `patternPumps` pumps.
class FakeService {
public:
    LinkbridgeDevice unusedDevice;
    LinkService link{unusedDevice,
                     LinkServiceNeeds::withoutWindows([](int) { return std::array<int64_t, 14>{}; }, [](int) {}),
                     LinkService::Ticks::ByCaller};
    int64_t now = 1000;
    bool takes = true;
    int patternPumps = 5;
    int busyLeft = 0;
    int pumps = 0;
    std::vector<int> patternsStarted;
    std::vector<int> messages;
    std::vector<int> questions;
    std::vector<int> answers; // taken in order; then 0
    std::vector<int> lines;   // current lines shown, in order
    std::vector<int> runTimer;
    std::vector<int> notices;
    std::vector<int> waitTimes;
    bool interrupt = false;
    std::function<void()> onPump;

    SimulatorNeeds needs()
    {
        SimulatorNeeds n;
        n.pumpEvents = [this] { pump(); };
        n.clockMs = [this] { return now; };
        n.askYesNo = [this](int text) { return ask(text); };
        n.interruptChecked = [this] { return interrupt; };
        return n;
    }
    void follow(Simulator &sim)
    {
        QObject::connect(&sim, &Simulator::message, [this](int n) { messages.push_back(n); });
        QObject::connect(&sim, &Simulator::currentLineChanged, [this](int, int line) { lines.push_back(line); });
        QObject::connect(&sim, &Simulator::runTimerChanged, [this](int ms) { runTimer.push_back(ms); });
        QObject::connect(&sim, &Simulator::chipWaitNoticeShown, [this](int phase) { notices.push_back(phase); });
        QObject::connect(&sim, &Simulator::waitTimeShown, [this](int ms) { waitTimes.push_back(ms); });
    }

    // What a poll of the service does between the simulator's own pumps.
    void pump()
    {
        ++pumps;
        now += 10;
        if (onPump)
            onPump();
        if (!takes)
            return;
        switch (link.pendingRequest()) {
        case ServiceRequest::RunPattern:
            patternsStarted.push_back(link.pendingPatternNumber());
            busyLeft = patternPumps;
            link.withdrawRequest();
            break;
        case ServiceRequest::RiopWrite:
        case ServiceRequest::ClearEvents:
        case ServiceRequest::ModuleReset:
            link.withdrawRequest();
            break;
        default:
            break;
        }
        // The register poll.
        uint32_t rsts = uint32_t(link.registerValue(regmap::RSTS)) & ~kBusy;
        if (busyLeft > 0) {
            --busyLeft;
            rsts |= kBusy;
        }
        link.setImageValue(regmap::RSTS, int32_t(rsts));
    }
private:
    int ask(int n)
    {
        questions.push_back(n);
        if (answers.empty())
            return 0;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

class SimulatorTest : public ::testing::Test {
protected:
    SimulatorTest() { host.follow(sim); }

    FakeService host;
    Simulator sim{host.link, host.needs()};

    // Assembles and loads a program as a successful assembly does, and takes
    // the Step that follows it (reset to address 0).
    void load(const std::string &source)
    {
        const AssemblyResult r =
            assemble(QString::fromStdString(source).split(u'\n'), shippedCommands(), [](int) { return true; });
        ASSERT_TRUE(r.ok) << "line " << r.errorLine << " message " << r.errorMessage;
        sim.prepareAssembly();
        sim.setProgram(r.image, r.addressLines);
        sim.setAssembled(true);
        sim.afterAssembly();
        sim.step();
        ASSERT_TRUE(sim.state().started);
    }

    // Runs with Go until the run timer stops; returns the ticks taken.
    int runToStop(int limit = 2000)
    {
        sim.go();
        int ticks = 0;
        while (sim.runTimerActive() && ticks < limit) {
            sim.runTimerTick(true);
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(SimulatorTest, VirtualProgramsRunToTheirEnd)
{
    struct Case {
        const char *source;
        StepResult end;
        std::map<int, int> registers;
        int pc;
    };
    const Case cases[] = {
        // A counted loop ends with the register at 0.
        {"REG0 3\n:L\nDEC0\nJNZ REG0 L\nREG1 9\nHALT", StepResult::Halted, {{0, 0}, {1, 9}}, 7},
        // DEC of 0 wraps to 255; JNZ on a non-zero register jumps.
        {"DEC2\nJNZ REG2 E\nREG3 1\n:E\nHALT", StepResult::Halted, {{2, 255}, {3, 0}}, 5},
        // Waits and pattern starts take no time and do nothing, the counter
        // still passes the operand byte of the ten-millisecond wait.
        {"WAIT 200\nWAT 15\nP3\nS4\nEX_ON\nREG4 0xFF\nHALT", StepResult::Halted, {{4, 255}}, 8},
        // JPI with "INT on" cleared continues; JMP jumps forward.
        {"JPI E\nREG5 1\nJMP E\nREG5 2\n:E\nHALT", StepResult::Halted, {{5, 1}}, 8},
        // Without HALT the program runs into the end marker.
        {"REG6 7\nDEC6", StepResult::EndOfImage, {{6, 6}}, 3},
        // A jump outside the program ends it like running past the end.
        {"JMP 100\nHALT", StepResult::EndOfImage, {}, 3},
        {"JMP 200\nHALT", StepResult::EndOfImage, {}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        host.messages.clear();
        load(c.source);
        const int64_t start = host.now;
        StepResult r = StepResult::Continued;
        for (int i = 0; i < 100 && r == StepResult::Continued; ++i)
            r = sim.executeOne();
        EXPECT_EQ(r, c.end);
        EXPECT_EQ(sim.state().pc, c.pc);
        for (const auto &[reg, value] : c.registers)
            EXPECT_EQ(sim.state().reg[std::size_t(reg)], value) << "REG" << reg;
        EXPECT_EQ(host.messages, c.end == StepResult::EndOfImage ? std::vector<int>{kMsgEndOfImage}
                                                                 : std::vector<int>{});
        EXPECT_LT(host.now - start, 2000) << "virtual waits take no time";
        EXPECT_TRUE(host.patternsStarted.empty());
    }
}

TEST_F(SimulatorTest, InterruptBoxMakesJpiJumpInVirtualSimulation)
{
    host.interrupt = true;
    load("JPI E\nREG5 1\n:E\nHALT");
    EXPECT_EQ(sim.executeOne(), StepResult::Continued);
    EXPECT_EQ(sim.state().pc, 4);
}

TEST_F(SimulatorTest, EndOfImageKeepsTheLastCodeLineCurrent)
{
    load("# no halt\nREG1 1\n\nDEC1\n# end");
    runToStop();
    EXPECT_EQ(sim.state().currentLine, 3);
    EXPECT_EQ(host.messages, std::vector<int>{kMsgEndOfImage});
    EXPECT_EQ(sim.state().pc, 3);
}

TEST_F(SimulatorTest, GoStopsBeforeABreakpointLineAndStepGoesOn)
{
    load("REG0 2\n:L\nDEC0\nJNZ REG0 L\nREG1 5\nHALT");
    sim.setBreakpoint(4, true); // REG1 5
    EXPECT_FALSE(sim.busy());
    EXPECT_TRUE(sim.stepGoEnabled());
    runToStop();
    EXPECT_FALSE(sim.runTimerActive());
    EXPECT_FALSE(sim.busy()) << "the chip wait after Stop gives the controls back";
    EXPECT_TRUE(sim.stepGoEnabled());
    EXPECT_EQ(sim.state().currentLine, 4);
    EXPECT_EQ(sim.state().reg[0], 0);
    EXPECT_EQ(sim.state().reg[1], 0) << "the breakpoint line has not run";
    EXPECT_EQ(host.runTimer.front(), kRunIntervalMs);
    EXPECT_EQ(host.runTimer.back(), 0);

    sim.step();
    EXPECT_EQ(sim.state().reg[1], 5);
    EXPECT_EQ(sim.state().currentLine, 5);
    runToStop();
    EXPECT_EQ(sim.state().pc, 7) << "halt: the counter rests on the halt byte";
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SimulatorTest, NewAssemblyResetsToAddressZeroWithoutTouchingRegistersShown)
{
    load("REG3 4\nHALT");
    sim.step();
    EXPECT_EQ(sim.state().reg[3], 4);
    host.lines.clear();
    load("# again\nREG3 4\nHALT");
    EXPECT_EQ(sim.state().pc, 0);
    EXPECT_EQ(sim.state().reg[3], 0);
    EXPECT_EQ(host.lines, (std::vector<int>{-1, 1}));
}

TEST_F(SimulatorTest, RealStepRunsAPatternAndMovesOnWhenItCompletes)
{
    sim.setMode(SimulationMode::Real);
    load("EX_ON\nP0\nHALT");
    sim.step(); // EX_ON
    EXPECT_EQ(int(host.link.riopValue()) & 1, 1);
    EXPECT_EQ(sim.state().currentLine, 1);

    host.patternPumps = 120; // the chip stays busy past the blinking notice's first phase
    host.notices.clear();
    sim.step(); // P0: sent, then the chip wait until the chip is idle
    EXPECT_EQ(host.patternsStarted, std::vector<int>{0});
    EXPECT_EQ(sim.state().PatternWait, -2);
    EXPECT_EQ(sim.state().pc, 1) << "the pattern instruction completes later";
    EXPECT_EQ(host.notices, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_FALSE(sim.busy());

    sim.patternTimerTick();
    EXPECT_EQ(sim.state().pc, 2);
    EXPECT_EQ(sim.state().PatternWait, -1);
    EXPECT_EQ(sim.state().currentLine, 2);
    sim.patternTimerTick(); // completes once only
    EXPECT_EQ(sim.state().pc, 2);

    sim.step(); // the halt: real simulation stays on it
    EXPECT_EQ(sim.state().pc, 2);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SimulatorTest, RealRunStartsEachPatternAfterThePreviousOne)
{
    sim.setMode(SimulationMode::Real);
    load("P1\nS2\nREG0 1\nHALT");
    sim.go();
    for (int i = 0; i < 40; ++i) {
        sim.runTimerTick(true);
        host.pump(); // the service between run ticks
        if (i % 3 == 0)
            sim.patternTimerTick();
    }
    EXPECT_EQ(host.patternsStarted, (std::vector<int>{1, 2}));
    EXPECT_EQ(sim.state().reg[0], 1);
    EXPECT_EQ(sim.state().pc, 4) << "the counter rests on the halt";
    // Real simulation stays at the halt, the run timer ticking, until Stop.
    EXPECT_TRUE(sim.restingOnHalt());
    EXPECT_TRUE(sim.runTimerActive());
    EXPECT_TRUE(sim.busy());
    sim.runTimerTick(true);
    EXPECT_EQ(sim.state().pc, 4);
    EXPECT_TRUE(sim.runTimerActive());
    sim.stopButton();
    EXPECT_FALSE(sim.runTimerActive());
    EXPECT_FALSE(sim.busy());
    EXPECT_TRUE(sim.stepGoEnabled());
    EXPECT_TRUE(sim.designerGoEnabled());
}

TEST_F(SimulatorTest, RealJpiFollowsTheInterruptBit)
{
    sim.setMode(SimulationMode::Real);
    host.interrupt = true; // the box is not read in real simulation
    load("JPI E\nREG5 1\n:E\nHALT");
    sim.step();
    EXPECT_EQ(sim.state().pc, 2);

    load("JPI E\nREG5 1\n:E\nHALT");
    host.link.setImageValue(regmap::RSTS, int32_t(kInterrupt));
    sim.step();
    EXPECT_EQ(sim.state().pc, 4);
    EXPECT_EQ(host.link.pendingRequest(), ServiceRequest::None) << "the acknowledge was taken";
}

TEST_F(SimulatorTest, RealRequestsTheServiceIgnoresTimeOut)
{
    sim.setMode(SimulationMode::Real);
    load("EX_ON\nHALT");
    host.takes = false;
    host.link.setRiopValue(4);
    sim.step();
    EXPECT_EQ(host.messages, std::vector<int>{kMsgExcitationTimeout});
    EXPECT_EQ(host.link.riopValue(), 4) << "the RIOP value is restored";
    EXPECT_EQ(host.link.pendingRequest(), ServiceRequest::None);
    EXPECT_EQ(sim.state().pc, 1);
    EXPECT_TRUE(std::find(host.runTimer.begin(), host.runTimer.end(), kRunIntervalMs) == host.runTimer.end())
        << "a step does not become a run";

    host.messages.clear();
    load("JPI E\nREG5 1\n:E\nHALT");
    host.link.setImageValue(regmap::RSTS, int32_t(kInterrupt));
    sim.step();
    EXPECT_EQ(host.messages, std::vector<int>{kMsgInterruptTimeout});
    EXPECT_EQ(sim.state().pc, 0) << "stopped on the JPI, not on its address byte";
    EXPECT_EQ(host.link.pendingRequest(), ServiceRequest::None);

    host.messages.clear();
    EXPECT_FALSE(sim.changeExcitation(1));
    EXPECT_EQ(host.messages, std::vector<int>{kMsgExcitationTimeout});
    EXPECT_EQ(host.link.riopValue(), 4);
    host.takes = true;
    EXPECT_TRUE(sim.changeExcitation(-1));
    EXPECT_EQ(host.link.riopValue(), 5);
}

TEST_F(SimulatorTest, RealTimedWaitsTakeTheirTime)
{
    sim.setMode(SimulationMode::Real);
    struct Case {
        const char *source;
        int ms;
        bool shown;
    };
    for (const Case &c : {Case{"WAT 7\nHALT", 7, false}, Case{"WAIT 30\nHALT", 300, false},
                          Case{"WAIT 31\nHALT", 310, true}}) {
        SCOPED_TRACE(c.source);
        load(c.source);
        host.waitTimes.clear();
        const int64_t start = host.now;
        sim.step();
        EXPECT_GE(host.now - start, c.ms);
        EXPECT_EQ(!host.waitTimes.empty(), c.shown);
        if (c.shown) {
            EXPECT_EQ(host.waitTimes.back(), -1) << "the wait time is cleared at the end";
        }
    }
    // A clock that jumps back starts the wait over instead of ending it.
    load("WAIT 10\nHALT");
    host.onPump = [this] {
        if (host.pumps == 3)
            host.now -= 100000;
    };
    const int pumpsBefore = host.pumps;
    sim.step();
    EXPECT_GE(host.pumps - pumpsBefore, 10);
    EXPECT_EQ(sim.state().pc, 2);
}

TEST_F(SimulatorTest, ChipBusyTooLongAsksAndStopsTheChip)
{
    load("REG0 1\nHALT");
    host.link.setImageValue(regmap::RSTS, int32_t(kBusy));
    host.takes = false; // the chip never becomes idle
    host.answers = {0, 1};
    sim.step();
    EXPECT_EQ(host.questions, (std::vector<int>{kMsgChipBusyQuestion, kMsgChipBusyQuestion}));
    EXPECT_EQ(host.link.pendingCommand(), kChipStopCommand);
    EXPECT_TRUE(host.link.programTimerStopPending());
    EXPECT_EQ(host.messages, std::vector<int>{kMsgChipStopped});
    EXPECT_FALSE(sim.busy());
    EXPECT_GE(host.now, 1000 + 2 * 100 * kChipWaitTickMs);
}

TEST_F(SimulatorTest, AbortDuringAChipWaitAsksAtOnce)
{
    sim.setMode(SimulationMode::Real);
    load("REG0 1\nHALT");
    host.link.setImageValue(regmap::RSTS, int32_t(kBusy));
    host.takes = false;
    host.answers = {1};
    host.onPump = [this] {
        if (host.pumps == 3)
            sim.abort();
    };
    const int64_t start = host.now;
    sim.step();
    EXPECT_EQ(host.questions, std::vector<int>{kMsgChipBusyQuestion});
    EXPECT_LT(host.now - start, 500);
    EXPECT_FALSE(sim.chipWaitActive());
}

TEST_F(SimulatorTest, AbortInRealSimulationSendsTheStopCommand)
{
    sim.setMode(SimulationMode::Real);
    load("P0\nHALT");
    sim.go();
    sim.runTimerTick(true);
    sim.abort();
    EXPECT_EQ(host.link.pendingCommand(), kChipStopCommand);
    EXPECT_TRUE(host.link.programTimerStopPending());
    EXPECT_FALSE(sim.runTimerActive());
    EXPECT_FALSE(sim.busy());
    EXPECT_TRUE(sim.designerGoEnabled());
}

TEST_F(SimulatorTest, PumpInsideAPumpIsSkippedAndTheGuardReleased)
{
    int nested = 0;
    host.onPump = [&] {
        ++nested;
        if (nested != 1)
            return;
        for (int i = 0; i < kPumpSkipsBeforeRelease; ++i)
            sim.pump(); // skipped; the last one releases the guard
        sim.pump();     // so this one pumps again
    };
    sim.pump();
    EXPECT_EQ(nested, 2);
    host.onPump = nullptr;
}

TEST(ChipWaitNotice, BlinksAfterItsFirstPhase)
{
    const std::pair<int, int> cases[] = {{0, 1}, {799, 1}, {800, 2}, {1099, 2}, {1100, 1}, {1599, 1}, {1600, 2}};
    for (const auto &[ms, phase] : cases)
        EXPECT_EQ(chipWaitNoticePhase(ms), phase) << ms;
}

} // namespace
