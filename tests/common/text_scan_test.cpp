/*
 * Checks the line tokenizer and the hex text reader used on text input. The tokenizer splits on
 * runs of blanks and tabs up to the first CR, LF or NUL. It keeps at most five tokens of at most
 * 255 characters each and flags what it drops or cuts. The reader gathers hex digits until a
 * blank, h, H or line end, passing over any other character.
 */
#include "common/hex_text_reader.h"
#include "common/line_tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

using textscan::readHexText;
using textscan::tokenizeLine;

TEST(LineTokenizer, CutsAtRunsOfBlanksAndTabsUpToTheLineEnd)
{
    struct Case {
        std::string_view line;
        std::vector<std::string> tokens;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", {}},
        {" \t \t", {}},
        {"HALT", {"HALT"}},
        {"  WAIT\t\t 10  ", {"WAIT", "10"}},
        {"JNZ REG0,x\tloop", {"JNZ", "REG0,x", "loop"}},
        {"P1 41 1 1 remark\r\n", {"P1", "41", "1", "1", "remark"}},
        {"A B\rC D", {"A", "B"}},
        {"A B\nC D", {"A", "B"}},
        {"A\rB", {"A"}},
        {"A B\0C"sv, {"A", "B"}},
        {"\nA", {}},
    };
    for (const Case &c : cases) {
        const auto result = tokenizeLine(c.line);
        EXPECT_EQ(result.tokens, c.tokens) << c.line;
        EXPECT_FALSE(result.tokensDropped) << c.line;
        EXPECT_FALSE(result.tokenCut) << c.line;
    }
}

TEST(LineTokenizer, TakesAtMostFiveTokens)
{
    const auto five = tokenizeLine("1 2 3 4 5");
    EXPECT_EQ(five.size(), 5u);
    EXPECT_FALSE(five.tokensDropped);

    // Tokens past the fifth are dropped and tokensDropped is set; trailing blanks and line ends
    // alone do not set it.
    const auto seven = tokenizeLine("1 2 3 4 5 6 7\n");
    EXPECT_EQ(seven.tokens, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(seven.tokensDropped);
    EXPECT_EQ(seven[4], "5");
    // Indexing past the last token gives an empty string instead of failing.
    EXPECT_EQ(seven[5], ""); // past the end reads as empty

    EXPECT_FALSE(tokenizeLine("1 2 3 4 5   \t\r\n").tokensDropped); // trailing blanks only
}

TEST(LineTokenizer, CutsAnOverlongTokenAndSkipsItsRest)
{
    const std::string exact(255, 'a');
    const auto fits = tokenizeLine(exact + " next");
    EXPECT_EQ(fits[0], exact);
    EXPECT_EQ(fits[1], "next");
    EXPECT_FALSE(fits.tokenCut);

    const std::string longer = std::string(255, 'b') + "TAIL";
    // A token longer than 255 characters keeps its first 255, its rest is skipped up to the next
    // blank, and tokenCut is set.
    const auto cut = tokenizeLine("x " + longer + " next");
    ASSERT_EQ(cut.size(), 3u); // the cut-off tail does not become a token
    EXPECT_EQ(cut[1], std::string(255, 'b'));
    EXPECT_EQ(cut[2], "next");
    EXPECT_TRUE(cut.tokenCut);
}

TEST(HexTextReader, ReadsDigitsUntilBlankOrH)
{
    struct Case {
        std::string_view text;
        uint32_t value;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"60", 0x60},
        {"60h", 0x60},
        {"60H", 0x60},
        {"0x60", 0x60},       // x passed over
        {"12 h", 0x12},       // stops at the blank
        {"9 3", 0x09},
        {"aBcDeF", 0xABCDEF},
        {"1-2_3.4", 0x1234},  // other characters passed over
        {"1\t2", 0x12},       // a tab is not a blank here
        {"h12", 0},
        {"12h34", 0x12},
        {"zz", 0},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"123456789", 0x23456789u}, // only the last eight digits stay
        {"8862C4\r\n", 0x8862C4},
        {"12\0" "34"sv, 0x12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readHexText(c.text), c.value) << c.text;
}
