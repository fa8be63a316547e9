#pragma once
// The pulse generator of the simulated HXM5847: speed over time and the
// pulses it emits, with no knowledge of registers or sensors.
//
// Time moves only through step(); each step stops at the next thing that
// matters (the end of a ramp piece, the ramp-down point, the last pulse of a
// counted move, or a pulse budget the caller gives, e.g. the distance to the
// next sensor edge), so the caller can react at the exact pulse.
// Pulses are the integral of the speed: a fractional remainder carries over.

#include "linkbridge/sim/motion_ramp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class MotionModel {
public:
    enum class Phase {
        Stopped,
        Accelerating,  // start ramp, or a ramped speed change upwards
        High,          // constant at a speed other than FL
        Decelerating,  // ramp-down of a move, a decelerating stop or speed change
        Low,           // constant at FL
        LowAfterDecel, // at FL after the ramp-down, finishing a counted move
    };

    struct Profile {
        double fl = 0;           // start speed, units
        double fh = 0;           // target speed, units
        int upRate = 0, downRate = 0; // RUR, RDR
        int upS = 0, downS = 0;       // RUS, RDS
        bool sCurve = false;
        double pulsesPerUnit = 1;     // pps of one speed unit
    };

    static constexpr int64_t kNoLimit = -1;
    static constexpr int64_t kAutoRampDown = -1;
    static constexpr int64_t kNoRampDown = -2;

    // Starts a move. With `accelerate` it ramps from FL to FH, otherwise it
    // runs at `speed`. `pulseLimit` ends a counted move (kNoLimit: runs
    // until stopped). `rampDownPulses` is the remaining-pulse count at which
    // the ramp-down starts (kAutoRampDown: as many as the acceleration took;
    // kNoRampDown: stops at full speed).
    void start(const Profile &profile, bool accelerate, double speed, int64_t pulseLimit,
               int64_t rampDownPulses);

    struct Step {
        double seconds = 0;
        int64_t pulses = 0;
        bool finished = false;     // a counted move emitted its last pulse
        bool stopped = false;      // a decelerating stop reached FL
        bool rampDownBegan = false;
    };
    // Advances by at most maxSeconds and at most maxPulses pulses.
    Step step(double maxSeconds, int64_t maxPulses);

    void stopNow();
    // Ramps down to FL and stops there (at once when already at FL or below).
    void decelerateAndStop();
    void changeSpeedNow(double speed);
    void changeSpeedRamped(double speed);

    bool moving() const { return phase_ != Phase::Stopped; }
    Phase phase() const { return phase_; }
    double speed() const { return speed_; }
    int64_t pulsesDone() const { return done_; }
    // Pulses left of a counted move; 0 when the move is not counted.
    int64_t remaining() const { return limit_ >= 0 ? limit_ - done_ : 0; }
    bool rampDownPassed() const { return rampDownPassed_; }

private:
    enum class RampKind { Start, RampDown, StopAtEnd, SpeedChange };

    void beginRamp(double to, RampKind kind);
    void beginRampDown();
    void endRamp();
    void holdAt(double speed);

    Profile profile_{};
    Phase phase_ = Phase::Stopped;
    double speed_ = 0;
    std::vector<RampPiece> ramp_;
    size_t piece_ = 0;
    double pieceTime_ = 0;
    RampKind rampKind_ = RampKind::Start;
    double rampTarget_ = 0;

    int64_t done_ = 0;
    double fraction_ = 0;
    int64_t limit_ = kNoLimit;
    bool autoRampDown_ = false;
    int64_t rampDownAt_ = -1; // pulses done at which the ramp-down starts; -1 none
    bool rampDownPassed_ = false;
};

} // namespace sim
