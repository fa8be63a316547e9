#pragma once
// The bit fields inside the HXM5847 registers that the dialogs edit and the
// monitors show field by field (RENV1, RENV2, RMD, RIOP, RSTS, RIST), the
// extract / compose / merge rules every dialog shares, and the small display
// rules of single fields (EZD count, SZC number, SCM text, RMG multiplication).
//
// A register value is an unsigned 32-bit number whatever the register's width;
// a value above 0x7FFFFFFF (MSKP set) stays unsigned all the way through.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/register_map.h"

namespace regmap {

// How a dialog or monitor presents a field.
enum class FieldControl : uint8_t {
    Picture,    // PMD: one of eight pictures ImPmd000..ImPmd111
    CheckBox,   // 1 when ticked
    List,       // drop-down list, value = item index (first item 0)
    Led,        // one status lamp
    Number,     // SZC: a number shown as " %02d"
    StatusCode, // SCM: a code shown as a language text
    PortBit,    // a RIOP port value or direction bit
};

struct BitField {
    std::string_view name;      // "PMD"
    int firstBit;               // least significant bit of the field
    int width;                  // bits
    FieldControl control;
    std::string_view caption;   // built-in English caption ("" when none)
    std::string_view caption2;  // second caption line ("" when none)
    std::span<const std::string_view> items; // built-in item texts, index = value
    bool fixedItems;            // items are never replaced by language texts
    int itemTextBase;           // language text of item 0 (items consecutive), 0 if none
    int labelText;              // language text of the monitor label, 0 if none

    uint32_t mask() const { return lowMask() << firstBit; }
    uint32_t lowMask() const { return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u); }
    // (register >> firstBit) AND (2^width - 1).
    uint32_t extract(uint32_t reg) const { return (reg >> firstBit) & lowMask(); }
    // The value moved to its place; bits beyond the width are dropped.
    uint32_t place(uint32_t value) const { return (value & lowMask()) << firstBit; }
    // The register with this field replaced by value, other bits kept.
    uint32_t insert(uint32_t reg, uint32_t value) const { return (reg & ~mask()) | place(value); }
};

// Field tables in bit order; empty for a register without field table.
std::span<const BitField> fieldsOf(int registerIndex);
// A field of a register by name (exact, upper case), or nullptr.
const BitField *findField(int registerIndex, std::string_view name);
// OR of the masks of every field of the register (0 without a table).
uint32_t usedBits(int registerIndex);

// Every field value of a register value, in table order.
std::vector<uint32_t> decodeFields(int registerIndex, uint32_t reg);
// Rebuilds a register from field values in table order, starting from 0;
// fields missing at the end count as 0. Unused bits come out 0.
uint32_t composeFields(int registerIndex, std::span<const uint32_t> values);

// Bits of a stored pattern value that the pattern environment dialog keeps;
// the other bits come from the dialog. 0 for registers it does not edit.
inline constexpr uint32_t kRenv1KeptMask = 0x03FFEF00u; // replaced: bits 0-7, 12, 26-31
inline constexpr uint32_t kRenv2KeptMask = 0xFFEFFFFDu; // replaced: bits 1 and 20
inline constexpr uint32_t kRmdKeptMask = 0xFFFFFEBFu;   // replaced: bits 6 and 8
uint32_t patternKeptMask(int registerIndex);
// (stored AND kept) OR (edited AND NOT kept).
uint32_t mergeEdited(int registerIndex, uint32_t stored, uint32_t edited);

// Values the program starts from before a settings file is read.
inline constexpr uint32_t kDefaultRenv1 = 0x008862C4u; // 8938180
inline constexpr uint32_t kDefaultRenv2 = 0x00000000u;
inline constexpr uint32_t kDefaultRmd = 0x1085u;       // 4229

// EZD holds the EZ count 1..16 as count - 1 (also the list item index).
inline constexpr int ezdCount(uint32_t stored) { return int(stored & 0xFu) + 1; }
// Stored value of a count; counts outside 1..16 are clamped into it.
inline constexpr uint32_t ezdStored(int count)
{
    return uint32_t(count < 1 ? 0 : count > 16 ? 15 : count - 1);
}

// SZC field value (bits 8-11 of RSTS) as shown: " %02d".
std::string szcText(uint32_t szc);
// SCM field (bits 24-27 of RSTS): what the chip is doing (0 stopped, 1
// waiting for STA, ...).
inline constexpr uint32_t scmCode(uint32_t rsts) { return (rsts >> 24) & 0xFu; }
// Language text that names an SCM status code: 0-12 -> 215+code, 15 -> 228,
// 13 and 14 -> 233.
int scmTextNumber(uint32_t code);

// Speed multiplication of RMG value m at a clock of clockMHz:
// floor(clock in Hz) / ((m + 1) * 8192), and 0 when m is 0 or below (m below 0
// would divide by zero or give a negative multiplication). The clock is
// scaled to Hz in single precision, as the RMG dialog does.
double rmgMultiplication(double clockMHz, long m);
// The same as shown: "%1.2f X" ("1.00 X", "0.00 X").
std::string rmgMultiplicationText(double clockMHz, long m);

// What the RMG dialog computes from a clock in MHz and a wanted speed
// multiplication, in single precision: f = clock x 1 000 000, d = mult x 8192,
// q = f / d (1 when d is 0), v = q - 1, M = v truncated toward zero, of which
// the register's two bytes are kept (the low 16 bits; v beyond the 32-bit
// range counts as its end of that range, NaN as 0).
// `outOfRange` is the dialog's error text: M is 1 or v above 4095.
// `belowOne` is v below 1 (a clock of 0, or a multiplication of 0 or beyond
// what the clock can give): M would be 0 or negative. `settable` is false when
// Set would write no magnification at all: below one, or low 16 bits that
// are all 0.
struct RmgChoice {
    long m = 0;
    bool outOfRange = false;
    bool belowOne = true;
    bool settable = false;
};
RmgChoice computeRmg(float clockMHz, float multiplication);
// "%03X h" of M ("4AF h", "000 h").
std::string rmgValueText(long m);

// The OUT and DIR waveforms of an output pulse mode (RENV1 PMD 0..7) for the
// positive and the negative direction, one character per time step, 'H' high
// and 'L' low, all of the same length. Modes 0-3: OUT carries the pulses
// (negative logic in 0 and 2, positive in 1 and 3) and DIR the direction
// level (high for positive in 0 and 1, low in 2 and 3). Modes 4 and 5: two
// pulse lines, OUT for the positive and DIR for the negative direction
// (negative logic in 4, positive in 5). Modes 6 and 7: two signals 90 degrees
// apart, OUT leading for the positive direction in 6 and DIR leading in 7.
struct PulseModeSignals {
    std::string_view outPositive, dirPositive, outNegative, dirNegative;
};
PulseModeSignals pulseModeSignals(uint32_t pmd);

// A register value from a stored floating-point copy (pattern words):
// truncated toward zero to a 64-bit integer whose low 32 bits are the value,
// so 4294967295.0 gives 0xFFFFFFFF and -1.0 gives 0xFFFFFFFF too. NaN gives
// 0; values beyond the 64-bit range saturate before the low bits are taken.
uint32_t registerFromDouble(double value);

} // namespace regmap
