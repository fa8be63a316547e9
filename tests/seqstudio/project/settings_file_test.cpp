// The settings file: defaults, positional reading, writing and round trips.
#include "i18n/language_folder.h"
#include "project/settings_file.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The lines a reader counts, as a file would hold them.
QByteArray CountedFile(const QStringList &lines)
{
    // Joins the lines with LF, ends with one more LF and encodes the result as UTF-8, the form in
    // which ParseSettings receives file contents.
    return (lines.join('\n') + '\n').toUtf8();
}

// Builds 34 counted lines. Indexes 0-19 are the display flags for items 1 to 20, with odd items
// "hex", and index 20 is the language. Indexes 21 to 23 are three register numbers, 21 being
// RENV1, and 24-33 are the folder and file of the five recent slots.
QStringList FullCountedLines()
{
    QStringList lines;
    for (int j = 1; j <= 20; ++j)
        lines << (j % 2 ? "hex" : "dec");
    lines << "English" << "-1" << "5" << "4229";
    for (int slot = 0; slot < 5; ++slot)
        lines << QString("/p/%1").arg(slot) << QString("P%1.vxj").arg(slot);
    return lines;
}

TEST(SettingsFile, DefaultsWhenTheFileIsMissing)
{
    // A path that cannot be read gives the built-in defaults rather than an error.
    const SettingsFile s = ReadSettingsFile("/nonexistent/HXM5847.ini");
    for (int j = 1; j <= 20; ++j)
        EXPECT_TRUE(s.hexDisplay[j]);
    EXPECT_EQ(s.language, DefaultLanguageName());
    // RENV1's default word is 0x008862C4, and RMD's is 0x1085, the same 4229 that FullCountedLines
    // uses.
    EXPECT_EQ(SettingsRegisterWord(s.renv1Working), 0x008862C4u);
    EXPECT_EQ(s.renv2Working, 0);
    EXPECT_EQ(SettingsRegisterWord(s.rmdWorking), 0x1085u);
    for (const RecentProject &slot : s.recentProjects)
        EXPECT_TRUE(slot.isEmpty());
}

TEST(SettingsFile, WritesTheKnownLayout)
{
    SettingsFile s;
    s.language = "English";
    s.hexDisplay[2] = false;
    // This value is above the signed range; it is written as -1 under the comment 0xFFFFFFFF.
    s.renv1Working = 4294967295.0; // written as a negative decimal
    s.recentProjects[1] = {"/home/u/p", "p.vxj"};
    const QString text = QString::fromUtf8(FormatSettings(s));
    const QStringList lines = text.split('\n');
    // Layout: indexes 0-2 are the header and 3 is '#'; 4-23 hold the 20 display flags; 24 is '#',
    // 25 the language and 26 '#'. Then 27-32 hold a comment and a decimal for each of RENV1, RENV2
    // and RMD, 33 is the recent header, 34-43 are five folder/file pairs, and 44-45 are the USB
    // module.
    ASSERT_EQ(lines.size(), 47); // 46 lines and the final line end
    EXPECT_EQ(lines[0], QString(38, '#'));
    EXPECT_EQ(lines[1], "#  HXM5847 environment setting file");
    EXPECT_EQ(lines[2], QString(38, '#'));
    EXPECT_EQ(lines[3], "#");
    EXPECT_EQ(lines[4], "hex");
    EXPECT_EQ(lines[5], "dec");
    EXPECT_EQ(lines[24], "#");
    EXPECT_EQ(lines[25], "English");
    EXPECT_EQ(lines[26], "#");
    EXPECT_EQ(lines[27], "# RENV1=0xFFFFFFFF");
    EXPECT_EQ(lines[28], "-1");
    EXPECT_EQ(lines[29], "# RENV2=0x00000000");
    EXPECT_EQ(lines[30], "0");
    EXPECT_EQ(lines[31], "# RMD=0x00001085");
    EXPECT_EQ(lines[32], "4229");
    EXPECT_EQ(lines[33], "#Project used recently");
    // Empty recent slots are written as "-" and "-", so slot 1 at indexes 36 and 37 follows a
    // blank slot 0.
    EXPECT_EQ(lines.mid(34, 4), (QStringList{"-", "-", "/home/u/p", "p.vxj"}));
    EXPECT_EQ(lines[43], "-");
    EXPECT_EQ(lines[44], "#USB module chosen last (serial number or port)");
    EXPECT_EQ(lines[45], "-"); // none chosen
    EXPECT_EQ(lines[46], "");
}

TEST(SettingsFile, RoundTripKeepsEveryItem)
{
    QTemporaryDir dir;
    SettingsFile s;
    for (int j = 1; j <= 20; ++j)
        s.hexDisplay[j] = j % 3 != 0;
    // A non-ASCII language and a folder with a space check that text items read back unchanged.
    s.language = QString::fromUtf8("日本語テスト");
    s.renv1Working = -1;
    s.renv2Working = 0x80000000u;
    s.rmdWorking = 0x1FFA;
    s.recentProjects[0] = {"/work/a b", "a b.vxj"};
    s.recentProjects[4] = {"/work/last", "last.vxj"};
    const QString path = SettingsFilePath(dir.path());
    ASSERT_TRUE(WriteSettingsFile(path, s));

    const SettingsFile r = ReadSettingsFile(path);
    EXPECT_EQ(r.hexDisplay, s.hexDisplay);
    EXPECT_EQ(r.language, s.language);
    // The default and the working RENV1 both read back as the one stored word.
    EXPECT_EQ(SettingsRegisterWord(r.renv1Default), 0xFFFFFFFFu);
    EXPECT_EQ(SettingsRegisterWord(r.renv1Working), 0xFFFFFFFFu);
    EXPECT_EQ(SettingsRegisterWord(r.renv2Working), 0x80000000u);
    EXPECT_EQ(SettingsRegisterWord(r.rmdWorking), 0x1FFAu);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.recentProjects[i].folder, s.recentProjects[i].folder) << i;
        EXPECT_EQ(r.recentProjects[i].fileName, s.recentProjects[i].fileName) << i;
    }
    // A second write of what was read gives the same bytes.
    EXPECT_EQ(FormatSettings(r), FormatSettings(s));
}

TEST(SettingsFile, PositionalReadingEdgeCases)
{
    // Upper-case "HEX" is decimal; only "hex" selects hexadecimal.
    QStringList lines = FullCountedLines();
    // Flag comparison is exact: "HEX", and "hex " with a trailing blank, both read as decimal.
    lines[0] = "HEX";
    lines[2] = "hex ";
    SettingsFile s = ParseSettings(CountedFile(lines));
    EXPECT_FALSE(s.hexDisplay[1]);
    EXPECT_FALSE(s.hexDisplay[3]);
    EXPECT_FALSE(s.hexDisplay[2]);
    // hexDisplay is indexed from 1, so lines[4] feeds hexDisplay[5].
    EXPECT_TRUE(s.hexDisplay[5]);
    EXPECT_EQ(SettingsRegisterWord(s.renv1Default), 0xFFFFFFFFu);

    // Comment lines anywhere leave every item in place.
    QStringList commented;
    // Putting "# note" before every line doubles the file but moves no item.
    for (const QString &line : FullCountedLines())
        commented << "# note" << line;
    const SettingsFile c = ParseSettings(CountedFile(commented));
    const SettingsFile plain = ParseSettings(CountedFile(FullCountedLines()));
    EXPECT_EQ(FormatSettings(c), FormatSettings(plain));
    EXPECT_EQ(plain.recentProjects[4].fileName, "P4.vxj");

    // Deleting a counted line shifts every later item up by one.
    lines = FullCountedLines();
    // Index 19 is the flag for item 20. Once it is removed, the language line lands there, "-1"
    // becomes the language, and slot 0's file name becomes its folder.
    lines.removeAt(19);
    s = ParseSettings(CountedFile(lines));
    EXPECT_FALSE(s.hexDisplay[20]); // now reads "English"
    EXPECT_EQ(s.language, "-1");
    EXPECT_EQ(s.recentProjects[0].folder, "P0.vxj");

    // Folder "0" is an empty slot and is written back as "-" and "-".
    lines = FullCountedLines();
    // Index 26 is slot 1's folder.
    lines[26] = "0";
    s = ParseSettings(CountedFile(lines));
    EXPECT_TRUE(s.recentProjects[1].isEmpty());
    EXPECT_TRUE(QString::fromUtf8(FormatSettings(s)).contains("/p/0\nP0.vxj\n-\n-\n/p/2\n"));

    // A short file leaves the later items at their defaults.
    s = ParseSettings(CountedFile(FullCountedLines().mid(0, 27)));
    EXPECT_EQ(s.recentProjects[0].fileName, "P0.vxj");
    EXPECT_EQ(s.recentProjects[1].folder, "/p/1");
    EXPECT_EQ(s.recentProjects[1].fileName, "-");
    EXPECT_TRUE(s.recentProjects[2].isEmpty());
}

TEST(SettingsFile, NumbersReadLikeSignedDecimal)
{
    // Leading blanks and a sign are accepted and reading stops at the first non-digit. Text
    // without digits gives 0. Out-of-range values clamp to the int32 limits before their bits
    // become the word.
    const std::pair<const char *, uint32_t> cases[] = {
        {"-1", 0xFFFFFFFFu}, {"  +12xyz", 12u},          {"abc", 0u},          {"", 0u},
        {"4229", 0x1085u},   {"99999999999", 0x7FFFFFFFu}, {"-99999999999", 0x80000000u},
    };
    for (const auto &[text, word] : cases) {
        QStringList lines = FullCountedLines();
        // Index 21 feeds renv1Default.
        lines[21] = text;
        EXPECT_EQ(SettingsRegisterWord(ParseSettings(CountedFile(lines)).renv1Default), word)
            << text;
    }
}

TEST(SettingsFile, ReadsShiftJisFilesWithCrLf)
{
    QStringList lines = FullCountedLines();
    lines[20] = QString::fromUtf8("日本語");
    lines[24] = QString::fromUtf8("C:\\作業\\プロジェクト");
    // CP932 must be available to QStringEncoder; the ASSERT stops the test where it is not.
    QStringEncoder cp932("CP932");
    ASSERT_TRUE(cp932.isValid());
    // A leading comment and CRLF line ends, with the whole file in CP932 rather than UTF-8.
    const QByteArray bytes = cp932(QString("# comment\r\n") + lines.join("\r\n") + "\r\n");
    const SettingsFile s = ParseSettings(bytes);
    EXPECT_EQ(s.language, lines[20]);
    EXPECT_EQ(s.recentProjects[0].folder, lines[24]);
    EXPECT_EQ(s.recentProjects[4].fileName, "P4.vxj");
}

TEST(SettingsFile, TextItemsStayOnOneLine)
{
    SettingsFile s;
    s.language = "Bad\nName";
    s.recentProjects[0] = {"/a\r\nb", "c.vxj"};
    // Line breaks inside text items are written as a blank, so "Bad\nName" reads back as "Bad
    // Name" and no later item moves.
    const SettingsFile r = ParseSettings(FormatSettings(s));
    EXPECT_EQ(r.language, "Bad Name");
    EXPECT_EQ(r.recentProjects[0].fileName, "c.vxj");
    // RMD still reading its default shows that the count of items was not disturbed.
    EXPECT_EQ(SettingsRegisterWord(r.rmdDefault), 0x1085u);
}

TEST(SettingsFile, WriteFailureGivesTheMessageAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    QString message;
    // The message names only the file, not its folder.
    EXPECT_FALSE(WriteSettingsFile(dir.path() + "/missing/HXM5847.ini", SettingsFile(), &message));
    EXPECT_EQ(message, "It is not possible to write in 'HXM5847.ini'.");

    // A directory standing where the file should be cannot be replaced.
    const QString path = SettingsFilePath(dir.path());
    // With a directory at the target path, the write fails and the directory is left in place.
    QDir(dir.path()).mkdir("HXM5847.ini");
    EXPECT_FALSE(WriteSettingsFile(path, SettingsFile(), &message));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

} // namespace
