#pragma once
// The register panel's rules, kept apart from its widgets: value texts in
// hexadecimal or decimal, the byte editor's key filter, its reading of the
// typed text and the split into the bytes that a register write sends, and
// the indicator redraw rule the status monitors share.

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

namespace regedit {

// Value label text of register `index`: "%d" of the signed value in decimal
// display, else the register's hexadecimal format ("%06X h").
QString valueText(int index, int32_t value, bool decimal);

// Reads hexadecimal text with the program's shared rule (stops at a blank,
// "h" or "H"; other characters are passed over).
uint32_t readHexText(const QString &text);
// Reads a signed decimal number ("1234", " -5"); text that is not a number
// reads 0, values beyond 32 bits keep their low 32 bits.
uint32_t readDecimalText(const QString &text);

// The byte editor's key filter: backspace always; in hexadecimal 0..9, A..F,
// a..f; in decimal 0..9.
bool acceptsKey(QChar key, bool hexInput);
inline constexpr QChar kBackspace = QChar(0x08);
// Longest text the input field takes: 2 x width in hexadecimal, no limit
// (0) in decimal.
int inputLimit(int width, bool hexInput);

// The four byte labels Data_A..Data_D for a value and a register width: the
// register's bytes left-aligned, most significant first, "00" after them.
// Bytes above the register's width are cut off.
std::array<QString, 4> splitBytes(uint32_t value, int width);

// The SetRegVal arguments that write the selected register from the byte
// labels: count = width + 2, and b1..b4 where bytes beyond the frame are 0.
struct RegisterWrite {
    uint8_t address = 0;
    uint16_t count = 0;
    std::array<uint8_t, 4> bytes{};
};
RegisterWrite writeFromByteLabels(uint8_t address, uint16_t frameLength,
                                  const std::array<QString, 4> &labels);

// Text the detail launchers put into Data_IN for a dialog's new value:
// "%d", or `hexDigits` upper-case hexadecimal digits ("%08X"; the RMG
// dialog's launcher uses four).
QString dataInText(uint32_t value, bool decimal, int hexDigits = 8);

// A typed decimal value that the register cannot hold: beyond its bytes
// (width 1..3: 0 .. 2^(8 x width) - 1; width 4: -2^31 .. 2^32 - 1, since
// four-byte registers show signed). The panel refuses to write such a value
// and marks the byte labels.
bool decimalOverflows(const QString &text, int width);
// The decimal values a register of `width` bytes takes (the range above).
struct DecimalRange {
    int64_t min = 0;
    int64_t max = 0;
};
DecimalRange decimalRange(int width);

// Indicator redraw rule shared by all status monitors: the first 39 draws
// always happen; afterwards an indicator is redrawn only when its masked
// bits differ from the value it was last drawn from.
class IndicatorRule {
public:
    static constexpr int kForcedDraws = 39;
    // True when the indicator must be drawn now (and counts the draw).
    bool shouldDraw(int32_t current, int32_t previous, int32_t mask);
    int ForcedLedRedraws = 0;
};

} // namespace regedit
