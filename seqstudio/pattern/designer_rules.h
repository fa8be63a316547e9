#pragma once
// The pattern designer's rules that need no window: how the mode, direction
// and ramp shape go into RMD, which start command a pattern uses, the checks
// before an execute, the status line's texts, copying a pattern between the
// table and the designer, and the inching window's register set.
//
// The designer and inching windows only turn widget events into these calls
// and show what comes back.

#include <cstdint>
#include <vector>

#include <QString>

#include "pattern/pattern_table.h"
#include "pattern/speed_profile.h"

namespace pattern {

inline constexpr uint32_t kRcomSTAFL = 0x40;
inline constexpr uint32_t kRcomSTAUD1 = 0x43;
inline constexpr uint32_t kMdirBit = 0x10;
inline constexpr uint32_t kMsmdBit = 0x20;
inline constexpr uint32_t kMsdpBit = 0x80;

// RCOM of a command index: 40h for STAFL (0), 43h otherwise.
uint32_t commandCode(int commandIndex);
// RMD with bits 0-4 replaced by the mode's MOD code and the direction bit,
// and MSMD following the S-curve check box. Other bits are kept.
uint32_t composeRmd(double rmd, int modeIndex, bool minus, bool sCurve);

// The chip runs on a clock above 0 and at most 20 MHz; an execute refuses
// any other (language text 266).
inline constexpr double kMaxClockMhz = 20;
inline bool clockUsable(double mhz) { return mhz > 0 && mhz <= kMaxClockMhz; }

// One finding of the checks an execute runs, in the order they run.
struct ExecuteFinding {
    int order;     // 1..10, the position in the check table
    int text;      // language text shown
    bool question; // asked with Execute / Cancel; otherwise a refusal
};
// The failing checks for the given display texts, registers (RCOM and RMD
// already composed) and clock field. The designer shows the first refusal,
// asking every question before it in turn.
std::vector<ExecuteFinding> executeFindings(const ProfileDisplay &display,
                                            const DesignRegisters &registers,
                                            const QString &clockText);

// One tick of the status display while StatusTicks > 0: the language text
// for the chip's SCM code and the remaining stopped ticks after it.
struct StatusLine {
    int text;
    int ticksLeft;
};
// A stopped chip reads text 215 on the first stopped tick after an execute
// and text 258 on the ones after it (whether the run ended by itself or by
// a STOP: text 258 says the run has ended, not that it was completed).
StatusLine statusLine(uint32_t scmCode, int statusTicks);
// SCM code of a chip that waits for the STA input (RMD's MSY set).
inline constexpr uint32_t kScmWaitingForSta = 1;
// Whether a run has begun moving: the position counter left where it was at
// the execute, the chip reports a speed, or its status is one of motion.
bool motionBegun(uint32_t scmCode, int64_t position, int64_t positionAtExecute, int64_t speed);
inline constexpr int kStatusTicksAfterExecute = 6;

// The designer's inputs and choices a pattern keeps besides its registers.
struct DesignerChoices {
    ProfileInputs inputs;
    int commandIndex = CommandSTAUD1;
    int modeIndex = 4; // positioning
    bool minus = false;
};

// The record a save writes: the truncated design registers (RFH2 kept from
// `old`), RMD and RCOM composed as an execute does, the work values and
// flags. The comment is the caller's (`old`'s is kept).
PatternRecord savedRecord(const PatternRecord &old, const DesignRegisters &registers,
                          const DesignerChoices &choices);
// RCOM of `registers` after a save (the save writes it back).
inline double savedRcom(const DesignerChoices &c) { return commandCode(c.commandIndex); }

// Copies a record's words RENV2..RCOM (not RFH2) into the design registers.
void loadRegisters(const PatternRecord &record, DesignRegisters &registers);
// The designer's inputs and choices stored in a record.
DesignerChoices loadedChoices(const PatternRecord &record);

// The inching window's start: passing speed 1..8191 at magnification x 1,
// no ramps (STAFL), continuous or counted, in either direction.
inline constexpr int kMinPassingSpeed = 1;
inline constexpr int kMaxPassingSpeed = 8191;
bool passingSpeedValid(int64_t pps);
void applyInchingStart(DesignRegisters &registers, bool minus, bool stepRun, int64_t passingSpeed,
                       int64_t stepCount);

} // namespace pattern

namespace pattern {
// A file dialog's name gets the default extension unless it already ends in
// a dot and three characters ("foo" -> "foo.edt", "foo.ed" -> "foo.ed.edt",
// "foo.txt" stays).
QString withDefaultExtension(const QString &path, const QString &extension);
} // namespace pattern
