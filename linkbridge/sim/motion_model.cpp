/*
 * Advances one move through time: start sets it up, and each step call emits the pulses of one
 * stretch that ends at a ramp piece boundary, the ramp-down point, the count's end or the caller's
 * budget. A move is a chain of ramps from buildRamp and constant-speed holds; endRamp decides by
 * the ramp's kind whether the axis then holds, runs at FL after the ramp-down or stops. The stop
 * and speed-change calls may come between steps and take effect at once, and step's flags tell the
 * caller what changed.
 */
#include "linkbridge/sim/motion_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

namespace {
constexpr int64_t kNoBudget = std::numeric_limits<int64_t>::max();
}

void MotionModel::start(const Profile &profile, bool accelerate, double speed, int64_t pulseLimit,
                        int64_t rampDownPulses)
{
    profile_ = profile;
    done_ = 0;
    fraction_ = 0;
    limit_ = pulseLimit;
    rampDownPassed_ = false;
    rampDownAt_ = -1;
    autoRampDown_ = false;
    ramp_.clear();
    if (!accelerate) {
        speed_ = speed;
        holdAt(speed);
        return;
    }
    // Only a counted move gets a ramp-down point; an uncounted one slows only on a command.
    if (limit_ >= 0 && rampDownPulses != kNoRampDown) {
        if (rampDownPulses == kAutoRampDown) {
            // Until the acceleration ends, the move turns at its middle.
            autoRampDown_ = true;
            // The middle rounds up: a 1001-pulse move turns after 501 pulses.
            rampDownAt_ = (limit_ + 1) / 2;
        } else {
            // A 10000-pulse move with 3000 ramp-down pulses turns at 7000; a value above the count
            // clamps to 0.
            rampDownAt_ = std::max<int64_t>(0, limit_ - rampDownPulses);
        }
    }
    speed_ = profile.fl;
    beginRamp(profile.fh, RampKind::Start);
    // A ramp-down point at or beyond the count has passed before the first
    // pulse: the move decelerates from the start, so it stays at FL.
    if (rampDownAt_ == 0)
        beginRampDown();
}

void MotionModel::holdAt(double speed)
{
    ramp_.clear();
    speed_ = speed;
    // Once past the ramp-down, a counted move reports LowAfterDecel even when held; otherwise only
    // a speed equal to FL counts as Low.
    if (rampDownPassed_ && limit_ >= 0)
        phase_ = Phase::LowAfterDecel;
    else
        phase_ = speed == profile_.fl ? Phase::Low : Phase::High;
}

void MotionModel::beginRamp(double to, RampKind kind)
{
    const bool up = to > speed_;
    ramp_ = buildRamp(speed_, to, up ? profile_.upRate : profile_.downRate,
                      up ? profile_.upS : profile_.downS, profile_.sCurve);
    piece_ = 0;
    pieceTime_ = 0;
    rampKind_ = kind;
    rampTarget_ = to;
    // Equal speeds build no pieces, so the ramp ends at once and its kind still decides the next
    // phase.
    if (ramp_.empty()) {
        endRamp();
        return;
    }
    phase_ = up ? Phase::Accelerating : Phase::Decelerating;
}

void MotionModel::endRamp()
{
    ramp_.clear();
    speed_ = rampTarget_;
    switch (rampKind_) {
    case RampKind::Start:
        if (autoRampDown_) {
            autoRampDown_ = false;
            // With 1000 pulses and an acceleration that took 300, the ramp-down starts at 700,
            // leaving 300 to slow down.
            rampDownAt_ = limit_ - done_; // as many pulses as the acceleration took
        }
        holdAt(speed_);
        break;
    case RampKind::RampDown:
        phase_ = Phase::LowAfterDecel;
        break;
    case RampKind::StopAtEnd:
        phase_ = Phase::Stopped;
        break;
    case RampKind::SpeedChange:
        holdAt(speed_);
        break;
    }
}

void MotionModel::beginRampDown()
{
    rampDownPassed_ = true;
    rampDownAt_ = -1;
    autoRampDown_ = false;
    if (speed_ > profile_.fl) {
        beginRamp(profile_.fl, RampKind::RampDown);
    } else {
        ramp_.clear(); // an acceleration not yet begun does not happen
        phase_ = Phase::LowAfterDecel;
    }
}

MotionModel::Step MotionModel::step(double maxSeconds, int64_t maxPulses)
{
    Step result;
    if (phase_ == Phase::Stopped) {
        result.seconds = maxSeconds;
        return result;
    }
    // The step that reaches the count still returns pulses; finished comes from the next call,
    // with zero pulses.
    if (limit_ >= 0 && done_ >= limit_) {
        phase_ = Phase::Stopped;
        ramp_.clear();
        result.finished = true;
        return result;
    }
    // The ramp-down also begins in a step of its own that emits nothing.
    if (rampDownAt_ >= 0 && done_ >= rampDownAt_) {
        beginRampDown();
        result.rampDownBegan = true;
        return result;
    }

    const bool ramping = !ramp_.empty();
    const RampPiece piece = ramping ? ramp_[piece_] : RampPiece{speed_, 0, 0, 0};
    const double start = ramping ? pieceTime_ : 0;
    const double span = ramping ? std::min(maxSeconds, piece.duration - pieceTime_) : maxSeconds;

    // The budget is the smallest of the caller's limit (none when 0 or less), the pulses left and
    // the pulses until the ramp-down.
    int64_t budget = maxPulses > 0 ? maxPulses : kNoBudget;
    if (limit_ >= 0)
        budget = std::min(budget, limit_ - done_);
    if (rampDownAt_ >= 0)
        budget = std::min(budget, rampDownAt_ - done_);

    const double k = profile_.pulsesPerUnit;
    // With 10 pulses per unit at 3 units for 0.05 s, 1.5 pulses plus a carried 0.7 gives 2.2: two
    // pulses go out and 0.2 carries over.
    const double available = fraction_ + k * (piece.distanceAt(start + span) - piece.distanceAt(start));
    double seconds = span;
    // Reaching the budget cuts the step to the moment its last pulse completes, so nothing
    // fractional carries past it.
    if (budget != kNoBudget && available >= static_cast<double>(budget)) {
        const double need = (static_cast<double>(budget) - fraction_) / k;
        seconds = ramping ? timeToCover(piece, start, need, span)
                          : (piece.v0 > 0 ? std::min(span, need / piece.v0) : span);
        result.pulses = budget;
        fraction_ = 0;
    } else {
        const double whole = std::floor(available);
        result.pulses = static_cast<int64_t>(whole);
        fraction_ = available - whole;
    }
    result.seconds = seconds;
    done_ += result.pulses;

    if (ramping) {
        pieceTime_ += seconds;
        // A finished piece hands over to the next at that piece's start speed.
        if (seconds >= piece.duration - start) {
            ++piece_;
            pieceTime_ = 0;
            if (piece_ >= ramp_.size()) {
                const bool stopping = rampKind_ == RampKind::StopAtEnd;
                endRamp();
                result.stopped = stopping;
                return result;
            }
            speed_ = ramp_[piece_].v0;
        } else {
            speed_ = piece.speedAt(pieceTime_);
        }
    }
    return result;
}

void MotionModel::stopNow()
{
    ramp_.clear();
    phase_ = Phase::Stopped;
    // done_ and limit_ stay, so remaining() still reports what the stopped move left.
    rampDownAt_ = -1;
}

void MotionModel::decelerateAndStop()
{
    if (phase_ == Phase::Stopped)
        return;
    // Clearing the ramp-down point keeps step from turning the stop ramp into a ramp-down.
    rampDownAt_ = -1;
    autoRampDown_ = false;
    if (speed_ > profile_.fl)
        beginRamp(profile_.fl, RampKind::StopAtEnd);
    else
        stopNow();
}

void MotionModel::changeSpeedNow(double speed)
{
    if (phase_ == Phase::Stopped)
        return;
    holdAt(speed);
}

void MotionModel::changeSpeedRamped(double speed)
{
    if (phase_ == Phase::Stopped)
        return;
    // A ramped change replaces any ramp in progress and starts from the current speed.
    beginRamp(speed, RampKind::SpeedChange);
}

} // namespace sim
