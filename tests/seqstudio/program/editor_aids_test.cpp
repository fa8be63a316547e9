/*
 * Checks findText's search direction, case handling and whole-word matching on one three-line
 * text, and checks readLeadingInteger on leading digits, blanks, signs and an oversized number.
 */
#include "program/editor_aids.h"

#include <gtest/gtest.h>

using namespace seqprog;

TEST(FindText, DownUpCaseAndWholeWords)
{
    const QString text = "JMP end\n:End\nHALT # the ending end";
    struct Case {
        const char *what;
        int from;
        FindOptions options;
        int expected;
    };
    // Options read as down, case-sensitive and whole word. Going up, a match counts only if it
    // ends at or before from: from 26, the match at 24 ends at 27 and is skipped, giving 9. The
    // text is 34 characters long.
    const Case cases[] = {
        {"end", 0, {true, false, false}, 4},
        {"end", 5, {true, false, false}, 9},          // case ignored: ":End"
        {"end", 5, {true, true, false}, 24},          // "ending"
        {"end", 5, {true, true, true}, 31},           // only the whole word
        {"end", 34, {true, false, false}, -1},
        {"end", 31, {false, false, false}, 24},       // up: wholly before the start point
        {"end", 26, {false, false, false}, 9},
        {"end", 6, {false, false, false}, -1},        // "end" at 4 ends after 6
        {"end", 7, {false, false, false}, 4},
        {"END", 40, {false, true, true}, -1},
        {"", 0, {true, false, false}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findText(text, c.what, c.from, c.options), c.expected) << c.what << " from " << c.from;
}

TEST(InputNumber, LeadingDigitsOnly)
{
    // A leading blank is skipped and a minus sign is kept. Fourteen digits read as 999999999.
    const std::pair<const char *, long long> cases[] = {
        {"255", 255}, {"12abc", 12}, {"abc", 0}, {"", 0}, {" 7", 7}, {"-1", -1}, {"99999999999999", 999999999},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(readLeadingInteger(text), value) << text;
}
