#pragma once
// A program run in real simulation without a window: the simulator core of
// the program window (pattern starts, timed waits, excitation, interrupts)
// and the link service on one device link, their timers played by one
// loop on a millisecond clock. Every service tick is recorded in a
// MotionTrace. `seqtool run` is a thin shell around this; tests give it a
// virtual clock so that a run of minutes takes no time.

#include "pattern/pattern_table.h"
#include "program/assembler.h"
#include "program/motion_trace.h"
#include "program/run_recorder.h"
#include "program/simulator.h"
#include "service/device_link.h"
#include "service/link_service.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>

namespace seqprog {

enum class RunEnd { Halt, EndOfImage, Timeout, DeviceFailure, Interrupted };
// "halt", "end-of-image", "timeout", "device-failure", "interrupted".
const char *runEndName(RunEnd end);

struct RunResult {
    RunEnd end = RunEnd::Halt;
    int64_t durationMs = 0;
    int64_t position = 0; // RCUN at the end
    long long steps = 0;  // instructions executed
    QString message;      // what went wrong (device failure)
};

// The run's time: now() in milliseconds and idle(), which lets about a
// millisecond pass (a sleep, or a step of a virtual clock).
struct RunClock {
    // Both are required: a run without a clock could not wait.
    RunClock(std::function<int64_t()> nowMs, std::function<void()> letTimePass)
        : now(std::move(nowMs)), idle(std::move(letTimePass))
    {
    }
    std::function<int64_t()> now;
    std::function<void()> idle;
    // The monotonic clock with 1 ms sleeps.
    static RunClock steady();
};

class ProgramRun {
public:
    ProgramRun(DeviceLink &device, const pattern::PatternTable &patterns, RunClock clock);
    ~ProgramRun();

    // Opens the module's link (unless the caller already opened it, e.g. by
    // a bridge selector) and finds the chip, as the main window's start-up
    // does. False with the message when either fails.
    bool connect(QString *message, bool linkAlreadyOpen = false);

    // Runs the program from address 0 until it halts, runs into the end of
    // its image, the time-out passes, the link is lost or interrupt() is
    // called. A run that does not halt by itself leaves the chip stopped
    // (the STOP command) when the link still works.
    RunResult run(const ProgramImage &image, const AddressLineMap &lines, int64_t timeoutMs);

    // Asks a run in progress to end; safe to call from a signal handler.
    void interrupt() { interrupted_.store(true); }

    // The "INT on" box: JPI jumps in virtual simulation; real simulation
    // follows the chip's interrupt flag.
    void setInterruptChecked(bool on) { intOn_ = on; }

    const MotionTrace &trace() const { return recorder_.trace(); }
    // Called after each recorded service tick (progress, live display).
    std::function<void(const TraceSample &)> sampled;

private:
    LinkServiceNeeds linkNeeds();
    SimulatorNeeds simulatorNeeds();
    void followSimulator();
    void pumpEvents();
    void showMessage(int languageText);

    // Serves the service tick when it is due, records it and checks the
    // ends that come from outside the program.
    void serviceIfDue();
    // Ends the run from outside the program: the waits of the simulator
    // return at their next look.
    void endFromOutside(RunEnd end);
    // Sends the STOP command through one more service tick.
    void stopChip();

    DeviceLink &device_;
    const pattern::PatternTable &patterns_;
    RunClock clock_;
    LinkService service_;
    Simulator sim_;
    RunRecorder recorder_;
    int runTimerMs_ = 0;
    int64_t nextServiceMs_ = 0;
    int64_t deadlineMs_ = 0;
    bool intOn_ = false;
    bool ending_ = false;
    RunEnd outsideEnd_ = RunEnd::Halt;
    QString failure_;
    std::atomic<bool> interrupted_{false};
    std::unique_ptr<class RunMessageView> messages_;
};

} // namespace seqprog
