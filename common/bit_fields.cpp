/*
 * Describes, as constant tables, the bit fields of six registers (RENV1, RENV2, RMD, RIOP, RSTS,
 * RIST): for each field its first bit, width, kind of control, built-in captions and item texts,
 * and language text numbers. A lookup by register index finds a table. The field list drives
 * decoding a register word into per-field values, composing values back into a word, and keeping
 * some stored bits when a pattern edit is merged. The remaining helpers compute and format values
 * shown beside fields: the SZC count, the SCM status text number, the RMG multiplication and
 * setting, and the pulse-mode signal shapes.
 */
#include "common/bit_fields.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace regmap {

namespace {

using Items = std::span<const std::string_view>;

// No caption and no items; the field is shown as a picture over the given bits.
constexpr BitField picture(std::string_view name, int first, int width)
{
    return {name, first, width, FieldControl::Picture, {}, {}, {}, false, 0, 0};
}
// The second caption continues the first on another line, as EROE and PHMA do with one sentence
// split in two.
constexpr BitField check(std::string_view name, int bit, std::string_view caption,
                         std::string_view caption2 = {})
{
    return {name, bit, 1, FieldControl::CheckBox, caption, caption2, {}, false, 0, 0};
}
// A list whose built-in items the language file may replace.
constexpr BitField list(std::string_view name, int first, int width, std::string_view caption,
                        Items items)
{
    return {name, first, width, FieldControl::List, caption, {}, items, false, 0, 0};
}
// A list whose items are fixed texts, never taken from the language file.
constexpr BitField fixedList(std::string_view name, int first, int width,
                             std::string_view caption, Items items)
{
    return {name, first, width, FieldControl::List, caption, {}, items, true, 0, 0};
}
// A list whose item texts exist only in the language file.
constexpr BitField textList(std::string_view name, int first, int width,
                            std::string_view caption, int itemTextBase)
{
    return {name, first, width, FieldControl::List, caption, {}, {}, false, itemTextBase, 0};
}
// PV bits use fixed "0"/"1" items; PM bits use "in"/"out" but mark them replaceable from language
// text 193.
constexpr BitField port(std::string_view name, int bit, Items items, bool fixed, int itemTextBase)
{
    return {name, bit, 1, FieldControl::PortBit, {}, {}, items, fixed, itemTextBase, 0};
}
// A status lamp; its built-in caption is the field name unless given.
constexpr BitField led(std::string_view name, int bit, int labelText,
                       std::string_view caption = {})
{
    // labelText is the last member; SPH1 to SPH4 pass a shorter caption and labelText 0.
    return {name, bit, 1, FieldControl::Led, caption.empty() ? name : caption, {}, {}, false, 0,
            labelText};
}

constexpr std::string_view kStopItems[] = {"Immediate stop", "Deceleration stop"};
constexpr std::string_view kSdItems[] = {"Deceleration", "Deceleration stop"};
constexpr std::string_view kLogicItems[] = {"Negative logic", "Positive logic"};
constexpr std::string_view kStaItems[] = {"Level trigger", "Edge trigger"};
constexpr std::string_view kEndItems[] = {"BSY signal", "END signal"};
// Eight items, one for each value of the 3-bit EPW field; these are marked fixed, so a language
// file never replaces them.
constexpr std::string_view kEpwItems[] = {" 12us",  "102us",  "409us", " 1.6ms",
                                          " 13ms",  " 52ms",  "104ms", "Level output"};
constexpr std::string_view kCdwsItems[] = {"ERC (Clearness of deflection counter) signal",
                                           "CDW (current down) signal"};
constexpr std::string_view kEtwItems[] = {"  0us", " 12us", " 1.6ms", " 52ms",
                                          "104ms", "208ms", "416ms",  "832ms"};
constexpr std::string_view kIdlItems[] = {"0", "1", "2", "3", "4", "5", "6", "7"};

// Entries run in ascending bit order and together cover all 32 bits. decodeFields and
// composeFields pair values with fields by this order, so reordering entries changes the meaning
// of every value vector.
constexpr std::array kRenv1Fields = {
    picture("PMD", 0, 3),
    list("ELM", 3, 1, "Select the process , when the PEL/MEL input is turned.", kStopItems),
    list("SDM", 4, 1, "Select the process , when the SD input is turned.", kSdItems),
    check("SDLT", 5, "Set the latch function of the SD input."),
    list("SDL", 6, 1, "Select SD signal input logic.", kLogicItems),
    list("ORGL", 7, 1, "Select ORG signal input logic.", kLogicItems),
    list("STPM", 8, 1, "Select the process , when the STP input is turned.", kStopItems),
    list("STPL", 9, 1, "Select STP signal input logic.", kLogicItems),
    list("DRL", 10, 1, "Select PDR/MDR signal input logic.", kLogicItems),
    list("INPL", 11, 1, "Select INP signal input logic.", kLogicItems),
    check("FLTR", 12, "Set the noise filter to PEL,MEL,SD,ORG,STP,INP."),
    list("STAM", 13, 1, "Set the STA signal input type.", kStaItems),
    list("ENDM", 14, 1, "Select the output signal for BSY/END pin.", kEndItems),
    check("DTMF", 15, "Turn off the direction change timer function."),
    fixedList("EPW", 16, 3, "Select the pulse width of the ERC output.", kEpwItems),
    list("ERCL", 19, 1, "Select ERC/CDW signal output logic.", kLogicItems),
    fixedList("ETW", 20, 3, "Select the off timer time to the ERC output.", kEtwItems),
    list("CDWS", 23, 1, "Select the output signal for ERC/CDW pin.", kCdwsItems),
    check("EROE", 24, "When stopping for PEL/MEL/ input",
          "or 'EMGSP'command, ERC is automatically output."),
    check("EROR", 25, "When origin return, ERC is automatically output. "),
    check("PHMK", 26, "The excitation sequence is turned off."),
    check("PHMA", 27, "The excitation sequence is turned off", "according to the CDW timing."),
    fixedList("IDL", 28, 3, {}, kIdlItems),
    check("MSKP", 31, "The mask of the pulse output. "),
};

constexpr std::string_view kOrmItems[] = {"When ORG turns ON, it stops.",
                                          "When ORG turns on and EZ count up, it stops. "};
constexpr std::string_view kCuniItems[] = {"Output pulse from HXM5847.", "EA/EB inputs."};
constexpr std::string_view kEzlItems[] = {"Negative logic.", "Positive logic."};
// Sixteen items for the 4-bit EZD field; the value 0 shows as " 1".
constexpr std::string_view kEzdItems[] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8",
                                          " 9", "10", "11", "12", "13", "14", "15", "16"};
constexpr std::string_view kPhaseInputItems[] = {
    "1-time multiplied 90 phase difference signal",
    "2-time multiplied 90 phase difference signal",
    "4-time multiplied 90 phase difference signal",
    "Rise of PA is count up, rise of PB is count down."};

constexpr std::array kRenv2Fields = {
    list("ORM", 0, 1, "Origin return operation.", kOrmItems),
    check("ORCR", 1, "Completion of origin return resets counter."),
    list("CUNI", 2, 1, "Select counter input signal.", kCuniItems),
    list("EZL", 3, 1, "Select EZ signal input logic.", kEzlItems),
    fixedList("EZD", 4, 4, "Set the EZ counting value.", kEzdItems),
    list("EIM", 8, 2, "Select the type of input signal to the EA/EB pins.", kPhaseInputItems),
    check("EINF", 10, "Set the noise filter to EA,EB,EZ."),
    check("EOFF", 11, "Disable EA/EB inputs."),
    list("PIM", 12, 2, "Select the type of input signal to the PA/PB pins.", kPhaseInputItems),
    check("PINF", 14, "Set the noise filter to PA/PDR, PB/MDR ."),
    check("STAF", 15, "Set the noise filter to #STA, STP ."),
    check("MSKI", 16, "Mask of INT output."),
    check("EEND", 17, "When stopping automatically, INT is output. "),
    check("ECMD", 18, "When stopped by command, INT is output. "),
    check("ESTA", 19, "When started by STA signal, INT is output. "),
    check("ESDW", 20, "When beginning to decelerate, INT is output. "),
    check("EECE", 21, "When the EA/EB error occurs, INT is output. "),
    check("EPSE", 22, "When the PA/PB error occurs, INT is output. "),
};

// The four text lists take their item texts only from the language file, from the given base
// number onward (MOD from 163).
constexpr std::array kRmdFields = {
    textList("MOD", 0, 4, "Operation mode select", 163),
    textList("MDIR", 4, 1, "direction", 175),
    textList("MSMD", 5, 1, "characteristic", 178),
    check("MSDE", 6, "Deceleration with SD input ON"),
    textList("MSDP", 7, 1, "method", 182),
    check("MCCE", 8, "The positioning counter is stopped"),
    check("MINP", 9, "Completion of operation with INP input ON"),
    check("MADJ", 10, "FH correction function is invalidated"),
    check("MSPE", 11, "Deceleration-stop orimmediate-stop by STP input"),
    check("MSY", 12, "It does not start until STA ON after writing start-command"),
};

constexpr std::string_view kPortValueItems[] = {"0", "1"};
constexpr std::string_view kPortDirectionItems[] = {"in", "out"};

constexpr std::array kRiopFields = {
    port("PV0", 0, kPortValueItems, true, 0),
    port("PV1", 1, kPortValueItems, true, 0),
    port("PV2", 2, kPortValueItems, true, 0),
    port("PV3", 3, kPortValueItems, true, 0),
    port("PM0", 8, kPortDirectionItems, false, 193),
    port("PM1", 9, kPortDirectionItems, false, 193),
    port("PM2", 10, kPortDirectionItems, false, 193),
    port("PM3", 11, kPortDirectionItems, false, 193),
};

// SZC (bits 8 to 11) and SCM (bits 24 to 27) are the only multi-bit status fields; every other
// entry is a one-bit lamp.
constexpr std::array kRstsFields = {
    led("SPH1", 0, 0, "PH1"),
    led("SPH2", 1, 0, "PH2"),
    led("SPH3", 2, 0, "PH3"),
    led("SPH4", 3, 0, "PH4"),
    led("SPHZ", 4, 197),
    led("SPUB", 5, 198),
    led("SPFH", 6, 199),
    led("SEZ", 7, 200),
    BitField{"SZC", 8, 4, FieldControl::Number, "SZC", {}, {}, false, 0, 201},
    led("SEB", 12, 202),
    led("SEA", 13, 203),
    led("SPB", 14, 204),
    led("SPA", 15, 205),
    led("SMVZ", 16, 206),
    led("SMEL", 17, 207),
    led("SPEL", 18, 208),
    led("SSD", 19, 209),
    led("SDIN", 20, 210),
    led("SORG", 21, 211),
    led("SINP", 22, 212),
    led("SERC", 23, 213),
    BitField{"SCM", 24, 4, FieldControl::StatusCode, "SCM", {}, {}, false, 0, 214},
    led("SSDP", 28, 229),
    led("SSTA", 29, 230),
    led("SSTP", 30, 231),
    led("SINT", 31, 232),
};

constexpr std::array kRistFields = {
    led("IMEL", 0, 234),
    led("IPEL", 1, 235),
    led("ISTP", 2, 236),
    led("ISSD", 3, 237),
    led("IPOV", 4, 238),
    led("IECE", 5, 239),
    led("IPSE", 6, 240),
    led("IEND", 7, 241),
    led("ICMD", 8, 242, " Stop by immediately-command or decel-stop-command"),
    led("ISTA", 9, 243),
    led("ISDW", 10, 244),
};

// Ties a register index to its field list and to the bits a pattern edit must not overwrite.
struct FieldTable {
    int registerIndex;
    std::span<const BitField> fields;
    uint32_t patternKeptMask; // 0: the pattern environment dialog does not edit it
};

// Only the three environment and mode registers carry kept masks; status and port registers use 0,
// so merged edits replace all of their bits. Order does not matter to the lookup, but a register
// listed twice would only ever reach its first entry.
constexpr FieldTable kFieldTables[] = {
    {RENV2, kRenv2Fields, kRenv2KeptMask}, {RENV1, kRenv1Fields, kRenv1KeptMask},
    {RMD, kRmdFields, kRmdKeptMask},       {RSTS, kRstsFields, 0},
    {RIST, kRistFields, 0},                {RIOP, kRiopFields, 0},
};

// Linear search over six entries; nullptr for any register without a table.
const FieldTable *tableOf(int registerIndex)
{
    for (const FieldTable &t : kFieldTables)
        if (t.registerIndex == registerIndex)
            return &t;
    return nullptr;
}

} // namespace

// An unknown register gives an empty span, so decodeFields returns an empty vector and usedBits,
// composeFields and findField give 0 or nullptr.
std::span<const BitField> fieldsOf(int registerIndex)
{
    const FieldTable *t = tableOf(registerIndex);
    return t ? t->fields : std::span<const BitField>{};
}

const BitField *findField(int registerIndex, std::string_view name)
{
    for (const BitField &f : fieldsOf(registerIndex))
        if (f.name == name)
            return &f;
    return nullptr;
}

// For RIOP the fields sit at bits 0 to 3 and 8 to 11, so only those bits take part.
uint32_t usedBits(int registerIndex)
{
    uint32_t bits = 0;
    for (const BitField &f : fieldsOf(registerIndex))
        bits |= f.mask();
    return bits;
}

// One value per field, in table order, each shifted down to start at bit 0.
std::vector<uint32_t> decodeFields(int registerIndex, uint32_t reg)
{
    std::vector<uint32_t> values;
    for (const BitField &f : fieldsOf(registerIndex))
        values.push_back(f.extract(reg));
    return values;
}

// Stops at the shorter of the two lists, so missing trailing values leave their fields at 0 and
// extra values are ignored.
uint32_t composeFields(int registerIndex, std::span<const uint32_t> values)
{
    const auto fields = fieldsOf(registerIndex);
    uint32_t reg = 0;
    for (size_t i = 0; i < fields.size() && i < values.size(); ++i)
        reg |= fields[i].place(values[i]);
    return reg;
}

uint32_t patternKeptMask(int registerIndex)
{
    const FieldTable *t = tableOf(registerIndex);
    return t ? t->patternKeptMask : 0;
}

// Kept bits come from the stored word, the rest from the edit. With kept 0xF0, stored 0xAB and
// edited 0x12: 0xA0 | 0x02 = 0xA2.
uint32_t mergeEdited(int registerIndex, uint32_t stored, uint32_t edited)
{
    const uint32_t kept = patternKeptMask(registerIndex);
    return (stored & kept) | (edited & ~kept);
}

// Only the low four bits count: szc 5 gives " 05", and 0x1C gives " 12".
std::string szcText(uint32_t szc)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, " %02u", static_cast<unsigned>(szc & 0xFu));
    return buf;
}

// Codes 0 to 12 map to texts 215 to 227 (code 3 gives 218), code 15 maps to 228, and codes 13 and
// 14 both map to 233.
int scmTextNumber(uint32_t code)
{
    code &= 0xFu;
    if (code <= 12)
        return 215 + int(code);
    return code == 15 ? 228 : 233;
}

// Any m of 0 or below gives 0.0 rather than dividing by a non-positive count.
double rmgMultiplication(double clockMHz, long m)
{
    if (m <= 0)
        return 0.0;
    // The clock passes through float and is floored. With 16 MHz and m = 999: 16000000 / (1000 *
    // 8192) = 1.953125, shown as "1.95 X".
    const float hz = static_cast<float>(clockMHz) * 1000000.0f;
    return std::floor(double(hz)) / ((double(m) + 1.0) * 8192.0);
}

std::string rmgMultiplicationText(double clockMHz, long m)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%1.2f X", rmgMultiplication(clockMHz, m));
    return buf;
}

// Inverts rmgMultiplication: m = clock / (multiplication * 8192) - 1. Continuing the example, 16
// MHz and 1.953125 give d = 16000, q = 1000, v = 999, so m = 999 and it is settable. A
// multiplication of 0 takes q as 1, giving v = 0, whole = 0, belowOne, and not settable.
RmgChoice computeRmg(float clockMHz, float multiplication)
{
    const float f = clockMHz * 1000000.0f;
    const float d = multiplication * 8192.0f;
    const float q = d == 0.0f ? 1.0f : f / d;
    const float v = q - 1.0f;
    RmgChoice c;
    // Only the conversion to an integer is guarded: a float beyond the 32-bit
    // range has no integer of its own.
    int64_t whole = 0;
    // Saturates at the int32 limits and leaves NaN as 0, so the cast below always has an integer
    // to convert.
    if (v >= 2147483647.0f)
        whole = 2147483647;
    else if (v <= -2147483648.0f)
        whole = -2147483648LL;
    else if (!std::isnan(v))
        whole = static_cast<int64_t>(v); // truncates toward zero
    // Keeps only the low 16 bits of the two's-complement value: whole 70000 gives m = 4464, and a
    // negative whole wraps to a large m.
    c.m = static_cast<long>(static_cast<uint64_t>(whole) & 0xFFFFu);
    // v above 4095 is flagged even when the masked m looks small. A whole of exactly 1 is flagged
    // out of range yet still counts as settable.
    c.outOfRange = c.m == 1 || v > 4095.0f;
    c.belowOne = whole < 1;
    c.settable = !c.belowOne && c.m != 0;
    return c;
}

// Three or more uppercase hex digits: m 999 gives "3E7 h" and m 5 gives "005 h".
std::string rmgValueText(long m)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lX h", static_cast<unsigned long>(m));
    return buf;
}

// Returns four 12-step H/L strings for the pulse mode. Modes 0 to 5 pair pulse trains with steady
// levels in either logic; modes 6 and 7 give the 90-degree pairs, with leading and lagging swapped
// between them.
PulseModeSignals pulseModeSignals(uint32_t pmd)
{
    // Twelve steps: a rest, four pulses, a rest. The 90-degree pairs change
    // one step apart.
    constexpr std::string_view kLowPulses = "HHLHLHLHLHHH";  // negative logic
    constexpr std::string_view kHighPulses = "LLHLHLHLHLLL"; // positive logic
    constexpr std::string_view kHigh = "HHHHHHHHHHHH";
    constexpr std::string_view kLow = "LLLLLLLLLLLL";
    constexpr std::string_view kLeading = "LHHLLHHLLHHL";
    constexpr std::string_view kLagging = "LLHHLLHHLLHH";
    static constexpr PulseModeSignals kModes[8] = {
        {kLowPulses, kHigh, kLowPulses, kLow},    // 000
        {kHighPulses, kHigh, kHighPulses, kLow},  // 001
        {kLowPulses, kLow, kLowPulses, kHigh},    // 010
        {kHighPulses, kLow, kHighPulses, kHigh},  // 011
        {kLowPulses, kHigh, kHigh, kLowPulses},   // 100
        {kHighPulses, kLow, kLow, kHighPulses},   // 101
        {kLeading, kLagging, kLagging, kLeading}, // 110
        {kLagging, kLeading, kLeading, kLagging}, // 111
    };
    // Only the low three bits choose the row, so pmd 9 selects row 001.
    return kModes[pmd & 7u];
}

// Converts a double into a 32-bit register word: NaN gives 0, values beyond the int64 range
// saturate, and others truncate toward zero. For example, 3.9 gives 3.
uint32_t registerFromDouble(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    int64_t whole;
    if (value >= kLimit)
        whole = std::numeric_limits<int64_t>::max();
    else if (value < -kLimit)
        whole = std::numeric_limits<int64_t>::min();
    else
        whole = static_cast<int64_t>(value); // truncates toward zero
    // Keeps the low 32 bits of the two's-complement value: -1.5 becomes -1, which gives
    // 0xFFFFFFFF, and 4294967296.7 gives 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

} // namespace regmap
