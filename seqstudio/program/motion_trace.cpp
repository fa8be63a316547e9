/*
 * Records a real-simulation run as per-tick samples and as bands for pattern starts and timed
 * waits. patternStarted and waitStarted open a band at the position last sampled. addSample moves
 * an open pattern band's start to the first tick after it and closes the band at the first later
 * tick that finds the chip stopped. finish closes whatever is still open. openPattern_ and
 * openWait_ index into bands_, so at most one band of each kind is open at a time. Samples stop at
 * kMaxSamples, while band bookkeeping goes on.
 */
#include "program/motion_trace.h"

#include "pattern/designer_rules.h"
#include "pattern/profile_chart.h"
#include "pattern/speed_profile.h"

#include <cmath>

namespace seqprog {

namespace {

constexpr uint32_t kScmMask = 0x0F000000u; // RSTS bits 24..27: the chip is operating
constexpr int kPositioningModeIndex = 4;   // the designer's "positioning" mode
constexpr double kUsualClockMhz = 9.8304;

} // namespace

std::optional<double> plannedPatternMs(const pattern::PatternRecord &record)
{
    // An undefined record has no planned duration.
    if (!pattern::PatternIsDefined(record))
        return std::nullopt;
    // The low four bits of RMD are compared with the designer's positioning mode code; any other
    // mode yields none.
    const int mod = int(record.word(regmap::RMD) & 0xF);
    if (mod != pattern::kModeCodes[kPositioningModeIndex])
        return std::nullopt;
    const pattern::DesignerChoices choices = pattern::loadedChoices(record);
    pattern::ProfileState state;
    // The profile state starts with only RMD taken from the record; computeSpeedProfile derives
    // the rest from the loaded inputs.
    state.registers.RMD = record.word(regmap::RMD);
    state = pattern::computeSpeedProfile(choices.inputs, state);
    const pattern::PlannedChart plan = pattern::planProfileChart(choices.inputs, state, 1);
    // A plan that cannot be drawn, has any invalid output, an invalid top or a NaN or infinite
    // total gives none, so callers only ever see a usable number.
    if (!plan.drawable() || !plan.invalidOutputs.isEmpty() || plan.topInvalid || !std::isfinite(plan.totalMs))
        return std::nullopt;
    return plan.totalMs;
}

double patternClockMhz(const pattern::PatternRecord &record)
{
    const double mhz = pattern::parseDecimalText(record.workValues[pattern::WorkClock]);
    // Zero, negative, NaN and infinite parse results all fall back to the usual clock.
    return mhz > 0 && std::isfinite(mhz) ? mhz : kUsualClockMhz;
}

void MotionTrace::clear()
{
    samples_.clear();
    bands_.clear();
    openPattern_ = -1;
    openWait_ = -1;
    sawStartTick_ = false;
    lastPosition_ = 0;
}

void MotionTrace::patternStarted(int64_t timeMs, int line, int pattern, std::optional<double> plannedMs,
                                 double clockMhz)
{
    // A start while a pattern is still open closes the old band as unfinished at the last sampled
    // position.
    if (openPattern_ >= 0)
        endPattern(timeMs, lastPosition_, false);
    TimelineBand band;
    band.kind = TimelineBand::Kind::Pattern;
    band.line = line;
    band.pattern = pattern;
    band.startMs = timeMs;
    // Provisional: the first sample after this start replaces startMs and startPosition.
    band.startPosition = lastPosition_;
    band.plannedMs = plannedMs;
    bands_.push_back(band);
    openPattern_ = int(bands_.size()) - 1;
    // Cleared so that the next addSample is taken as this pattern's start tick.
    sawStartTick_ = false;
    clockMhz_ = clockMhz;
}

void MotionTrace::waitStarted(int64_t timeMs, int line, int ms)
{
    // A new wait first closes any wait still open.
    waitEnded(timeMs);
    TimelineBand band;
    band.kind = TimelineBand::Kind::Wait;
    band.line = line;
    band.startMs = timeMs;
    band.startPosition = lastPosition_;
    band.plannedMs = double(ms);
    bands_.push_back(band);
    openWait_ = int(bands_.size()) - 1;
}

void MotionTrace::waitEnded(int64_t timeMs)
{
    if (openWait_ < 0)
        return;
    TimelineBand &b = bands_[size_t(openWait_)];
    // The max keeps endMs at or after startMs, so a band never gets a negative duration.
    b.endMs = std::max(timeMs, b.startMs);
    b.pulses = lastPosition_ - b.startPosition;
    openWait_ = -1;
}

void MotionTrace::endPattern(int64_t timeMs, int64_t position, bool finished)
{
    TimelineBand &b = bands_[size_t(openPattern_)];
    b.finished = finished;
    b.endMs = std::max(timeMs, b.startMs);
    // Signed: a start at 1000 and an end at 400 give -600 pulses.
    b.pulses = position - b.startPosition;
    openPattern_ = -1;
}

void MotionTrace::addSample(int64_t timeMs, const regmap::RegisterImage &registers, int currentLine)
{
    const int64_t position = registers[regmap::RCUN]; // a signed counter
    const bool operating = (uint32_t(registers[regmap::RSTS]) & kScmMask) != 0;
    if (openPattern_ >= 0) {
        TimelineBand &b = bands_[size_t(openPattern_)];
        // The tick that sends a pattern reads the registers before sending
        // it: that sample holds the position the move starts from, and its
        // time is when the chip was started.
        if (!sawStartTick_) {
            sawStartTick_ = true;
            b.startMs = timeMs;
            b.startPosition = position;
        } else if (!operating) {
            endPattern(timeMs, position, true);
        }
    }
    // Updated before the sample cap so that bands opened or closed after the cap still get true
    // positions.
    lastPosition_ = position;
    if (samples_.size() >= kMaxSamples)
        return;
    const int64_t rsdp = uint32_t(registers[regmap::RSDP]) & 0xFFFF;
    const int64_t rmg = uint32_t(registers[regmap::RMG]) & 0xFFF;
    TraceSample s;
    s.timeMs = timeMs;
    s.position = position;
    // A stopped chip records speed 0 whatever RSDP holds.
    s.speedPps = operating ? pattern::measuredSpeedPps(rsdp, rmg, clockMhz_) : 0;
    s.line = currentLine;
    // A tick that just closed its band already has openPattern_ at -1, so it is tagged -1.
    s.pattern = openPattern_ >= 0 ? bands_[size_t(openPattern_)].pattern : -1;
    samples_.push_back(s);
}

void MotionTrace::finish(int64_t timeMs)
{
    waitEnded(timeMs);
    if (openPattern_ >= 0)
        endPattern(timeMs, lastPosition_, false);
}

std::vector<TimelineBand> MotionTrace::patternBands() const
{
    std::vector<TimelineBand> out;
    for (const TimelineBand &b : bands_)
        if (b.kind == TimelineBand::Kind::Pattern)
            out.push_back(b);
    return out;
}

int64_t MotionTrace::lastTimeMs() const
{
    // The latest time among the last sample and every band's start and end; open bands count by
    // startMs since their endMs is -1, and an empty trace gives 0.
    int64_t t = samples_.empty() ? 0 : samples_.back().timeMs;
    for (const TimelineBand &b : bands_)
        t = std::max(t, std::max(b.startMs, b.endMs));
    return t;
}

QByteArray formatTraceCsv(const std::vector<TraceSample> &samples)
{
    QByteArray out("time_ms,position,speed_pps,line,pattern\n");
    // About 32 bytes per line is reserved up front.
    out.reserve(int(samples.size()) * 32 + out.size());
    for (const TraceSample &s : samples) {
        // Speed is rounded to one decimal: 1234.56 becomes 12345.6, rounds to 12346, and is
        // written as 1234.6.
        out += QByteArray::number(qlonglong(s.timeMs)) + ',' + QByteArray::number(qlonglong(s.position)) + ',' +
               QByteArray::number(std::round(s.speedPps * 10) / 10, 'f', 1) + ',';
        if (s.line >= 0)
            out += QByteArray::number(s.line + 1);
        out += ',' + QByteArray::number(s.pattern >= 0 ? s.pattern : -1) + '\n';
    }
    return out;
}

} // namespace seqprog
