// The table of where each language text is shown.
#include "i18n/language_slots.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

TEST(LanguageSlots, TableIsConsistent)
{
    // These are the only window classes a slot may name.
    const QSet<QString> windows = {"TForm1",  "TSetRENV1", "TSetRENV2", "TForm5",  "TForm6",
                                   "TForm7",  "TForm8",    "TForm9",    "TForm10", "TForm14",
                                   "TForm16", "TForm20",   "TForm21",   "TForm22"};
    // A (window, control, item) place may appear only once.
    std::set<std::tuple<QString, QString, int>> places;
    std::map<std::pair<QString, QString>, std::set<int>> listItems;
    int previousLine = 0;
    for (const LanguageSlot &s : LanguageSlots()) {
        // Rows must keep line numbers in non-decreasing order within 1..360 and never use an
        // unused line.
        EXPECT_GE(s.line, previousLine) << "rows in line order";
        previousLine = s.line;
        EXPECT_TRUE(s.line >= 1 && s.line <= 360) << s.line;
        EXPECT_FALSE(IsUnusedLanguageLine(s.line)) << s.line;
        EXPECT_TRUE(windows.contains(s.windowClass)) << s.windowClass;
        EXPECT_TRUE(places.insert({s.windowClass, s.control, s.item}).second)
            << "place filled twice: " << s.windowClass << " " << s.control << " " << s.item;
        // Only items above 0 are collected as list entries.
        if (s.item > 0)
            listItems[{s.windowClass, s.control}].insert(s.item);
    }
    // Every list is filled with items 1..n without gaps.
    for (const auto &[list, items] : listItems)
        EXPECT_EQ(*items.rbegin(), static_cast<int>(items.size())) << list.second.toStdString();
    // The loop above works because the items are distinct and at least 1: a largest item of n with
    // n items means exactly 1..n, while {1, 2, 4} fails since 4 is not 3. These three lists must
    // have 11, 4 and 6 entries.
    EXPECT_EQ(listItems.at({"TForm7", "S_MOD"}).size(), 11u);
    EXPECT_EQ(listItems.at({"TSetRENV2", "SetEIM"}).size(), 4u);
    EXPECT_EQ(listItems.at({"TForm14", "SelMode"}).size(), 6u);
}

TEST(LanguageSlots, SharedLinesReachEveryPlace)
{
    std::multimap<int, std::string> byLine;
    for (const LanguageSlot &s : LanguageSlots())
        byLine.insert({s.line, std::string(s.windowClass) + "." + s.control + "#" +
                                   std::to_string(s.item)});
    EXPECT_EQ(byLine.count(93), 8u);   // "Negative logic" in eight lists
    EXPECT_EQ(byLine.count(326), 3u);  // REG0, DEC0, REG_J00
    EXPECT_EQ(byLine.count(1), 0u);    // messages have no place
    EXPECT_EQ(byLine.find(13)->second, "TForm1.File#0");
    EXPECT_EQ(byLine.find(215)->second, "TForm9.led_SCM#0");
    int unused = 0;
    // Exactly 18 of the 360 lines are unused.
    for (int n = 1; n <= 360; ++n)
        unused += IsUnusedLanguageLine(n);
    EXPECT_EQ(unused, 18);
}

} // namespace
