/*
 * Executes assembled sequencer bytes one instruction at a time against the link service's register
 * values. In real mode it also posts pattern starts, excitation writes and interrupt
 * acknowledgements to that service. dispatch is the entry point for Step and for each run-timer
 * tick: before the first start it only resets; in real mode it holds the counter on a pattern
 * while the RSTS SCM bits show the chip busy; otherwise it calls executeOne. Every wait (for a
 * service request, a timed wait or the chip) spins on the given clock and pumps events so the
 * service can serve it, and a guard stops nested pumping. go, step, stop and abort set the busy,
 * designer and run-timer flags and report each change by signal.
 */
#include "program/simulator.h"

#include "common/register_map.h"

#include <QScopedValueRollback>

#include <cmath>

#include <stdexcept>

namespace seqprog {

namespace {

constexpr uint32_t kScmMask = 0x0F000000u; // RSTS bits 24..27: the chip is operating
constexpr int kScmShift = 24;
constexpr uint32_t kInterruptBit = 0x80000000u; // RSTS bit 31
constexpr uint8_t kHaltByte = 0xFF;
// A pattern instruction is a byte from 0x00 to 0x1F or from its second range 0x20 to 0x3F, which
// dispatch folds onto the first by subtracting 0x20; for example, 0x25 starts pattern 5.
constexpr uint8_t kSecondPatternRange = 0x20;
constexpr uint8_t kLastPatternStart = 0x3F;
constexpr uint8_t kLastPattern = 0x1F;
// Blink timing of the chip-wait notice, used by chipWaitNoticePhase.
constexpr int kNoticeFirstShownMs = 800;
constexpr int kNoticeBlankMs = 300;
constexpr int kNoticeShownMs = 500;

// The excitation bits come from the integer part of RIOP; a NaN or infinite value gives 0 instead
// of being cast.
int64_t riopBits(double riop) { return std::isfinite(riop) ? static_cast<int64_t>(std::trunc(riop)) : 0; }

// Milliseconds since `start`; a counter that went backwards starts over.
int64_t elapsedSince(int64_t &start, int64_t now)
{
    // For example, start 500 and now 200 set start to 200 and return 0.
    if (now < start)
        start = now;
    return now - start;
}

} // namespace

int chipWaitNoticePhase(int64_t elapsedMs)
{
    if (elapsedMs < kNoticeFirstShownMs)
        return 1;
    // After the first 800 ms the cycle is 800 ms long: 1000 ms elapsed is 200 ms into the cycle
    // and gives blank (2), while 1200 ms is 400 ms in and gives shown (1).
    const int64_t inCycle = (elapsedMs - kNoticeFirstShownMs) % (kNoticeBlankMs + kNoticeShownMs);
    return inCycle < kNoticeBlankMs ? 2 : 1;
}

Simulator::Simulator(LinkService &link, SimulatorNeeds needs, QObject *parent)
    : QObject(parent), link_(link), needs_(std::move(needs)), breaks_(std::size_t(kMaxSourceLines), false)
{
    // The needs are called later without any check, so an empty one is refused here.
    if (!needs_.pumpEvents || !needs_.clockMs || !needs_.askYesNo || !needs_.interruptChecked)
        throw std::invalid_argument("Simulator: every need must be given");
}

void Simulator::setProgram(const ProgramImage &image, const AddressLineMap &lines)
{
    image_ = image;
    lines_ = lines;
    // The executed count starts over for the new program.
    executed_ = 0;
    clearBreakpoints();
}

int Simulator::lineOf(int address) const
{
    // Addresses below zero or at or past the program length have no line.
    if (address < 0 || address >= image_.length)
        return -1;
    return lines_[std::size_t(address)].line;
}

bool Simulator::lineHasCode(int line) const
{
    if (line < 0)
        return false;
    // A linear scan over the program; only addresses below its length count.
    for (int a = 0; a < image_.length; ++a)
        if (lines_[std::size_t(a)].line == line)
            return true;
    return false;
}

void Simulator::clearBreakpoints() { breaks_.assign(breaks_.size(), false); }

bool Simulator::breakpoint(int line) const
{
    return line >= 0 && std::size_t(line) < breaks_.size() && breaks_[std::size_t(line)];
}

void Simulator::setBreakpoint(int line, bool on)
{
    if (line >= 0 && std::size_t(line) < breaks_.size())
        breaks_[std::size_t(line)] = on;
}

void Simulator::setAssembled(bool on)
{
    // Emits only when the state really changes.
    if (assembled_ == on)
        return;
    assembled_ = on;
    emit controlsChanged();
}

void Simulator::setMode(SimulationMode mode)
{
    s_.mode = mode;
    emit controlsChanged();
}

void Simulator::prepareAssembly()
{
    s_.stopRequest = false;
    clearPumpGuard();
}

void Simulator::afterAssembly()
{
    s_.PatternWait = 0;
    s_.started = false;
    const int previous = s_.currentLine;
    s_.currentLine = -1;
    // Signals only when a line was current, so the window can recolour it.
    if (previous != -1)
        emit currentLineChanged(previous, -1);
}

uint8_t Simulator::byteAt(int address) const
{
    // Address == length is still read from the image; anything below zero or beyond the length
    // reads as kEndMarker.
    if (address < 0 || address > image_.length)
        return kEndMarker;
    return image_.bytes[std::size_t(address)];
}

int Simulator::scm() const
{
    const auto rsts = static_cast<uint32_t>(link_.registerValue(regmap::RSTS));
    // The code treats SCM 0 as the chip idle and any other value as busy; for example, RSTS
    // 0x0F000000 gives 15.
    return int((rsts & kScmMask) >> kScmShift);
}

void Simulator::setScm(int code)
{
    const auto rsts = static_cast<uint32_t>(link_.registerValue(regmap::RSTS));
    // Only bits 24..27 are replaced; the other RSTS bits are kept as read.
    link_.setImageValue(regmap::RSTS, static_cast<int32_t>((rsts & ~kScmMask) | (uint32_t(code & 0xF) << kScmShift)));
}

// Jump targets are signed bytes: only 0..127 lie in the program. A target
// outside the program ends it as if it had run past its last instruction,
// rather than executing the zero bytes that follow the end marker.
void Simulator::jumpTo(uint8_t target)
{
    // Byte 0x85 reads as -123 and moves the counter to the program length; byte 0x10 jumps to 16.
    const int t = static_cast<int8_t>(target);
    s_.pc = int16_t((t < 0 || t > image_.length) ? image_.length : t);
}

bool Simulator::restingOnHalt() const
{
    // All five conditions must hold: the simulator is outside executeOne, the program is started,
    // the counter is on the halt byte, the chip is idle and no pattern is awaiting completion.
    return !executing_ && s_.started && byteAt(s_.pc) == kHaltByte && scm() == 0 && s_.PatternWait != -2;
}

void Simulator::clearPumpGuard()
{
    pumping_ = false;
    pumpSkips_ = 0;
}

void Simulator::pump()
{
    if (pumping_) {
        // A wait that started inside a pump must not pump again; after many
        // such requests the guard is released so that nothing stays stuck.
        if (++pumpSkips_ >= kPumpSkipsBeforeRelease)
            clearPumpGuard();
        return;
    }
    // The flag is set around the pump so that a wait reached from inside an event handler does not
    // pump again recursively.
    pumping_ = true;
    needs_.pumpEvents();
    pumping_ = false;
}

void Simulator::showLine(int line)
{
    const int previous = s_.currentLine;
    s_.currentLine = line;
    emit currentLineChanged(previous, line);
}

void Simulator::reset()
{
    s_.pc = 0;
    s_.reg.fill(0); // the viewer keeps its labels until a register changes
    showLine(lineOf(0));
}

void Simulator::dispatch()
{
    // The first dispatch after assembly only resets; step sets started afterwards, so the next
    // dispatch executes.
    if (!s_.started) {
        reset();
        return;
    }
    if (s_.mode == SimulationMode::Real) {
        // While the chip reports busy, the pattern stays pending and the counter does not move.
        if (scm() != 0) {
            s_.PatternWait = -2;
        } else {
            // The chip went idle after a posted pattern, so the pattern instruction counts as
            // executed here rather than in executeOne.
            if (s_.PatternWait == -2) {
                s_.PatternWait = -1;
                ++s_.pc; // past the completed pattern instruction
                ++executed_;
                // The pattern instruction is done as if executeOne had passed
                // it: a breakpoint on the next line stops the run before that
                // line executes.
                const int line = lineOf(s_.pc);
                if (breakpoint(line)) {
                    stop();
                    showLine(line);
                    emit stoppedAtBreakpoint(line);
                    return;
                }
                // The line that executes next is current: the next pattern
                // it starts, or the halt the run rests on.
                if (line >= 0 && line != s_.currentLine)
                    showLine(line);
            }
            uint8_t b = byteAt(s_.pc);
            if (b == kHaltByte)
                return; // the program stays at the halt until it is stopped
            if (b >= kSecondPatternRange && b <= kLastPatternStart)
                b -= kSecondPatternRange;
            // Nothing is posted while Step and Go are enabled (assembled and not busy); a run or a
            // started step sets busy before it gets here.
            if (stepGoEnabled())
                return;
            if (b <= kLastPattern) {
                // Posting sets PatternWait to -2 and marks SCM busy at once, so the next tick
                // holds the counter until a poll shows the chip idle.
                link_.runPattern(b);
                s_.PatternWait = -2;
                setScm(0xF); // busy until the next register poll says otherwise
                emit patternPosted(b, lineOf(s_.pc));
            } else {
                s_.PatternWait = 0;
            }
        }
    } else {
        s_.PatternWait = 0;
    }
    // Virtual mode always executes; real mode executes only when no pattern is pending.
    if (s_.PatternWait == 0)
        executeOne();
}

bool Simulator::waitService(ServiceRequest request)
{
    int64_t start = needs_.clockMs();
    // Gives up after kServiceTimeoutMs and withdraws the request; a clock that goes back restarts
    // the timeout.
    while (link_.isPending(request)) {
        if (elapsedSince(start, needs_.clockMs()) >= kServiceTimeoutMs) {
            link_.withdrawRequest();
            return false;
        }
        pump();
    }
    return true;
}

void Simulator::timedWait(int ms)
{
    // Only waits longer than kTimedWaitShownAboveMs report their elapsed time.
    const bool shown = ms > kTimedWaitShownAboveMs;
    int64_t start = needs_.clockMs();
    for (;;) {
        const int64_t elapsed = elapsedSince(start, needs_.clockMs());
        // The wait ends at the requested time, at kTimedWaitLimitMs at most, or when a stop is
        // requested.
        if (elapsed >= ms || elapsed >= kTimedWaitLimitMs || s_.stopRequest)
            break;
        if (shown)
            emit waitTimeShown(int(elapsed));
        pump();
    }
    if (shown)
        emit waitTimeShown(-1);
}

StepResult Simulator::executeOne()
{
    // executing_ stays true for the whole instruction and is restored on every return, so
    // restingOnHalt sees no rest while a wait inside the instruction runs.
    const QScopedValueRollback<bool> executing(executing_, true);
    const bool real = s_.mode == SimulationMode::Real;
    const uint8_t b = byteAt(s_.pc);
    // The high nibble selects the instruction and the low nibble r is its operand or register
    // number; the counter is moved past the opcode before the switch.
    const int r = b & 0x0F;
    ++s_.pc;
    bool checkBreak = true;
    bool stopped = false;

    switch (b >> 4) {
    case 0x4: {
        // WAIT takes r milliseconds, or with r = 0 the next byte times ten: 0x40 0x32 waits 500
        // ms. Virtual mode skips the wait but still consumes the byte.
        int ms = r;
        if (r == 0) {
            ms = byteAt(s_.pc) * 10;
            ++s_.pc;
        }
        if (real) {
            // The line comes from the opcode's address, one or two bytes back.
            emit timedWaitBegan(ms, lineOf(s_.pc - (r == 0 ? 2 : 1)));
            timedWait(ms);
            emit timedWaitEnded();
        }
        break;
    }
    case 0x5:
        // r = 3 sets RIOP bit 0 and r = 2 clears it: RIOP 6 with r = 3 writes 7. Virtual mode and
        // other values of r do nothing.
        if (real && (r == 3 || r == 2)) {
            const double previous = link_.riopValue();
            const int64_t v = riopBits(previous);
            link_.writeRiop(double(r == 3 ? (v | 1) : (v & ~int64_t(1))));
            if (!waitService(ServiceRequest::RiopWrite)) {
                // The run timer rests while the message is up. It is started
                // again only when it was running: restarting it after a
                // single step would turn the step into a run.
                const bool running = runTimerActive_;
                if (running)
                    emit runTimerChanged(0);
                emit message(kMsgExcitationTimeout);
                if (running)
                    emit runTimerChanged(s_.runInterval);
                // The earlier RIOP value is restored and the breakpoint check is skipped, so the
                // instruction reports Stopped.
                link_.setRiopValue(previous);
                checkBreak = false;
            }
        }
        break;
    case 0x6:
        // Loads the next byte into REG r.
        s_.reg[std::size_t(r)] = byteAt(s_.pc);
        ++s_.pc;
        emit registerChanged(r);
        break;
    case 0x7:
        // REG r is an unsigned byte, so decrementing 0 gives 255.
        --s_.reg[std::size_t(r)];
        emit registerChanged(r);
        break;
    case 0x8:
        // Jumps while REG r is non-zero; otherwise skips the address byte.
        if (s_.reg[std::size_t(r)] != 0)
            jumpTo(byteAt(s_.pc));
        else
            ++s_.pc;
        break;
    case 0x9:
        // r = 0 always jumps. Any other r jumps on an interrupt: the INT box in virtual mode, RSTS
        // bit 31 in real mode.
        if (r == 0) {
            jumpTo(byteAt(s_.pc));
        } else if (!real) {
            if (needs_.interruptChecked())
                jumpTo(byteAt(s_.pc));
            else
                ++s_.pc;
        } else if ((static_cast<uint32_t>(link_.registerValue(regmap::RSTS)) & kInterruptBit) == 0) {
            ++s_.pc;
        } else {
            // In real mode the interrupt is acknowledged first, and the jump is taken only after
            // the service has served that request.
            link_.clearEvents(); // the acknowledgement clears RIST
            if (!waitService(ServiceRequest::ClearEvents)) {
                // The interrupt was not acknowledged: the program stops on
                // the JPI so that going on repeats it, instead of running
                // its address byte as an instruction.
                emit message(kMsgInterruptTimeout);
                --s_.pc;
                stop();
                return StepResult::Stopped;
            }
            jumpTo(byteAt(s_.pc));
        }
        break;
    case 0xF:
        // 0xFF halts: the counter goes back onto the halt byte and the run stops without the halt
        // being counted.
        if (r == 0xF) {
            emit caretToTextStart();
            --s_.pc;
            stop();
            return StepResult::Halted;
        }
        if (r == 0xE) {
            --s_.pc;
            stop();
            emit message(kMsgEndOfImage);
            return StepResult::EndOfImage;
        }
        break;
    default: // pattern starts (handled by the dispatch) and unused codes
        break;
    }

    // Counts every instruction that gets this far, including pattern bytes and unused codes.
    ++executed_;
    const int line = lineOf(s_.pc);
    // The breakpoint is checked on the line of the next instruction, so the run stops before that
    // line executes; after an excitation time-out the check is skipped and Stopped is returned
    // anyway.
    if (checkBreak && breakpoint(line)) {
        stop();
        stopped = true;
    }
    // On the end marker no line owns the counter: the last code line stays current.
    if (line >= 0)
        showLine(line);
    if (stopped)
        emit stoppedAtBreakpoint(line);
    // Events run once after every instruction, so the service and the window get a turn between
    // instructions.
    pump();
    return stopped || !checkBreak ? StepResult::Stopped : StepResult::Continued;
}

void Simulator::setBusy(bool on)
{
    busy_ = on;
    emit controlsChanged();
}

void Simulator::setDesignerGo(bool on)
{
    designerGo_ = on;
    emit designerGoEnabledChanged(on);
}

void Simulator::startRunTimer()
{
    runTimerActive_ = true;
    // The signal carries the period, s_.runInterval (kRunIntervalMs by default); 0 means stopped.
    emit runTimerChanged(s_.runInterval);
    emit controlsChanged();
}

void Simulator::stopRunTimer()
{
    if (!runTimerActive_)
        return;
    runTimerActive_ = false;
    emit runTimerChanged(0);
    emit controlsChanged();
}

void Simulator::go()
{
    s_.stopRequest = false;
    clearPumpGuard();
    // Go clears SCM so that a chip left marked busy does not hold the first dispatch.
    setScm(0);
    setBusy(true);
    setDesignerGo(false);
    startRunTimer();
}

void Simulator::runTimerTick(bool editorAssembled)
{
    if (!runTimerActive_)
        return;
    // A stop request is honoured on the next tick: the timer stops and the request is cleared
    // instead of dispatching.
    if (s_.stopRequest) {
        stopRunTimer();
        s_.stopRequest = false;
        return;
    }
    if (editorAssembled)
        dispatch();
}

void Simulator::step()
{
    s_.stopRequest = false;
    clearPumpGuard();
    // started is read before dispatch because the first Step only resets and starts; later Steps
    // mark busy and then wait for the chip to finish whatever the step posted.
    const bool started = s_.started;
    if (started) {
        setBusy(true);
        setDesignerGo(false);
    }
    pump();
    dispatch();
    if (started) {
        setDesignerGo(true);
        waitForChip();
    } else {
        s_.started = true;
    }
}

void Simulator::stop()
{
    stopRunTimer();
    setDesignerGo(true);
    emit focusEditor();
    // Sets the request that the run timer and timed waits read; when busy, this call waits here
    // until the chip is idle.
    s_.stopRequest = true;
    if (busy_)
        waitForChip();
}

void Simulator::stopButton()
{
    // While a chip wait runs, the Stop button does nothing; abort shortens that wait instead.
    if (!chipWaitActive_)
        stop();
}

void Simulator::abort()
{
    if (chipWaitActive_) {
        s_.chipWaitCounter = kChipWaitTicksBeforeQuestion - 1; // the question follows within two ticks
        return;
    }
    if (s_.mode == SimulationMode::Real) {
        if (!runTimerActive_ && !designerGo_)
            startRunTimer();
        link_.sendCommand(kChipStopCommand);
        link_.stopProgramTimerLater();
    }
    setDesignerGo(true);
    emit focusEditor();
    stop();
}

void Simulator::waitForChip()
{
    if (chipWaitActive_)
        return; // a wait is already in progress further up
    chipWaitActive_ = true;
    // The counter starts at 1; the loop ends when chipWaitTick or linkLost sets it to 0.
    s_.chipWaitCounter = 1;
    emit controlsChanged();
    int64_t start = needs_.clockMs();
    int64_t lastTick = start;
    int phase = 1;
    emit chipWaitNoticeShown(phase);
    while (s_.chipWaitCounter != 0) {
        pump();
        const int64_t now = needs_.clockMs();
        // A clock that goes back restarts both the blink timing and the tick timing.
        if (now < start) {
            start = now;
            lastTick = now;
        }
        if (const int p = chipWaitNoticePhase(now - start); p != phase) {
            phase = p;
            emit chipWaitNoticeShown(phase);
        }
        // lastTick is read again after the tick so that time spent inside it, such as an open
        // question, is not counted as the next interval.
        if (now - lastTick >= kChipWaitTickMs) {
            chipWaitTick();
            lastTick = needs_.clockMs();
        }
    }
    chipWaitActive_ = false;
    emit chipWaitNoticeShown(0);
    // busy is cleared here, when the wait ends.
    setBusy(false);
}

void Simulator::linkLost()
{
    if (s_.mode != SimulationMode::Real)
        return; // the virtual simulation needs no chip
    // Zeroing the counter lets a waitForChip loop further up the stack exit; when one is running,
    // busy is left for that loop to clear.
    s_.chipWaitCounter = 0; // ends a chip wait in progress further up
    s_.PatternWait = 0;
    s_.stopRequest = false;
    stopRunTimer();
    setDesignerGo(true);
    if (!chipWaitActive_)
        setBusy(false);
}

void Simulator::chipWaitTick()
{
    if (s_.chipWaitCounter == 0)
        return;
    if (scm() == 0) {
        s_.chipWaitCounter = 0;
        return;
    }
    // A chip still busy after 100 ticks (about 10 s) brings the question on the 101st tick; a no
    // resets the count to 1 for another round.
    if (++s_.chipWaitCounter <= kChipWaitTicksBeforeQuestion)
        return;
    if (needs_.askYesNo(kMsgChipBusyQuestion) == 1) {
        link_.sendCommand(kChipStopCommand);
        link_.stopProgramTimerLater();
        emit message(kMsgChipStopped);
        s_.chipWaitCounter = 0;
    } else {
        s_.chipWaitCounter = 1;
    }
}

void Simulator::patternTimerTick()
{
    // Once the chip is idle, the pending pattern instruction is executed and marked completed
    // (-1).
    if (s_.mode == SimulationMode::Real && scm() == 0 && s_.PatternWait == -2) {
        executeOne();
        s_.PatternWait = -1;
    }
}

bool Simulator::changeExcitation(int change)
{
    const double previous = link_.riopValue();
    const int64_t v = riopBits(previous);
    // change > 0 sets bit 0, 0 clears it and a negative change toggles it: RIOP 5 gives 5, 4 or 4
    // respectively.
    const int64_t next = change > 0 ? (v | 1) : change == 0 ? (v & ~int64_t(1)) : (v ^ 1);
    link_.writeRiop(double(next));
    if (waitService(ServiceRequest::RiopWrite))
        return true;
    emit message(kMsgExcitationTimeout);
    link_.setRiopValue(previous);
    return false;
}

void Simulator::resetModule()
{
    link_.resetModule();
    // Zeroing the counter ends any chip wait in progress.
    s_.chipWaitCounter = 0;
}

} // namespace seqprog
