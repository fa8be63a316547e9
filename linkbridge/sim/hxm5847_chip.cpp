/*
 * Simulates the chip's register bytes and the motion they command, driven only by calls from
 * outside. Every access first runs advance, which moves the axis forward to the clock's present
 * time. Written bytes go through storeByte, either into bytes_ or into side state (events_,
 * ports_, counter_, leftOver_, speedAtRest_); a write that covers RCOM then runs execute. A read
 * copies that side state back into bytes_ through refreshReadBack. A start builds a MoveSetup from
 * the registers in requestStart; beginMove runs it; advance, reactToSensors and setInput end it
 * through completeMove, which sets the RIST bits.
 */
#include "linkbridge/sim/hxm5847_chip.h"

#include "common/register_map.h"
#include "linkbridge/sim/hxm5847_sensor_layout.h"
#include "linkbridge/sim/hxm5847_status_codes.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace sim {

namespace {
// Register bytes 0x04..0x37 exist; bytes up to RCOM at 0x25 are stored as written, and the
// addresses below mark the registers kept as side state.
constexpr int kFirst = 0x04;
constexpr int kEnd = 0x38; // one past the last register byte
constexpr int kRcomAddress = 0x25;
constexpr int kRistAddress = 0x2A;
constexpr int kRiopAddress = 0x2C;
constexpr int kRcunAddress = 0x2E;
constexpr int kRdwcAddress = 0x32;
constexpr int kRsdpAddress = 0x36;

// Bit fields the chip acts on.
namespace renv1 {
constexpr uint32_t ELM = 1u << 3, SDM = 1u << 4, STAM = 1u << 13, PHMK = 1u << 26;
}
namespace renv2 {
constexpr uint32_t ORCR = 1u << 1, MSKI = 1u << 16, EEND = 1u << 17, ECMD = 1u << 18,
                   ESTA = 1u << 19, ESDW = 1u << 20;
}
namespace rmd {
constexpr uint32_t MDIR = 1u << 4, MSMD = 1u << 5, MSDE = 1u << 6, MSDP = 1u << 7, MINP = 1u << 9,
                   MSY = 1u << 12;
}
namespace rist {
// Bit positions inside RIST, used with raise and when SINT is worked out.
constexpr int IMEL = 0, IPEL = 1, ISSD = 3, IEND = 7, ICMD = 8, ISTA = 9, ISDW = 10;
}
namespace mode {
// Operation modes, taken from the low four bits of RMD.
constexpr int Continuous = 0, OriginReturn = 1, LeaveOrigin = 3, LeaveLimit = 4, Positioning = 5,
              Timer = 6;
}

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The final return is reached only for a value outside the enum.
StatusCode codeOf(MotionModel::Phase phase)
{
    switch (phase) {
    case MotionModel::Phase::Stopped: return StatusCode::Stopped;
    case MotionModel::Phase::Accelerating: return StatusCode::Accelerating;
    case MotionModel::Phase::High: return StatusCode::ConstantHigh;
    case MotionModel::Phase::Decelerating: return StatusCode::Decelerating;
    case MotionModel::Phase::Low: return StatusCode::ConstantLow;
    case MotionModel::Phase::LowAfterDecel: return StatusCode::LowAfterRampDown;
    }
    return StatusCode::Stopped;
}
} // namespace

// An empty Clock falls back to the steady clock. lastNs_ is taken here, so the first advance
// measures from construction.
Hxm5847Chip::Hxm5847Chip(Clock clock) : clock_(clock ? std::move(clock) : Clock(steadyNanoseconds))
{
    lastNs_ = clock_();
    endLimit_ = endLimitFromEnvironment();
}

// "120000" gives 120000. "12abc" gives the default because parsing stops before the end. An
// overflow gives the default through errno, and so does a value outside the min..max range.
int64_t Hxm5847Chip::endLimitFromEnvironment()
{
    const char *value = std::getenv("LINKBRIDGE_SIM_END_LIMIT");
    if (!value || !*value)
        return sensor_layout::kDefaultEndLimit;
    char *end = nullptr;
    errno = 0;
    const long long n = std::strtoll(value, &end, 10);
    if (errno != 0 || *end != '\0' || n < sensor_layout::kMinEndLimit || n > sensor_layout::kMaxEndLimit)
        return sensor_layout::kDefaultEndLimit;
    return n;
}

// advance runs first, so the motion up to now is judged against the old limit zones before they
// move.
bool Hxm5847Chip::setEndLimit(int64_t pulses)
{
    if (pulses < sensor_layout::kMinEndLimit || pulses > sensor_layout::kMaxEndLimit)
        return false;
    advance();
    endLimit_ = pulses;
    return true;
}

// Joins the register's bytes with the first address as the most significant byte; for example,
// bytes 0x12 and 0x34 give 0x1234. The index must be one that registerInfo knows, because its
// result is used without a check.
uint32_t Hxm5847Chip::reg(int index) const
{
    const regmap::RegisterInfo *info = regmap::registerInfo(index);
    uint32_t value = 0;
    for (int a = info->firstAddress; a <= info->lastAddress; ++a)
        value = (value << 8) | bytes_[a];
    return value;
}

// Fills bytes from the last address backwards, low byte first. Bits above the register's width are
// dropped.
void Hxm5847Chip::setReg(int index, uint32_t value)
{
    const regmap::RegisterInfo *info = regmap::registerInfo(index);
    for (int a = info->lastAddress; a >= info->firstAddress; --a) {
        bytes_[a] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// The command runs only after every byte of the frame is stored, so operands written in the same
// frame as RCOM are already in place. Bytes outside the range are skipped, but later bytes in the
// frame are still stored.
void Hxm5847Chip::writeBytes(uint8_t address, const uint8_t *data, int count)
{
    advance();
    bool command = false;
    for (int i = 0; i < count; ++i) {
        const int a = address + i;
        if (a >= kFirst && a < kEnd) {
            storeByte(a, data[i]);
            command = command || a == kRcomAddress;
        }
    }
    if (command)
        execute(bytes_[kRcomAddress]);
}

void Hxm5847Chip::storeByte(int a, uint8_t value)
{
    if (a <= kRcomAddress) {
        bytes_[a] = value;
    } else if (a == kRistAddress || a == kRistAddress + 1) {
        // RIST's high byte sits at 0x2A. Writing 0x80 to 0x2B clears bit 7 (IEND), and 0 bits
        // leave their events set.
        const int shift = a == kRistAddress ? 8 : 0;
        events_ &= static_cast<uint16_t>(~(value << shift));
    } else if (a == kRiopAddress || a == kRiopAddress + 1) {
        const int shift = a == kRiopAddress ? 8 : 0;
        ports_ = static_cast<uint16_t>((ports_ & ~(0xFF << shift)) | (value << shift));
    } else if (a >= kRcunAddress && a < kRcunAddress + 4) {
        // 0x2E holds the top byte (shift 24) and 0x31 the bottom byte (shift 0); only the written
        // byte changes.
        const int shift = 8 * (kRcunAddress + 3 - a);
        counter_ = (counter_ & ~(0xFFu << shift)) | (uint32_t(value) << shift);
    } else if (a >= kRdwcAddress && a < kRdwcAddress + 4) {
        // Kept until the chip counts again (a move, or the CNT commands
        // resuming from it).
        const int shift = 8 * (kRdwcAddress + 3 - a);
        const uint32_t v = (static_cast<uint32_t>(leftOver_) & ~(0xFFu << shift)) | (uint32_t(value) << shift);
        // The 32-bit pattern is read as signed, so a preset with the top bit set becomes negative.
        // requestStart then ignores it for the CNT commands, since it resumes only from a positive
        // count.
        leftOver_ = static_cast<int32_t>(v);
    } else if (a == kRsdpAddress || a == kRsdpAddress + 1) {
        // Kept until the next move replaces it with the speed.
        const int shift = a == kRsdpAddress ? 8 : 0;
        speedAtRest_ = static_cast<uint16_t>((speedAtRest_ & ~(0xFF << shift)) | (value << shift));
    }
    // RSTS is read-only.
}

// refreshReadBack runs after advance, so the status, counter and speed match this instant rather
// than the last access.
void Hxm5847Chip::readBytes(uint8_t address, uint8_t *out, int count)
{
    advance();
    refreshReadBack();
    for (int i = 0; i < count; ++i) {
        const int a = address + i;
        out[i] = (a >= kFirst && a < kEnd) ? bytes_[a] : 0x00;
    }
}

void Hxm5847Chip::setInput(Input line, bool level)
{
    advance();
    // Only a change of the effective level reacts. Forcing a line to the level its zone already
    // gives does nothing.
    const bool before = sensorOn(line);
    inputs_[static_cast<int>(line)] = level;
    const bool after = sensorOn(line);
    if (before == after)
        return;
    switch (line) {
    case Input::STA:
        if (waitingSta_ && after) {
            raise(rist::ISTA);
            beginMove();
        }
        break;
    case Input::INP:
        if (waitingInp_ && after)
            completeMove(Ending::Normal);
        break;
    case Input::SD:
        // SD acts only during a move whose RMD has MSDE set. SDM picks stopping with a ramp, whose
        // end advance reports as an SD stop; otherwise the move ramps down to FL and keeps going.
        if (after && motion_.moving() && (reg(regmap::RMD) & rmd::MSDE)) {
            raise(rist::ISSD);
            if (reg(regmap::RENV1) & renv1::SDM) {
                pendingStopEnding_ = Ending::SdStop;
                motion_.decelerateAndStop();
            } else {
                motion_.changeSpeedRamped(move_.profile.fl);
            }
        }
        break;
    default:
        reactToSensors();
        break;
    }
}

bool Hxm5847Chip::input(Input line) const
{
    return inputs_[static_cast<int>(line)];
}

// A forced ON always wins, but forcing OFF cannot hide a zone the axis is inside.
bool Hxm5847Chip::sensorOn(Input line) const
{
    if (input(line))
        return true;
    switch (line) {
    case Input::ORG: return sensor_layout::kOrg.contains(axis_);
    case Input::PEL: return sensor_layout::pelZone(endLimit_).contains(axis_);
    case Input::MEL: return sensor_layout::melZone(endLimit_).contains(axis_);
    default: return false;
    }
}

bool Hxm5847Chip::busy() const
{
    return motion_.moving() || waitingSta_ || waitingInp_;
}

void Hxm5847Chip::advance()
{
    const int64_t now = clock_();
    const int64_t elapsed = now - lastNs_;
    lastNs_ = now;
    if (!motion_.moving() || elapsed <= 0)
        return; // an idle chip costs nothing

    // The loop works through the elapsed seconds, and each step reports how much of them it used.
    double left = static_cast<double>(elapsed) * 1e-9;
    // Every pass ends at an event, so the number of passes is bounded by the
    // events in the elapsed time; the guard only protects against a fault.
    for (int guard = 0; guard < 10000000 && motion_.moving(); ++guard) {
        // In pulse-output modes the step is capped at the pulses left before the next sensor edge.
        // The axis then stops exactly on a crossing, and reactToSensors sees it before any more
        // pulses go out. Timer mode has no cap, because the axis does not move.
        int64_t budget = 0; // no budget
        if (move_.outputsPulses) {
            const int64_t edge = sensor_layout::pulsesToNextEdge(axis_, move_.dir, endLimit_);
            if (edge != std::numeric_limits<int64_t>::max())
                budget = edge;
        }
        const MotionModel::Step s = motion_.step(left > 0 ? left : 0, budget);
        left -= s.seconds;
        if (s.pulses > 0 && move_.outputsPulses) {
            axis_ += move_.dir * s.pulses;
            // Multiplying by dir -1 and casting makes the counter count down modulo 2^32, so 0
            // minus one pulse reads 0xFFFFFFFF.
            counter_ += static_cast<uint32_t>(move_.dir * s.pulses);
        }
        if (s.rampDownBegan)
            raise(rist::ISDW);
        if (s.finished)
            completeMove(Ending::Normal);
        else if (s.stopped)
            completeMove(pendingStopEnding_);
        else if (s.pulses > 0)
            reactToSensors();
        // A step that used no time and changed nothing cannot make progress, so the loop stops
        // there.
        if (s.seconds <= 0 && s.pulses == 0 && !s.finished && !s.stopped && !s.rampDownBegan)
            break;
    }
}

double Hxm5847Chip::speedOf(SpeedSource source) const
{
    switch (source) {
    // Register values are returned in raw speed-register units.
    case SpeedSource::FL: return reg(regmap::RFL);
    case SpeedSource::FH1: return reg(regmap::RFH1);
    case SpeedSource::FH2: return reg(regmap::RFH2);
    case SpeedSource::None: break;
    }
    return 0;
}

void Hxm5847Chip::execute(uint8_t code)
{
    const CommandRow *row = findCommand(code);
    // Codes missing from the command table are ignored.
    if (!row)
        return;
    switch (row->effect) {
    case CommandEffect::Start:
        requestStart(*row);
        break;
    case CommandEffect::SpeedNow:
        motion_.changeSpeedNow(speedOf(row->speed));
        break;
    case CommandEffect::SpeedRamped:
        motion_.changeSpeedRamped(speedOf(row->speed));
        break;
    // An emergency stop and a plain stop act the same here: the move halts at once, and even a
    // pending STA or INP wait ends with ICMD.
    case CommandEffect::EmergencyStop:
    case CommandEffect::Stop:
        if (busy()) {
            motion_.stopNow();
            completeMove(Ending::Command);
        }
        break;
    case CommandEffect::DecelStop:
        if (motion_.moving()) {
            pendingStopEnding_ = Ending::Command;
            raise(rist::ISDW);
            // If the ramp stops the motion at once, the move ends here. Otherwise advance ends it
            // later through s.stopped, using pendingStopEnding_.
            motion_.decelerateAndStop();
            if (!motion_.moving())
                completeMove(Ending::Command);
        } else if (waitingSta_ || waitingInp_) {
            completeMove(Ending::Command);
        }
        break;
    case CommandEffect::CounterReset:
        counter_ = 0;
        break;
    case CommandEffect::EventReset:
        events_ = 0;
        break;
    case CommandEffect::ResetEnable:
        resetArmed_ = true;
        break;
    case CommandEffect::Reset:
        // Reset works only after ResetEnable. reset does not clear resetArmed_, so further Reset
        // commands keep working until ResetDisable.
        if (resetArmed_)
            reset();
        break;
    case CommandEffect::ResetDisable:
        resetArmed_ = false;
        break;
    case CommandEffect::ErcOn:
        erc_ = true;
        break;
    case CommandEffect::ErcOff:
        erc_ = false;
        break;
    case CommandEffect::StaOutput:
        if (waitingSta_) {
            raise(rist::ISTA);
            beginMove();
        }
        break;
    }
}

void Hxm5847Chip::requestStart(const CommandRow &row)
{
    if (busy())
        return; // a start while moving is ignored
    const uint32_t mdReg = reg(regmap::RMD);
    MoveSetup setup;
    setup.profile.fl = reg(regmap::RFL);
    setup.profile.fh = speedOf(row.speed);
    setup.profile.upRate = static_cast<int>(reg(regmap::RUR));
    setup.profile.downRate = static_cast<int>(reg(regmap::RDR));
    setup.profile.upS = static_cast<int>(reg(regmap::RUS));
    setup.profile.downS = static_cast<int>(reg(regmap::RDS));
    setup.profile.sCurve = (mdReg & rmd::MSMD) != 0;
    // The divisor uses RMG's low 12 bits plus one, times 8192. RMG 0 gives kModuleClockHz / 8192;
    // RMG 1 halves that.
    setup.profile.pulsesPerUnit = kModuleClockHz / ((double(reg(regmap::RMG) & 0x0FFF) + 1) * 8192);
    setup.accelerate = row.accelerate;
    setup.speed = speedOf(row.speed);
    setup.mode = static_cast<int>(mdReg & 0x0F);
    setup.dir = (mdReg & rmd::MDIR) ? -1 : 1;
    setup.outputsPulses = setup.mode != mode::Timer;
    // Modes without a sensor to end them count pulses: positioning, timer,
    // and the modes the simulation does not model (2, 7..15) run as positioning.
    const bool runsToSensor = setup.mode == mode::Continuous || setup.mode == mode::OriginReturn ||
                              setup.mode == mode::LeaveOrigin || setup.mode == mode::LeaveLimit;
    if (!runsToSensor) {
        // Only the low 28 bits of RMV count.
        setup.pulseLimit = reg(regmap::RMV) & 0x0FFFFFFF;
        // The CNT commands resume from what RDWC held after a stop, in place of RMV.
        if (row.continueCount && leftOver_ > 0)
            setup.pulseLimit = leftOver_;
        setup.waitForInp = (mdReg & rmd::MINP) != 0;
        if (row.accelerate)
            setup.rampDown = (mdReg & rmd::MSDP) ? int64_t(reg(regmap::RDP)) : MotionModel::kAutoRampDown;
    }
    move_ = setup;
    // RDWC shows the whole count until pulses are output; moves that run to a sensor show 0.
    leftOver_ = setup.pulseLimit > 0 ? setup.pulseLimit : 0;
    if (!(mdReg & rmd::MSY)) {
        beginMove();
        return;
    }
    waitingSta_ = true;
    // With STAM clear, STA acts by level, so an STA already ON starts the move at once. With STAM
    // set, only a later change of STA starts it.
    const bool levelTrigger = (reg(regmap::RENV1) & renv1::STAM) == 0;
    if (levelTrigger && input(Input::STA)) {
        raise(rist::ISTA);
        beginMove();
    }
}

void Hxm5847Chip::beginMove()
{
    // A speed written to RSDP while at rest stops reading back once a move begins.
    speedAtRest_ = 0;
    waitingSta_ = false;
    limitStopping_ = false;
    pendingStopEnding_ = Ending::Command;
    const bool org = sensorOn(Input::ORG);
    const bool pel = sensorOn(Input::PEL), mel = sensorOn(Input::MEL);
    // Moves whose end condition already holds end at once.
    if ((move_.mode == mode::OriginReturn && org) || (move_.mode == mode::LeaveOrigin && !org) ||
        (move_.mode == mode::LeaveLimit && !pel && !mel) || move_.pulseLimit == 0) {
        completeMove(Ending::Normal);
        return;
    }
    // A move toward a limit that is already ON ends with that limit's event and no pulses.
    // LeaveLimit is exempt, since it starts on a limit, and so is timer mode, which moves nothing.
    if (move_.outputsPulses && move_.mode != mode::LeaveLimit) {
        if (move_.dir > 0 && pel) {
            completeMove(Ending::PlusLimit);
            return;
        }
        if (move_.dir < 0 && mel) {
            completeMove(Ending::MinusLimit);
            return;
        }
    }
    inMotion_ = true;
    motion_.start(move_.profile, move_.accelerate, move_.speed, move_.pulseLimit, move_.rampDown);
    // With a short count the ramp-down point can fall inside the start, and ISDW is raised right
    // away.
    if (motion_.rampDownPassed())
        raise(rist::ISDW); // the ramp-down point lay beyond the count
}

void Hxm5847Chip::completeMove(Ending ending)
{
    const bool counted = move_.pulseLimit >= 0;
    // A normal end of a counted move with MINP set waits while INP is OFF. The later call from
    // setInput comes with waitingInp_ already set, so it passes through and raises IEND.
    if (ending == Ending::Normal && counted && move_.waitForInp && !waitingInp_ &&
        !sensorOn(Input::INP)) {
        motion_.stopNow();
        waitingInp_ = true;
        inMotion_ = false;
        leftOver_ = 0;
        return;
    }
    // RDWC after the move: nothing after a normal end; what was left after a
    // stop; the whole count when the move never began.
    if (ending == Ending::Normal)
        leftOver_ = 0;
    else if (inMotion_)
        leftOver_ = motion_.remaining();
    inMotion_ = false;
    motion_.stopNow();
    waitingSta_ = false;
    waitingInp_ = false;
    switch (ending) {
    case Ending::Normal:
        raise(rist::IEND);
        // With ORCR set, an origin return that finishes normally zeroes the position counter.
        if (move_.mode == mode::OriginReturn && (reg(regmap::RENV2) & renv2::ORCR))
            counter_ = 0;
        break;
    case Ending::Command: raise(rist::ICMD); break;
    case Ending::PlusLimit: raise(rist::IPEL); break;
    case Ending::MinusLimit: raise(rist::IMEL); break;
    case Ending::SdStop: break; // ISSD was raised when SD turned ON
    }
}

void Hxm5847Chip::reactToSensors()
{
    if (!motion_.moving() || !move_.outputsPulses)
        return;
    const bool org = sensorOn(Input::ORG);
    const bool pel = sensorOn(Input::PEL), mel = sensorOn(Input::MEL);
    // The end condition of each sensor-driven mode is checked before the limits, so reaching the
    // origin wins over a limit that turns ON at the same step.
    switch (move_.mode) {
    case mode::OriginReturn:
        if (org) {
            motion_.stopNow();
            completeMove(Ending::Normal);
            return;
        }
        break;
    case mode::LeaveOrigin:
        if (!org) {
            motion_.stopNow();
            completeMove(Ending::Normal);
            return;
        }
        break;
    case mode::LeaveLimit:
        if (!pel && !mel) {
            motion_.stopNow();
            completeMove(Ending::Normal);
        }
        // LeaveLimit returns without the limit check below; the limit it is leaving must not stop
        // it.
        return; // the limit being left does not stop the move
    default:
        break;
    }
    const bool atLimit = move_.dir > 0 ? pel : mel;
    // limitStopping_ stops a limit already being ramped down to from starting the stop again on
    // every later step.
    if (!atLimit || limitStopping_)
        return;
    const Ending ending = move_.dir > 0 ? Ending::PlusLimit : Ending::MinusLimit;
    // With ELM set the move ramps down into the limit zone; otherwise it halts at once.
    if (reg(regmap::RENV1) & renv1::ELM) {
        limitStopping_ = true;
        pendingStopEnding_ = ending;
        motion_.decelerateAndStop();
        if (!motion_.moving())
            completeMove(ending);
    } else {
        motion_.stopNow();
        completeMove(ending);
    }
}

void Hxm5847Chip::raise(int ristBit)
{
    events_ |= static_cast<uint16_t>(1u << ristBit);
}

uint32_t Hxm5847Chip::statusWord() const
{
    static constexpr uint32_t kExcitation[4] = {0x3, 0x6, 0xC, 0x9};
    uint32_t s = 0;
    const uint32_t env1 = reg(regmap::RENV1);
    // This keeps negative positions in the range 0..3: axis -1 gives ((-1 % 4) + 4) % 4 = 3, which
    // is phases 0x9. SPHZ follows the step even while PHMK masks the phase bits.
    const int step = static_cast<int>(((axis_ % 4) + 4) % 4);
    if (!(env1 & renv1::PHMK))
        s |= kExcitation[step];
    if (step == 0)
        s |= 1u << 4; // SPHZ
    if (motion_.phase() == MotionModel::Phase::High)
        s |= 1u << 6; // SPFH
    if (sensorOn(Input::MEL)) s |= 1u << 17;
    if (sensorOn(Input::PEL)) s |= 1u << 18;
    if (sensorOn(Input::SD)) s |= 1u << 19;
    if (sensorOn(Input::ORG)) s |= 1u << 21;
    if (sensorOn(Input::INP)) s |= 1u << 22;
    if (erc_) s |= 1u << 23;

    StatusCode code = codeOf(motion_.phase());
    // A STA or INP wait replaces the motion phase as the status code.
    if (waitingSta_)
        code = StatusCode::WaitingForSta;
    else if (waitingInp_)
        code = StatusCode::WaitingForInp;
    s |= uint32_t(code) << 24;
    if (motion_.rampDownPassed())
        s |= 1u << 28; // SSDP
    if (sensorOn(Input::STA)) s |= 1u << 29;

    const uint32_t env2 = reg(regmap::RENV2);
    // The limit bits, bit 2 and ISSD can always drive SINT; the others need their enable bit in
    // RENV2, and MSKI masks them all.
    uint16_t enabled = (1u << rist::IMEL) | (1u << rist::IPEL) | (1u << 2) | (1u << rist::ISSD);
    if (env2 & renv2::EEND) enabled |= 1u << rist::IEND;
    if (env2 & renv2::ECMD) enabled |= 1u << rist::ICMD;
    if (env2 & renv2::ESTA) enabled |= 1u << rist::ISTA;
    if (env2 & renv2::ESDW) enabled |= 1u << rist::ISDW;
    if (!(env2 & renv2::MSKI) && (events_ & enabled))
        s |= 1u << 31; // SINT
    return s;
}

void Hxm5847Chip::refreshReadBack()
{
    setReg(regmap::RSTS, statusWord());
    setReg(regmap::RIST, events_);
    // Input ports read 0; outputs read back what was written.
    const uint16_t directions = ports_ & 0x0F00;
    setReg(regmap::RIOP, directions | (ports_ & (directions >> 8)));
    setReg(regmap::RCUN, counter_);
    // While moving, RDWC comes live from the motion model; at rest it shows leftOver_, which may
    // hold a written preset.
    setReg(regmap::RDWC, static_cast<uint32_t>(motion_.moving() ? motion_.remaining() : leftOver_));
    // The speed is rounded, then capped at 65535 to fit RSDP's 16 bits.
    const double speed = motion_.moving() ? std::lround(motion_.speed()) : speedAtRest_;
    setReg(regmap::RSDP, static_cast<uint32_t>(std::min(speed, 65535.0)));
}

// The register bytes and side state go back to zero. The axis position, the end limit, the forced
// inputs and the reset arming stay as they were.
void Hxm5847Chip::reset()
{
    motion_.stopNow();
    inMotion_ = false;
    bytes_.fill(0);
    waitingSta_ = waitingInp_ = false;
    counter_ = 0;
    leftOver_ = 0;
    speedAtRest_ = 0;
    events_ = 0;
    ports_ = 0;
    erc_ = false;
    move_ = MoveSetup{};
}

} // namespace sim
