#pragma once
// Records a program run into a MotionTrace as it happens: the simulator's
// pattern starts and timed waits, and the registers of every service tick,
// each stamped with the time since the run began. The headless run and the
// program window (for its motion timeline) feed one each.

#include "pattern/pattern_table.h"
#include "program/motion_trace.h"

#include <cstdint>
#include <functional>

namespace seqprog {

class RunRecorder {
public:
    // `clockMs` is a millisecond counter; the patterns give each pattern
    // start its planned duration and clock.
    RunRecorder(const pattern::PatternTable &patterns, std::function<int64_t()> clockMs);

    // A new run: the trace is cleared and time 0 is now.
    void start();
    // The same run goes on (Go after a breakpoint or Stop): the trace is
    // kept and continues from its last time, the pause left out.
    void resume();
    // Forgets the record (the program it belongs to was assembled again).
    void clear();
    // The run ended: whatever still runs is closed now.
    void stop();
    // The link to the module was lost: the record ends where the module
    // last answered (its last sample or band edge), not when the loss was
    // noticed, and says so until the record is started or resumed again.
    void linkLost();
    bool endedByLostLink() const { return endedByLostLink_; }
    bool recording() const { return recording_; }
    // Milliseconds since the run began.
    int64_t elapsedMs() const;

    void patternPosted(int pattern, int line);
    void waitBegan(int ms, int line);
    void waitEnded();
    void serviceTick(const regmap::RegisterImage &registers, int currentLine);

    const MotionTrace &trace() const { return trace_; }

private:
    const pattern::PatternTable &patterns_;
    std::function<int64_t()> clockMs_;
    MotionTrace trace_;
    int64_t startMs_ = 0;
    bool recording_ = false;
    bool endedByLostLink_ = false;
};

} // namespace seqprog
