#pragma once
// The sequencer simulator: runs an assembled program one instruction at a
// time, on its own (virtual simulation) or together with the chip (real
// simulation).
//
// It never talks to the device. It posts requests to the link service and
// waits until the service's tick has served them, letting the event queue
// run meanwhile. What it needs from outside (the event pump, the clock, the
// answers) is given to its constructor and what it tells is a signal, so the
// same code runs in the program window, in `seqtool run` and in tests with a
// made-up clock.
// The Go/Step/Stop/Abort rules live here too; the window only maps them onto
// buttons, timers and line colours.

#include "service/link_service.h"
#include "program/assembler.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace seqprog {

enum class SimulationMode { Virtual, Real };

// The language texts the simulator shows or asks.
enum SimulatorMessage : int {
    kMsgExcitationTimeout = 256, // the service did not take an excitation change in 1000 ms
    kMsgEndOfImage = 296,        // the program ran past its last instruction
    kMsgInterruptTimeout = 299,  // the service did not acknowledge the interrupt in 1000 ms
    kMsgChipBusyQuestion = 303,  // the chip stayed busy about 10 s: stop it?
    kMsgChipStopped = 304,       // the stop command was sent
    kMsgChipBusyNotice = 305,    // blinking while waiting for the chip
};

// The chip command the simulator sends to stop the chip.
inline constexpr int kChipStopCommand = 0x30;

inline constexpr int kServiceTimeoutMs = 1000;
inline constexpr int kRunIntervalMs = 100;
inline constexpr int kChipWaitTickMs = 100;
inline constexpr int kChipWaitTicksBeforeQuestion = 100; // about 10 s
inline constexpr int kTimedWaitLimitMs = 5000;
inline constexpr int kTimedWaitShownAboveMs = 300;
inline constexpr int kPumpSkipsBeforeRelease = 2000;

struct SimulatorState {
    int16_t pc = 0;                   // address of the next byte to execute
    std::array<uint8_t, 16> reg{};    // REG0..REG15
    bool started = false;             // false: the next dispatch resets the program
    int PatternWait = 0;              // 0 none, -2 pattern sent and chip busy, -1 completed
    int currentLine = -1;             // source line shown as current, -1 none
    bool stopRequest = false;
    int chipWaitCounter = 0;          // 100 ms ticks the chip has been busy; 0 = not waiting
    SimulationMode mode = SimulationMode::Virtual;
    int runInterval = kRunIntervalMs; // period of the run timer while Go is active
};

// How one instruction ended.
enum class StepResult {
    Continued, // executed; the program goes on
    Halted,    // the halt byte: the counter rests on it
    EndOfImage, // the end marker (message 296): the counter rests on it
    Stopped,   // executed, then a breakpoint or a service time-out stopped it
};

// What the simulator needs from the program around it. Every member must be
// given: the constructor refuses an empty one.
struct SimulatorNeeds {
    // Lets pending events run once (the link service's timer among them).
    std::function<void()> pumpEvents;
    // A millisecond counter; it may wrap or go backwards.
    std::function<int64_t()> clockMs;
    // Asks language text n; 1 = yes.
    std::function<int(int languageText)> askYesNo;
    // The "INT on" box: the interrupt flag of virtual simulation.
    std::function<bool()> interruptChecked;
};

class Simulator : public QObject {
    Q_OBJECT
public:
    Simulator(LinkService &link, SimulatorNeeds needs, QObject *parent = nullptr);

    SimulatorState &state() { return s_; }
    const SimulatorState &state() const { return s_; }

    // The program of a successful assembly; breakpoints are cleared.
    void setProgram(const ProgramImage &image, const AddressLineMap &lines);
    const ProgramImage &image() const { return image_; }
    // Source line of an address, -1 when no line produced it.
    int lineOf(int address) const;
    // Whether some address below the program length maps to the line.
    bool lineHasCode(int line) const;

    // Breakpoints, one per source line.
    void clearBreakpoints();
    bool breakpoint(int line) const;
    void setBreakpoint(int line, bool on);

    // Step and Go may only run the program as it was last assembled: an edit
    // or a failed assembly disables them until the next success.
    void setAssembled(bool on);
    bool assembled() const { return assembled_; }

    // Enable states the window shows.
    bool busy() const { return busy_; } // a run or step in progress: Go/Step/Assemble off, editor read-only
    bool stepGoEnabled() const { return assembled_ && !busy_; }
    bool runTimerActive() const { return runTimerActive_; }
    bool chipWaitActive() const { return chipWaitActive_; }
    bool designerGoEnabled() const { return designerGo_; }

    void setMode(SimulationMode mode);

    // What the assembler's click handler does before and after a run of the
    // assembler: clear the stop request and the pump guard; afterwards the
    // program is not started, no pattern is pending and no line is current.
    void prepareAssembly();
    void afterAssembly();

    // The controls.
    void go();
    void step();
    void stop();      // BT_brk, breakpoints, halt, end of image
    void stopButton(); // BT_brk: Stop unless a chip wait is in progress
    void abort();
    // The module is gone: a run or step on the chip cannot go on. It ends at
    // once, as Stop would, without waiting for a chip that no longer answers;
    // Go sends the interrupted pattern again once the module is back.
    void linkLost();
    void runTimerTick(bool editorAssembled);
    // The service asked for the run timer to stop (after a stop command).
    void stopRunTimer();
    void patternTimerTick();
    // Excitation on (1), off (0) or inverted (-1) at once, in either mode.
    // False (message 256 shown, RIOP restored) when the service did not take it.
    bool changeExcitation(int change);
    void resetModule();

    // One dispatch (Step and every run tick).
    void dispatch();
    // Resets the program: counter 0, registers 0, the line of address 0 current.
    void reset();
    // Executes the instruction at the counter.
    StepResult executeOne();

    // Real simulation does not execute the halt: a run rests on it, the run
    // timer ticking and the chip idle, until Stop or Abort ends it. (Virtual
    // simulation executes the halt, which stops the run.)
    bool restingOnHalt() const;

    // Instructions executed since the program was set (a halt or the end
    // marker not counted).
    long long executedCount() const { return executed_; }

    // Lets events run once, unless already inside a pump.
    void pump();
    void clearPumpGuard();

signals:
    // Language text n for the user.
    void message(int languageText);
    void registerChanged(int r);
    // The current line moved (either may be -1); the window recolours both.
    void currentLineChanged(int previous, int line);
    void caretToTextStart();
    void focusEditor();
    // Run timer period; 0 stops it.
    void runTimerChanged(int ms);
    // Busy (run or step in progress), run-timer or assembled state changed.
    void controlsChanged();
    void designerGoEnabledChanged(bool on);
    // Elapsed time of a long timed wait; -1 clears it.
    void waitTimeShown(int elapsedMs);
    // The chip-wait notice: 0 cleared (the wait ended), 1 shown, 2 blank phase.
    void chipWaitNoticeShown(int phase);
    // A breakpoint stopped the program before `line`.
    void stoppedAtBreakpoint(int line);
    // Real simulation, for a record of the run: a pattern start was posted
    // for the chip; a timed wait begins and ends (lines as lineOf gives them).
    void patternPosted(int pattern, int line);
    void timedWaitBegan(int ms, int line);
    void timedWaitEnded();

private:
    uint8_t byteAt(int address) const;
    int scm() const;
    void setScm(int code);
    void jumpTo(uint8_t target);
    bool waitService(ServiceRequest request);
    void timedWait(int ms);
    void waitForChip();
    void chipWaitTick();
    void setBusy(bool on);
    void setDesignerGo(bool on);
    void startRunTimer();
    void showLine(int line);

    LinkService &link_;
    SimulatorNeeds needs_;
    SimulatorState s_;
    ProgramImage image_;
    AddressLineMap lines_{};
    std::vector<bool> breaks_;
    bool assembled_ = false;
    bool busy_ = false;
    bool runTimerActive_ = false;
    bool chipWaitActive_ = false;
    bool designerGo_ = true;
    bool pumping_ = false;
    // Inside executeOne: the counter already stands past the instruction
    // while its waits still run (a WAIT before a HALT is not yet resting).
    bool executing_ = false;
    int pumpSkips_ = 0;
    long long executed_ = 0;
};

// The blinking of the chip-wait notice at a time since the wait began:
// shown for the first 800 ms, then blank for 300 ms and shown for 500 ms in
// turn. 1 shown, 2 blank.
int chipWaitNoticePhase(int64_t elapsedMs);

} // namespace seqprog
