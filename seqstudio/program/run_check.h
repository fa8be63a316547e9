#pragma once
// The verdict of a program run against its plan, for an end-of-line test:
// each positioning pattern must move exactly its commanded pulses (RMV) in
// the duration the profile computation planned, within a tolerance; the run
// must end at its HALT. Measured times follow the service ticks (every
// LinkService::kPollPeriodMs), so a pattern is seen to end up to one tick
// after it did: the default tolerance is one tick and 5 % of the plan.

#include "pattern/pattern_table.h"
#include "program/motion_trace.h"
#include "program/program_run.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace seqprog {

struct RunTolerance {
    double ms = 100;     // fixed part
    double percent = 5;  // part proportional to the planned duration
    // The measured duration passes when |measured - planned| <= allowed().
    double allowedMs(double plannedMs) const { return ms + plannedMs * percent / 100; }
};

struct PatternVerdict {
    bool pass = false;
    QString reason; // what was measured against what, in a few words
};

struct RunVerdict {
    bool pass = false;
    QString reason;                       // why the run failed; empty on a pass
    std::vector<PatternVerdict> patterns; // one per pattern band, in start order
};

// Judges the pattern bands of a run. A pattern with a planned duration
// (positioning) passes when the chip finished it, its pulses (either
// direction) equal its RMV and its duration is within the tolerance; any
// other pattern passes when the chip finished it.
RunVerdict checkRun(const RunResult &result, const std::vector<TimelineBand> &patternBands,
                    const pattern::PatternTable &patterns, const RunTolerance &tolerance);

// The JSON of `seqtool run`: {"end", "duration_ms", "tick_ms", "position",
// "steps", "patterns": [{"line", "pattern", "start_ms", "end_ms", "pulses",
// "planned_ms", "done"}]}; with a verdict, "verdict" and "reason" follow
// "steps" and each pattern gains "verdict" and "reason". Ends with a newline.
QByteArray runResultJson(const RunResult &result, const MotionTrace &trace, const RunVerdict *verdict = nullptr);

} // namespace seqprog
