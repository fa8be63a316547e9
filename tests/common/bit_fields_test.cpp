/*
 * Checks the regmap bit-field tables and the helpers built on them. Values are decoded into
 * per-field values and composed back, and single fields are inserted and extracted. Bits the
 * pattern dialog edits are merged with stored ones. Texts and numbers are derived for EZD, status
 * codes, RMG and pulse modes. The helpers decodeByName and expectOnly pair each decoded value with
 * its field name, so expectations read by name. Each test stands alone and reads only the constant
 * tables.
 */
#include "common/bit_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

using namespace regmap;

namespace {

// Registers whose field tables are walked; RDP and RMV are checked apart as registers without
// fields.
const int kFieldRegisters[] = {RENV1, RENV2, RMD, RIOP, RSTS, RIST};

// Decoded fields by name, for readable expectations.
std::map<std::string, uint32_t> decodeByName(int reg, uint32_t value)
{
    // Relies on decodeFields giving one value per field, in the same order as fieldsOf, so index i
    // pairs a value with its field.
    std::map<std::string, uint32_t> byName;
    const auto fields = fieldsOf(reg);
    const auto values = decodeFields(reg, value);
    for (size_t i = 0; i < fields.size(); ++i)
        byName[std::string(fields[i].name)] = values[i];
    return byName;
}

// Every field of the register 0 except the ones listed.
void expectOnly(int reg, uint32_t value, const std::map<std::string, uint32_t> &expected)
{
    // Every decoded field not named in expected must read 0 and every named one must read the
    // given value; a name that the register lacks is never looked at.
    for (const auto &[name, v] : decodeByName(reg, value)) {
        const auto it = expected.find(name);
        EXPECT_EQ(v, it == expected.end() ? 0u : it->second) << name;
    }
}

} // namespace

// Each table must list fields in rising bit order, fit in the register and use names found nowhere
// else.
TEST(BitFields, TablesAreInBitOrderWithoutOverlapAndNamesAreUnique)
{
    std::set<std::string_view> names;
    for (int reg : kFieldRegisters) {
        // End bit of the previous field, so a field starting below it overlaps its neighbour.
        int nextBit = 0;
        for (const BitField &f : fieldsOf(reg)) {
            EXPECT_GE(f.firstBit, nextBit) << f.name;
            EXPECT_LE(f.firstBit + f.width, 8 * width(reg)) << f.name;
            nextBit = f.firstBit + f.width;
            // One set serves all registers, so a field name may appear in only one register.
            EXPECT_TRUE(names.insert(f.name).second) << f.name;
            // findField must hand back the table entry itself, not an equal copy.
            EXPECT_EQ(findField(reg, f.name), &f);
            if (!f.items.empty()) { // a list offers exactly the values its bits hold
                // A list has one entry per possible value: a four-bit field needs 16 items.
                EXPECT_EQ(f.items.size(), size_t(1) << f.width) << f.name;
            }
        }
    }
    EXPECT_TRUE(fieldsOf(RDP).empty());
    // EZD lives in RENV2, so the lookup is per register and fails in RENV1.
    EXPECT_EQ(findField(RENV1, "EZD"), nullptr);
}

// Masks of the bits some field covers: RIOP 0x0F0F leaves bits 4 to 7 and 12 to 15 free, and RMV,
// having no fields, gives 0.
TEST(BitFields, UsedBitsPerRegister)
{
    EXPECT_EQ(usedBits(RENV1), 0xFFFFFFFFu);
    EXPECT_EQ(usedBits(RENV2), 0x007FFFFFu);
    EXPECT_EQ(usedBits(RMD), 0x1FFFu);
    EXPECT_EQ(usedBits(RIOP), 0x0F0Fu);
    EXPECT_EQ(usedBits(RSTS), 0xFFFFFFFFu);
    EXPECT_EQ(usedBits(RIST), 0x07FFu);
    EXPECT_EQ(usedBits(RMV), 0u);
}

// Decode then compose, as every register dialog does: used bits survive,
// unused ones are written as 0.
TEST(BitFields, ComposeDropsExactlyTheUnusedBits)
{
    // Composing the decoded fields must equal the input ANDed with usedBits. For example, RENV2
    // 0x00800001 loses bit 23 and gives 1, and RIOP 0x00F0 lies wholly in unused bits and gives 0.
    struct Case {
        int reg;
        uint32_t in;
        uint32_t out;
    };
    const Case cases[] = {
        {RENV1, 0xFFFFFFFFu, 0xFFFFFFFFu}, {RENV1, 0x80000001u, 0x80000001u},
        {RENV1, kDefaultRenv1, kDefaultRenv1}, {RENV2, 0xFFFFFFFFu, 0x007FFFFFu},
        {RENV2, 0x00800001u, 0x00000001u}, {RMD, 0x1FFAu, 0x1FFAu},
        {RMD, 0xFFFAu, 0x1FFAu},           {RMD, 0x1000u, 0x1000u},
        {RIOP, 0x0F0Fu, 0x0F0Fu},          {RIOP, 0xFFFFu, 0x0F0Fu},
        {RIOP, 0x00F0u, 0u},
    };
    for (const Case &c : cases) {
        const auto values = decodeFields(c.reg, c.in);
        EXPECT_EQ(composeFields(c.reg, values), c.out) << std::hex << c.in;
    }
}

TEST(BitFields, ComposeMasksEachValueToItsWidth)
{
    // A list value too big for its field must not spill into the next field.
    std::vector<uint32_t> values(fieldsOf(RENV2).size(), 0);
    // Index 4 is EZD at bits 4 to 7; 0x1F is cut to 0xF, giving 0xF0 and leaving bit 8 clear.
    values[4] = 0x1F; // EZD is four bits
    EXPECT_EQ(composeFields(RENV2, values), 0xF0u);
    // A two-entry vector sets the first two fields to 1, landing on bits 0 and 1; the remaining
    // fields are composed as 0.
    EXPECT_EQ(composeFields(RENV2, std::vector<uint32_t>{1, 1}), 0x3u); // missing fields are 0
}

TEST(BitFields, AllOnesDecodeToTheTopItems)
{
    const auto renv1 = decodeByName(RENV1, 0xFFFFFFFFu);
    for (const BitField &f : fieldsOf(RENV1))
        EXPECT_EQ(renv1.at(std::string(f.name)), f.lowMask()) << f.name;
    const BitField &epw = *findField(RENV1, "EPW");
    const BitField &etw = *findField(RENV1, "ETW");
    // The all-ones value selects the last item of each list.
    EXPECT_EQ(epw.items[epw.extract(0xFFFFFFFFu)], "Level output");
    EXPECT_EQ(etw.items[etw.extract(0xFFFFFFFFu)], "832ms");
    EXPECT_EQ(renv1.at("PMD"), 7u);
    EXPECT_EQ(renv1.at("IDL"), 7u);

    const auto renv2 = decodeByName(RENV2, 0xFFFFFFFFu);
    // EZD 15 means 16, since the stored value is the count less one.
    EXPECT_EQ(ezdCount(renv2.at("EZD")), 16);
    EXPECT_EQ(renv2.at("EIM"), 3u);
    EXPECT_EQ(renv2.at("PIM"), 3u);

    // 0x0F0F sets exactly the eight one-bit PV and PM fields.
    expectOnly(RIOP, 0x0F0F, {{"PV0", 1}, {"PV1", 1}, {"PV2", 1}, {"PV3", 1},
                              {"PM0", 1}, {"PM1", 1}, {"PM2", 1}, {"PM3", 1}});
}

TEST(BitFields, BuiltInDefaultsDecode)
{
    // kDefaultRenv1 is 0x8862C4 and kDefaultRmd is 0x1085: MOD 5 in the low four bits, with MSDP
    // and MSY taking bits 7 and 12.
    expectOnly(RENV1, kDefaultRenv1,
               {{"PMD", 4}, {"SDL", 1}, {"ORGL", 1}, {"STPL", 1}, {"STAM", 1}, {"ENDM", 1},
                {"ERCL", 1}, {"CDWS", 1}});
    expectOnly(RMD, kDefaultRmd, {{"MOD", 5}, {"MSDP", 1}, {"MSY", 1}});
    // The RENV2 default sets no field at all.
    expectOnly(RENV2, kDefaultRenv2, {});
    EXPECT_EQ(kDefaultRenv1, 8938180u);
    EXPECT_EQ(kDefaultRmd, 4229u);
}

// Fixed items are padded to a common width: " 12us", "  0us" and "832ms" all take five characters,
// and EZD runs from " 1" to "16".
TEST(BitFields, FixedItemsKeepTheirLeadingBlanks)
{
    const BitField &epw = *findField(RENV1, "EPW");
    const BitField &etw = *findField(RENV1, "ETW");
    const BitField &ezd = *findField(RENV2, "EZD");
    for (const BitField *f : {&epw, &etw, &ezd, findField(RENV1, "IDL")})
        EXPECT_TRUE(f->fixedItems) << f->name;
    EXPECT_FALSE(findField(RENV1, "ELM")->fixedItems);
    EXPECT_EQ(epw.items[0], " 12us");
    EXPECT_EQ(etw.items[0], "  0us");
    EXPECT_EQ(ezd.items[0], " 1");
    EXPECT_EQ(ezd.items[15], "16");
    EXPECT_EQ(findField(RIST, "ICMD")->caption,
              " Stop by immediately-command or decel-stop-command");
    EXPECT_EQ(findField(RSTS, "SPH1")->caption, "PH1");
    EXPECT_EQ(findField(RSTS, "SINT")->caption, "SINT");
    EXPECT_EQ(findField(RMD, "MOD")->itemTextBase, 163);
    EXPECT_EQ(findField(RIST, "ISDW")->labelText, 244);
}

TEST(BitFields, InsertReplacesOneFieldOnly)
{
    const BitField &mod = *findField(RMD, "MOD");
    // MOD covers bits 0 to 3: 0x1FFA becomes 0x1FF3, and 0x12 keeps only its low nibble 2.
    EXPECT_EQ(mod.insert(0x1FFAu, 3), 0x1FF3u);
    EXPECT_EQ(mod.insert(0x1085u, 0x12), 0x1082u); // too wide a value is cut to the field
    const BitField &mskp = *findField(RENV1, "MSKP");
    // MSKP is bit 31: 0x8862C4 becomes 0x808862C4.
    EXPECT_EQ(mskp.insert(kDefaultRenv1, 1), 0x808862C4u);
    EXPECT_EQ(mskp.extract(0x808862C4u), 1u);
}

TEST(BitFields, MergeKeepsTheBitsThePatternDialogDoesNotEdit)
{
    struct Case {
        int reg;
        uint32_t stored;
        uint32_t edited;
        uint32_t merged;
    };
    // Each register is tried all-ones against zero, so the merged value shows the masks directly.
    // For RENV1 the dialog owns 0xFC0010FF and the stored value keeps the complement 0x03FFEF00.
    const Case cases[] = {
        {RENV1, 0xFFFFFFFFu, 0x00000000u, 0x03FFEF00u},
        {RENV1, 0x00000000u, 0xFFFFFFFFu, 0xFC0010FFu},
        {RENV2, 0xFFFFFFFFu, 0x00000000u, 0xFFEFFFFDu},
        {RENV2, 0x00000000u, 0xFFFFFFFFu, 0x00100002u},
        {RMD, 0xFFFFu, 0x0000u, 0xFEBFu},
        {RMD, 0x0000u, 0xFFFFu, 0x0140u},
        {RMV, 0x1234u, 0x5678u, 0x5678u}, // not edited field by field: all from the dialog
    };
    for (const Case &c : cases)
        EXPECT_EQ(mergeEdited(c.reg, c.stored, c.edited), c.merged) << c.reg;
}

TEST(BitFields, EzdCountRoundTrips)
{
    // ezdStored is the count less one, clamped to 0..15: 0 gives 0 and 17 gives 15.
    for (int count = 1; count <= 16; ++count)
        EXPECT_EQ(ezdCount(ezdStored(count)), count);
    EXPECT_EQ(ezdStored(1), 0u);
    EXPECT_EQ(ezdStored(0), 0u);
    EXPECT_EQ(ezdStored(17), 15u);
}

TEST(BitFields, StatusTexts)
{
    // In 0x0A000F00, SZC reads 15 and SCM reads 10.
    const uint32_t rsts = 0x0A000F00u;
    EXPECT_EQ(szcText(findField(RSTS, "SZC")->extract(rsts)), " 15");
    // SZC text is two zero-padded digits after a blank.
    EXPECT_EQ(szcText(3), " 03");
    EXPECT_EQ(scmTextNumber(findField(RSTS, "SCM")->extract(rsts)), 225);
    // Codes 13 and 14 share one text number.
    const int expected[16] = {215, 216, 217, 218, 219, 220, 221, 222,
                              223, 224, 225, 226, 227, 233, 233, 228};
    for (uint32_t code = 0; code < 16; ++code)
        EXPECT_EQ(scmTextNumber(code), expected[code]) << code;
}

TEST(BitFields, RmgMultiplicationText)
{
    struct Case {
        double clockMHz;
        long m;
        const char *text;
    };
    // The cases agree with multiplication = clock / (0.008192 × (M + 1)): 9.8304 / (0.008192 ×
    // 1200) = 1.00, and M 299 gives 4.00. An M of 0 or less, or a zero clock, reads 0.00.
    const Case cases[] = {
        {9.8304, 1199, "1.00 X"}, {9.8304, 299, "4.00 X"}, {9.8304, 0, "0.00 X"},
        {9.8304, -1, "0.00 X"},   {0.024576, 2, "1.00 X"}, {0.0, 1199, "0.00 X"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rmgMultiplicationText(c.clockMHz, c.m), c.text) << c.clockMHz << " " << c.m;
}

TEST(BitFields, RmgFromClockAndMultiplication)
{
    struct Case {
        float clockMHz;
        float multiplication;
        long m;
        bool outOfRange, settable;
        const char *text;
    };
    // A multiplication whose v is just above 65536: d = 62499 / 4096.
    const float justAbove65536 = 62499.0f / 33554432.0f;
    // m holds the low 16 bits of the computed v, printed in upper-case hex with at least three
    // digits. outOfRange marks values above 4095 or a rejected M of 1, and settable is false where
    // v falls to zero or below or its low bits are 0.
    const Case cases[] = {
        {9.8304f, 1.0f, 1199, false, true, "4AF h"},
        {9.8304f, 0.25f, 4799, true, true, "12BF h"},         // above 4095
        {9.8304f, 0.0f, 0, false, false, "000 h"},            // d = 0: q = 1, v = 0
        {0.024576f, 1.0f, 2, false, true, "002 h"},
        {0.016384f, 1.0f, 1, true, true, "001 h"},            // M = 1 is refused by the chip
        {0.0f, 1.0f, 0xFFFF, false, false, "FFFF h"},         // v = -1: the low 16 bits of -1
        {9.8304f, 2000.0f, 0, false, false, "000 h"},         // beyond the clock: -1 < v < 0
        {9.8304f, 0.01f, 119999 & 0xFFFF, true, true, "D4BF h"}, // v = 119999: its low 16 bits
        {1.0f, justAbove65536, 0, true, false, "000 h"},      // v = 65536.05: low 16 bits 0
        {1e30f, 1.0f, 0xFFFF, true, true, "FFFF h"},          // beyond 32 bits: 0x7FFFFFFF
        {1e30f, 1e-30f, 0xFFFF, true, true, "FFFF h"},        // infinite
    };
    for (const Case &c : cases) {
        const RmgChoice r = computeRmg(c.clockMHz, c.multiplication);
        EXPECT_EQ(r.m, c.m) << c.clockMHz << " " << c.multiplication;
        EXPECT_EQ(r.outOfRange, c.outOfRange) << c.clockMHz << " " << c.multiplication;
        EXPECT_EQ(r.settable, c.settable) << c.clockMHz << " " << c.multiplication;
        EXPECT_EQ(rmgValueText(r.m), c.text);
    }
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity over infinity is NaN, which must give M 0, neither out of range nor settable.
    const RmgChoice nan = computeRmg(inf, inf);
    EXPECT_EQ(nan.m, 0);
    EXPECT_FALSE(nan.outOfRange);
    EXPECT_FALSE(nan.settable);
}

// The pictures are drawn from these signals; what makes them right is how
// the two directions differ in each mode.
TEST(BitFields, PulseModeSignalsTellTheDirectionsApart)
{
    // Counts level changes; 8 changes are four pulses.
    auto pulses = [](std::string_view s) {
        int edges = 0;
        for (size_t i = 1; i < s.size(); ++i)
            edges += s[i] != s[i - 1];
        return edges;
    };
    auto constant = [](std::string_view s) { return s.find_first_not_of(s[0]) == s.npos; };
    for (uint32_t m = 0; m < 8; ++m) {
        const PulseModeSignals p = pulseModeSignals(m);
        for (std::string_view s : {p.outPositive, p.dirPositive, p.outNegative, p.dirNegative}) {
            EXPECT_EQ(s.size(), p.outPositive.size()) << m;
            EXPECT_EQ(s.find_first_not_of("HL"), s.npos) << m;
        }
        if (m < 4) { // pulses on OUT, a level on DIR that differs per direction
            EXPECT_EQ(p.outPositive, p.outNegative) << m;
            EXPECT_EQ(pulses(p.outPositive), 8) << m;
            // Bit 0 of the mode picks the resting level of OUT, and bit 1 the DIR level for the
            // positive direction.
            EXPECT_EQ(p.outPositive[0], (m & 1) ? 'L' : 'H') << m; // resting level
            EXPECT_TRUE(constant(p.dirPositive) && constant(p.dirNegative)) << m;
            EXPECT_EQ(p.dirPositive[0], (m & 2) ? 'L' : 'H') << m;
            EXPECT_NE(p.dirPositive[0], p.dirNegative[0]) << m;
        } else if (m < 6) { // one pulsing line per direction
            EXPECT_EQ(pulses(p.outPositive), 8) << m;
            EXPECT_TRUE(constant(p.dirPositive)) << m;
            EXPECT_TRUE(constant(p.outNegative)) << m;
            EXPECT_EQ(pulses(p.dirNegative), 8) << m;
        } else { // 90 degrees apart: the leading line swaps with the direction
            EXPECT_EQ(p.outPositive, p.dirNegative) << m;
            EXPECT_EQ(p.dirPositive, p.outNegative) << m;
            const size_t outFirst = p.outPositive.find('H'), dirFirst = p.dirPositive.find('H');
            // In mode 6 OUT rises before DIR in the positive direction; in mode 7 DIR leads.
            EXPECT_EQ(outFirst < dirFirst, m == 6) << m;
        }
    }
    // Mode 12 must draw as mode 4, the two sharing their low three bits.
    EXPECT_EQ(pulseModeSignals(12).outPositive, pulseModeSignals(4).outPositive);
}

TEST(BitFields, RegisterFromDoubleTruncatesToTheLow32Bits)
{
    struct Case {
        double value;
        uint32_t reg;
    };
    // The value is truncated toward zero and its low 32 bits kept. So -0.5 gives 0, -1 gives
    // 0xFFFFFFFF and 2^32 wraps to 0, while 1e300 saturates to all ones and NaN gives 0.
    const Case cases[] = {
        {4294967295.0, 0xFFFFFFFFu}, {2155905152.0, 0x80808080u}, {4229.9, 4229u},
        {-0.5, 0u},                  {-1.0, 0xFFFFFFFFu},         {4294967296.0, 0u},
        {1e300, 0xFFFFFFFFu},        {std::nan(""), 0u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(registerFromDouble(c.value), c.reg) << c.value;
}
