/*
 * Stamps simulator and service events with milliseconds since the run began and appends them to
 * the trace, but only while recording. start and resume switch recording on; stop and linkLost
 * switch it off and close the trace; clear forgets it. Event calls made outside a recording are
 * dropped.
 */
#include "program/run_recorder.h"

namespace seqprog {

RunRecorder::RunRecorder(const pattern::PatternTable &patterns, std::function<int64_t()> clockMs)
    : patterns_(patterns), clockMs_(std::move(clockMs))
{
}

void RunRecorder::start()
{
    trace_.clear();
    startMs_ = clockMs_();
    recording_ = true;
    endedByLostLink_ = false;
}

void RunRecorder::resume()
{
    if (recording_)
        return;
    // Moves the start back by the trace's last time so that elapsed time carries on from there: a
    // last time of 3000 ms and a clock of 50000 give a start of 47000, so the next event is
    // stamped about 3000.
    startMs_ = clockMs_() - trace_.lastTimeMs();
    recording_ = true;
    endedByLostLink_ = false;
}

void RunRecorder::clear()
{
    trace_.clear();
    recording_ = false;
    endedByLostLink_ = false;
}

void RunRecorder::linkLost()
{
    if (!recording_)
        return;
    // Finishes at the last recorded time rather than now, so the time taken to notice the loss is
    // not counted.
    trace_.finish(trace_.lastTimeMs());
    recording_ = false;
    endedByLostLink_ = true;
}

void RunRecorder::stop()
{
    if (!recording_)
        return;
    trace_.finish(elapsedMs());
    recording_ = false;
}

int64_t RunRecorder::elapsedMs() const { return clockMs_() - startMs_; }

void RunRecorder::patternPosted(int pattern, int line)
{
    if (!recording_)
        return;
    // The modulo keeps any pattern number inside the table, even a negative one converted to
    // size_t.
    const pattern::PatternRecord &record = patterns_[size_t(pattern) % pattern::kPatternCount];
    trace_.patternStarted(elapsedMs(), line, pattern, plannedPatternMs(record), patternClockMhz(record));
}

void RunRecorder::waitBegan(int ms, int line)
{
    if (recording_)
        trace_.waitStarted(elapsedMs(), line, ms);
}

void RunRecorder::waitEnded()
{
    if (recording_)
        trace_.waitEnded(elapsedMs());
}

void RunRecorder::serviceTick(const regmap::RegisterImage &registers, int currentLine)
{
    if (recording_)
        trace_.addSample(elapsedMs(), registers, currentLine);
}

} // namespace seqprog
