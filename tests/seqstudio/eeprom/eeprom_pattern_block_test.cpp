/*
 * Checks how one EEPROM pattern slot is turned back into a pattern record and a text block. Slots
 * are built by packing register words and passed to patternFromEepromSlot. The result is either
 * compared field by field or formatted with formatPatternBlock and split on CRLF, so single value
 * lines can be checked. A whole read-back file from readBackDataFile is then parsed again with
 * parseEepromDataFile, which ties the formatter to the data-file reader. Register numbers are
 * one-based, so register r sits at index r - 1 of a word array.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "eeprom/eeprom_pattern_block.h"
#include "pattern/eeprom_data_file.h"

using namespace pattern;

namespace {

// Packs the words into a slot image by way of int64 values. words[0] holds register 1, the layout
// the tests rely on when they set words[reg - 1].
regmap::OperationImage slotOf(std::array<uint32_t, kPatternWords> words)
{
    int64_t values[kPatternWords];
    for (int i = 0; i < kPatternWords; ++i)
        values[i] = words[i];
    return regmap::packZeroBased(values);
}

// The registers the designer computes from its form defaults, positioning
// mode, direction plus, STAUD1.
std::array<uint32_t, kPatternWords> designerDefaults()
{
    return {0, 0x008862C4, 0, 0, 9829, 9829, 1199, 749, 500, 1000, 0, 2000, 0x1085, 0x43};
}

// Every byte is 0xFF, the state of a slot that was never written.
regmap::OperationImage erasedSlot()
{
    regmap::OperationImage slot;
    slot.fill(0xFF);
    return slot;
}

TEST(EepromPatternBlock, ErasedSlotIsTheEmptyPattern)
{
    // The block's lines end in CRLF, so splitting on CRLF leaves an empty string at index 0,
    // before the header, and three empty strings at the end.
    const QStringList lines =
        QString::fromUtf8(formatPatternBlock(9, eeprom::patternFromEepromSlot(erasedSlot())))
            .split("\r\n");
    const QStringList expected = {
        "", "# PATTERN 09 --------------------------", "#COMMENT-----", "_", "#work value------",
        "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", " ", "", "#Reg value------", "",
        "0", "8938176", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "4101", "0", "", "", ""};
    // Even an erased slot gives a block with fixed, nonzero register values rather than all-0xFF
    // words.
    EXPECT_EQ(lines, expected);
}

TEST(EepromPatternBlock, DesignerInputsAreWorkedBackFromTheRegisters)
{
    const PatternRecord r = eeprom::patternFromEepromSlot(slotOf(designerDefaults()));
    EXPECT_EQ(r.workValues, (std::array<QString, 6>{"1000", "2000", "9.8304", "500", "1000", "1000"}));
    EXPECT_EQ(r.constantSpeed, 0);
    EXPECT_EQ(r.sCurve, 0);
    EXPECT_EQ(r.halfMagnification, 0);
    EXPECT_EQ(r.commandIndex, CommandSTAUD1);
    EXPECT_EQ(r.modeIndex, 4);
    EXPECT_EQ(r.direction, 'P');
    EXPECT_EQ(r.words, designerDefaults());
    EXPECT_TRUE(r.comment.isEmpty());
    EXPECT_TRUE(PatternIsDefined(r));

    // S-curve ramps of the same length: RUR 4914 with MSMD set.
    auto scurve = designerDefaults();
    // With MSMD set in RMD, ramp registers of 4914, against 9829 for the linear default, still
    // work back to up and down times of 1000.
    scurve[regmap::RUR - 1] = scurve[regmap::RDR - 1] = 4914;
    scurve[regmap::RMD - 1] = 0x10A5;
    const PatternRecord s = eeprom::patternFromEepromSlot(slotOf(scurve));
    EXPECT_EQ(s.workValues[WorkUpTime], "1000");
    EXPECT_EQ(s.workValues[WorkDownTime], "1000");
    EXPECT_EQ(s.sCurve, 1);
}

TEST(EepromPatternBlock, FieldRules)
{
    struct Case {
        const char *label;
        int reg;
        uint32_t value;
        int line; // 1..12 value line of the block
        const char *expected;
    };
    const Case cases[] = {
        {"RMG 0: rate 1200", regmap::RMG, 0, 1, "1200000"},
        {"RMG 0: not half", regmap::RMG, 0, 9, "0"},
        {"RMG 1199: rate exactly 1", regmap::RMG, 1199, 9, "0"},
        {"RMG 1200: half", regmap::RMG, 1200, 9, "1"},
        {"RMG 2399: FL at x 0.5", regmap::RMG, 2399, 4, "250"},
        {"STAFL is constant speed", regmap::RCOM, 0x40, 7, "1"},
        {"STAFH2 is constant speed", regmap::RCOM, 0x42, 10, "0"},
        {"STAUD2 ramps", regmap::RCOM, 0x44, 7, "0"},
        {"STAUD2 command index", regmap::RCOM, 0x44, 10, "1"},
        {"MOD 3", regmap::RMD, 0x1083, 11, "2"},
        {"MOD 6", regmap::RMD, 0x1086, 11, "5"},
        {"MOD 7 has no mode", regmap::RMD, 0x1087, 11, "0"},
        {"MDIR", regmap::RMD, 0x1095, 12, "M"},
        {"MSMD", regmap::RMD, 0x10A5, 8, "1"},
        // S-curve with an S section: (500 + 2 * 100) * 9830 * 2 ticks.
        {"S section RUS", regmap::RMD, 0x10A5, 5, "1000"},
        {"RMV", regmap::RMV, 0xFFFFFFF, 2, "268435455"},
    };
    for (const Case &c : cases) {
        auto words = designerDefaults();
        words[c.reg - 1] = c.value;
        // Only this case also adds an S section. RUR drops to 9830 * 500 / 700 - 1 = 7020 so that
        // the ramp time, and with it the checked value of 1000, stays the same.
        if (std::string(c.label) == "S section RUS") {
            words[regmap::RUS - 1] = 100;
            words[regmap::RUR - 1] = 9830 * 500 / 700 - 1; // same ramp time
        }
        const QStringList lines = QString::fromUtf8(formatPatternBlock(
                                                        0, eeprom::patternFromEepromSlot(slotOf(words))))
                                      .split("\r\n");
        const int index = c.line == 0 ? 3 : 4 + c.line; // value line 0 is the comment
        EXPECT_EQ(lines[index].toStdString(), c.expected) << c.label;
    }
}

TEST(EepromPatternBlock, ReadBackFileLoadsLikeAnyDataFile)
{
    // Every slot is erased except slot 7, so the file mixes one real block with empty ones.
    std::array<regmap::OperationImage, kPatternCount> images;
    images.fill(erasedSlot());
    images[7] = slotOf(designerDefaults());
    const QByteArray file = eeprom::readBackDataFile(images, "PCver 1.04 / CPUver 12");
    const QStringList lines = QString::fromUtf8(file).split("\r\n");
    EXPECT_EQ(lines[1], "#  KVR48 EEPROM set data file (Ver = PCver 1.04 / CPUver 12)");
    EXPECT_EQ(lines[2], "#     Read form EEPROM");

    // The table starts from new-project defaults, so the checks below show that the parser
    // overwrote every slot, the erased ones included.
    PatternTable table = newProjectPatternTable(defaultDesignRegisters());
    const DataFileReadSummary summary = parseEepromDataFile(file, table);
    // There are 32 blocks of 27 value lines each.
    EXPECT_EQ(summary.valueLines, 32 * 27);
    EXPECT_EQ(table[7], eeprom::patternFromEepromSlot(images[7]));
    // Erased slots read back with the same fixed registers seen in the formatted erased block,
    // with direction 0, and not in use.
    for (int n : {0, 6, 8, 31}) {
        EXPECT_EQ(table[n].word(regmap::RENV1), 8938176u);
        EXPECT_EQ(table[n].word(regmap::RMD), 4101u);
        EXPECT_FALSE(PatternInUse(table[n]));
        EXPECT_EQ(table[n].direction, 0);
    }
}

} // namespace
