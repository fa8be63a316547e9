// The project file, dialog file names and the recent-project list.

#include "project/project_file.h"
#include "base/text_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProjectFile, TenLinesThatReadBack)
{
    // The date line expects month and day without leading zeros, so a one-digit day checks that no
    // padding is added.
    const QByteArray bytes = formatProjectFile("/w/M1", "M1", "PCver 1.04", "English", QDate(2026, 3, 7));
    const QList<QByteArray> lines = textfile::splitLines(bytes);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QByteArray(43, '#'));
    EXPECT_EQ(lines[1], "  KVR48 Project file");
    EXPECT_EQ(lines[2], "   Software version : PCver 1.04");
    EXPECT_EQ(lines[3], "   Language         : English");
    EXPECT_EQ(lines[4], "   date             : 2026.3.7");
    EXPECT_EQ(lines[5], "    (Please do not change this file.)");
    EXPECT_EQ(lines[6], QByteArray(43, '#'));
    EXPECT_EQ(lines[7], "/w/M1");
    EXPECT_EQ(lines[8], "M1");
    EXPECT_EQ(lines[9], QByteArray(43, '#'));
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    // A rejected file gives a result that tests false, so the ASSERT stops the test before the
    // dereferences below.
    const auto stored = parseProjectFile(bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->folder, "/w/M1");
    EXPECT_EQ(stored->name, "M1");
    // A folder and name in Shift-JIS from an older system read too.
    QByteArray sjis = bytes;
    // The pattern takes in the line end and the following '#', so only the name line changes: the
    // folder "/w/M1" is followed by "\r\nM1", not by '#'.
    sjis.replace("M1\r\n#", "\x83\x65\x83\x58\x83\x67\r\n#");
    // The expected name is ordinary Unicode text, so the parser has to convert these bytes rather
    // than keep them as UTF-8.
    EXPECT_EQ(parseProjectFile(sjis)->name, QString::fromUtf8("テスト"));
}

TEST(ProjectFile, FilesThatAreNotProjectFiles)
{
    const QByteArray good = formatProjectFile("/w/M1", "M1", "v", "English", QDate(2026, 1, 1));
    // Each case breaks one rule: empty input, binary junk, a header line with a trailing blank or
    // without its two leading spaces, a file that ends before the folder line, an empty name, and
    // a name containing "../".
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\xff\xfe\x00garbage", 10),
        QByteArray(good).replace("Project file\r\n", "Project file \r\n"), // trailing blank
        QByteArray(good).replace("  KVR48", "KVR48"),
        good.left(good.indexOf("/w/M1")),                                  // cut before line 8
        QByteArray(good).replace("\r\nM1\r\n", "\r\n\r\n"),                // no name
        QByteArray(good).replace("\r\nM1\r\n", "\r\n../../etc/x\r\n"),     // a name that leaves the folder
    };
    for (const QByteArray &bytes : cases) {
        // SCOPED_TRACE prints the failing case's bytes, since the loop alone would not say which
        // case failed.
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_FALSE(parseProjectFile(bytes));
    }

    QTemporaryDir dir;
    StoredProject stored;
    EXPECT_EQ(readProjectFile(dir.filePath("none.vxj"), &stored), ProjectReadStatus::NotOpened);
    // A directory cannot be opened as a file, so it counts as NotOpened rather than
    // NotProjectFile.
    EXPECT_EQ(readProjectFile(dir.path(), &stored), ProjectReadStatus::NotOpened);
    // The trailing-blank case is a readable file with wrong contents, which is what separates
    // NotProjectFile from NotOpened.
    ASSERT_TRUE(textfile::writeAtomically(dir.filePath("bad.vxj"), cases[2]));
    EXPECT_EQ(readProjectFile(dir.filePath("bad.vxj"), &stored), ProjectReadStatus::NotProjectFile);
}

// The list keeps five slots, most recent first.
TEST(RecentProjects, OrderedByUseOneSlotPerFolder)
{
    RecentProjectList list{};
    for (const char *f : {"/a", "/b", "/c", "/d", "/e"})
        list = updatedRecentList(list, f, QString::fromLatin1(f + 1) + ".vxj");
    EXPECT_EQ(list[0].folder, "/e");
    EXPECT_EQ(list[4].folder, "/a");

    // A sixth folder drops slot 4; a known folder moves to the front with
    // its new file name.
    list = updatedRecentList(list, "/f", "f.vxj");
    // After /f is added the list is /f, /e, /d, /c, /b: /a fell out of slot 4.
    EXPECT_EQ(list[4].folder, "/b");
    // /c was in slot 3; it moves to the front and the slots before it shift down, so no folder
    // appears twice.
    list = updatedRecentList(list, "/c", "other.vxj");
    QStringList order;
    for (const RecentProject &r : list)
        order << r.folder;
    EXPECT_EQ(order, QStringList({"/c", "/f", "/e", "/d", "/b"}));
    EXPECT_EQ(list[0].fileName, "other.vxj");

    RecentProjectList fresh{};
    fresh = updatedRecentList(fresh, "/x", "x.vxj");
    // One update into an empty list fills only slot 0.
    EXPECT_TRUE(fresh[1].isEmpty());
}

TEST(RecentProjects, MenuCaptionShortensLongFolders)
{
    const QString f100(100, 'a');
    const QString f101 = QString(7, 'b') + QString(94, 'c');
    const QString f2000 = QString(95, 'd') + QString(1905, 'e');
    // A caption is the index, two spaces and the folder; a 100-character folder is kept whole.
    EXPECT_EQ(recentMenuCaption(0, "/w/M1"), "0  /w/M1");
    EXPECT_EQ(recentMenuCaption(1, f100), "1  " + f100);
    // The 101-character folder becomes five dots and its last 94 characters, 99 in all.
    EXPECT_EQ(recentMenuCaption(2, f101), "2  ....." + QString(94, 'c'));
    // The 2000-character folder instead keeps its first 95 characters followed by five dots.
    EXPECT_EQ(recentMenuCaption(3, f2000), "3  " + QString(95, 'd') + ".....");
}

} // namespace
