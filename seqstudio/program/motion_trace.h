#pragma once
// What the axis did during a program run in real simulation: one sample per
// hardware-service tick (time, position, speed, current line, running
// pattern) and one band per pattern start and per timed WAIT, each with the
// duration it was planned to take. The headless run, `seqtool run` and the
// motion timeline window all record into this, and the CSV of a trace is
// written from here.

#include "common/register_map.h"
#include "pattern/pattern_table.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace seqprog {

struct TraceSample {
    int64_t timeMs = 0;    // since the start of the run
    int64_t position = 0;  // RCUN
    double speedPps = 0;   // RSDP converted to pulses per second
    int line = -1;         // current source line (0-based), -1 none
    int pattern = -1;      // pattern running on the chip, -1 none
};

struct TimelineBand {
    enum class Kind { Pattern, Wait };
    Kind kind = Kind::Pattern;
    int line = -1;        // source line (0-based) of the instruction
    int pattern = -1;     // pattern number; -1 for a wait
    int64_t startMs = 0;
    int64_t endMs = -1;   // -1 while it runs
    int64_t startPosition = 0;
    int64_t pulses = 0;   // signed change of RCUN while it ran
    // What the profile computation (a pattern) or the instruction (a wait)
    // says it takes; none for a pattern whose duration is not defined
    // beforehand (an origin return, a continuous move).
    std::optional<double> plannedMs;
    // A pattern the chip reported finished; false when the run ended while it ran.
    bool finished = false;
    bool open() const { return endMs < 0; }
};

// The duration the profile computation gives for a positioning pattern, or
// none for any other kind of pattern or one whose profile does not compute.
std::optional<double> plannedPatternMs(const pattern::PatternRecord &record);

// The clock (MHz) a pattern's speeds are converted with: its clock work value,
// the module's usual clock when it has none.
double patternClockMhz(const pattern::PatternRecord &record);

class MotionTrace {
public:
    // Forgets everything; the next sample is at time 0 of a new run.
    void clear();

    // A pattern start was posted for the chip at timeMs.
    void patternStarted(int64_t timeMs, int line, int pattern, std::optional<double> plannedMs,
                        double clockMhz);
    void waitStarted(int64_t timeMs, int line, int ms);
    void waitEnded(int64_t timeMs);

    // The registers of one service tick. A running pattern band ends at the
    // first sample that finds the chip stopped after its start.
    void addSample(int64_t timeMs, const regmap::RegisterImage &registers, int currentLine);
    // Closes whatever still runs (the run ended).
    void finish(int64_t timeMs);

    const std::vector<TraceSample> &samples() const { return samples_; }
    const std::vector<TimelineBand> &bands() const { return bands_; }
    bool empty() const { return samples_.empty() && bands_.empty(); }
    // Pattern bands only, in start order.
    std::vector<TimelineBand> patternBands() const;
    int64_t lastTimeMs() const;

    // Upper bound of the samples kept (a day of 100 ms ticks); later samples
    // are dropped so that a forgotten run cannot eat the memory.
    static constexpr size_t kMaxSamples = 864000;

private:
    void endPattern(int64_t timeMs, int64_t position, bool finished);

    std::vector<TraceSample> samples_;
    std::vector<TimelineBand> bands_;
    int openPattern_ = -1; // index into bands_
    int openWait_ = -1;
    bool sawStartTick_ = false;
    double clockMhz_ = 9.8304;
    int64_t lastPosition_ = 0;
};

// The trace as CSV: a header line "time_ms,position,speed_pps,line,pattern",
// then one line per sample; line counts from 1 (empty when none), pattern is
// -1 between patterns so that the column stays whole numbers.
QByteArray formatTraceCsv(const std::vector<TraceSample> &samples);

} // namespace seqprog
