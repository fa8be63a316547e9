// The register panel's rules: value texts, the byte editor's reading, key
// filter and byte split, the write frame, and the indicator redraw rule.

#include "service/register_editor.h"
#include "common/register_map.h"

#include <gtest/gtest.h>

using namespace regedit;

// The expected texts pad the hex form to the register's width: four digits for RFL, six for RDP,
// eight for RCUN, each followed by " h". The decimal form prints the value signed, so -1 held in
// RCUN reads "FFFFFFFF h" in hex but "-1" in decimal.
TEST(RegisterEditor, ValueTextsFollowWidthAndBase)
{
    EXPECT_EQ(valueText(regmap::RCUN, -1, false), "FFFFFFFF h");
    EXPECT_EQ(valueText(regmap::RCUN, -1, true), "-1");
    EXPECT_EQ(valueText(regmap::RDP, 0x123456, false), "123456 h");
    EXPECT_EQ(valueText(regmap::RFL, 1234, false), "04D2 h");
    EXPECT_EQ(valueText(regmap::RFL, 1234, true), "1234");
}

// readHexText takes either letter case and stops at the " h" suffix; an empty text reads as 0.
// readDecimalText wraps "-1" to all 32 bits set, stops at the first non-digit ("12x4" gives 12),
// and gives 0 when no digit comes first.
TEST(RegisterEditor, ReadsTypedAndPastedText)
{
    EXPECT_EQ(readHexText("12 h"), 0x12u);
    EXPECT_EQ(readHexText("1a2B"), 0x1A2Bu);
    EXPECT_EQ(readHexText(""), 0u);
    EXPECT_EQ(readDecimalText("1234"), 1234u);
    EXPECT_EQ(readDecimalText("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(readDecimalText("12x4"), 12u);
    EXPECT_EQ(readDecimalText("abc"), 0u);
}

// Only hex digits pass in hex mode, and only decimal digits in decimal mode. Sign, space, point,
// 'x' and the 'h' of the suffix are refused, while backspace passes in both modes.
TEST(RegisterEditor, KeyFilterAndLimit)
{
    for (QChar c : QStringLiteral("0123456789abcdefABCDEF"))
        EXPECT_TRUE(acceptsKey(c, true)) << c.toLatin1();
    for (QChar c : QStringLiteral("gGhH -x.+"))
        EXPECT_FALSE(acceptsKey(c, true)) << c.toLatin1();
    for (QChar c : QStringLiteral("aF -+."))
        EXPECT_FALSE(acceptsKey(c, false)) << c.toLatin1();
    EXPECT_TRUE(acceptsKey(QChar(u'7'), false));
    EXPECT_TRUE(acceptsKey(kBackspace, true));
    EXPECT_TRUE(acceptsKey(kBackspace, false));
    // The hex limit is two digits per byte, so a 3-byte register allows 6 characters; decimal mode
    // returns 0.
    EXPECT_EQ(inputLimit(3, true), 6);
    EXPECT_EQ(inputLimit(1, true), 2);
    EXPECT_EQ(inputLimit(4, false), 0);
}

TEST(RegisterEditor, ByteSplitLeftAlignsTheRegistersBytes)
{
    struct Case {
        uint32_t value;
        int width;
        std::array<QString, 4> bytes;
    };
    // The register's bytes fill the first slots, most significant first, and the slots past its
    // width read "00". For 0x12345678 at width 3 the top byte 12 is dropped, giving 34 56 78 00.
    const Case cases[] = {
        {0x12345678, 4, {"12", "34", "56", "78"}},
        {0x12345678, 3, {"34", "56", "78", "00"}},
        {1234, 2, {"04", "D2", "00", "00"}},
        {0x1FF, 1, {"FF", "00", "00", "00"}}, // wider than the register: cut
        {0, 2, {"00", "00", "00", "00"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitBytes(c.value, c.width), c.bytes) << c.value << " " << c.width;
}

// The second argument comes back as count, but how many labels are copied follows the address.
// 0x19 takes two labels, 0x16 three, 0x2C one and 0x08 all four, whatever the second argument
// says; the remaining bytes are zero.
TEST(RegisterEditor, WriteFrameTakesOnlyTheBytesOfTheFrame)
{
    const RegisterWrite rfl = writeFromByteLabels(0x19, 4, {"04", "D2", "AA", "BB"});
    EXPECT_EQ(rfl.count, 4);
    EXPECT_EQ(rfl.bytes, (std::array<uint8_t, 4>{0x04, 0xD2, 0, 0}));
    const RegisterWrite rdp = writeFromByteLabels(0x16, 5, {"01", "02", "03", "04"});
    EXPECT_EQ(rdp.bytes, (std::array<uint8_t, 4>{1, 2, 3, 0}));
    const RegisterWrite one = writeFromByteLabels(0x2C, 3, {"7F", "01", "02", "03"});
    EXPECT_EQ(one.bytes, (std::array<uint8_t, 4>{0x7F, 0, 0, 0}));
    const RegisterWrite four = writeFromByteLabels(0x08, 6, {"00", "88", "62", "C4"});
    EXPECT_EQ(four.bytes, (std::array<uint8_t, 4>{0x00, 0x88, 0x62, 0xC4}));
}

// What the panel marks red: a typed decimal the register cannot hold.
TEST(RegisterEditor, DecimalOverflowPerWidth)
{
    struct Case {
        const char *text;
        int width;
        bool overflows;
    };
    // The limits follow the width: 255 for one byte, 16777215 for three. Width 4 takes both the
    // signed floor -2147483648 and the unsigned ceiling 4294967295. A negative value in a 2-byte
    // register overflows, while an empty text does not.
    const Case cases[] = {{"255", 1, false},       {"256", 1, true},         {"-1", 2, true},
                          {"16777215", 3, false},  {"-2147483648", 4, false}, {"4294967295", 4, false},
                          {"4294967296", 4, true}, {"-2147483649", 4, true},  {"99999999999999999999", 4, true},
                          {"", 2, false}};
    for (const Case &c : cases)
        EXPECT_EQ(regedit::decimalOverflows(QString::fromLatin1(c.text), c.width), c.overflows) << c.text;
}

TEST(RegisterEditor, DialogValuesGoIntoTheInputInItsBase)
{
    // Unlike valueText, the hex form is always eight digits with no " h", and decimal reads
    // 0xFFFFFFFF as signed -1.
    EXPECT_EQ(dataInText(0x8862C4, false), "008862C4");
    EXPECT_EQ(dataInText(0xFFFFFFFF, true), "-1");
}

TEST(RegisterEditor, IndicatorsAreForcedFor39DrawsThenOnlyOnChange)
{
    IndicatorRule rule;
    // The first 39 calls draw even with nothing changed, and ForcedLedRedraws counts them. After
    // that a call draws only when the first two arguments differ in a bit of the third.
    for (int i = 0; i < 39; ++i)
        EXPECT_TRUE(rule.shouldDraw(0, 0, 1)) << i;
    EXPECT_EQ(rule.ForcedLedRedraws, 39);
    EXPECT_FALSE(rule.shouldDraw(0, 0, 1));
    EXPECT_FALSE(rule.shouldDraw(0x10, 0x00, 0x01)); // change outside the mask
    EXPECT_TRUE(rule.shouldDraw(0x01, 0x00, 0x01));
    EXPECT_EQ(rule.ForcedLedRedraws, 39);
}

#include "base/window_placement.h"

TEST(WindowPlacement, PairsAreCentredOrPushedAgainstTheEdges)
{
    const QRect screen(0, 0, 1280, 900);
    // Case 1: the pair is 400+600=1000 wide, so x=(1280-1000)/2=140 and the second window sits at
    // 140+400=540. Both take y=(900-500)/2=200, from the taller window.
    PairPlacement p = placeSideBySide(QSize(400, 420), QSize(600, 500), screen);
    EXPECT_EQ(p.first, QPoint(140, 200));
    EXPECT_EQ(p.second, QPoint(540, 200));

    // Case 2: 1400 wide and 1000 tall do not fit 1280x900, so the pair starts at the screen's
    // corner.
    p = placeSideBySide(QSize(700, 420), QSize(700, 1000), screen);
    EXPECT_EQ(p.first, QPoint(0, 0));
    EXPECT_EQ(p.second, QPoint(700, 0));

    // Case 3: x is 100+(1000-600)/2=300 inside the offset screen, and y is taken from the last
    // argument, 600.
    p = placeSideBySide(QSize(300, 200), QSize(300, 200), QRect(100, 50, 1000, 800), 600);
    EXPECT_EQ(p.first, QPoint(300, 600));
    EXPECT_EQ(p.second, QPoint(600, 600));
}
