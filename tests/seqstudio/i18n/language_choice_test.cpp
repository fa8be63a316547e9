// Finding language files, choosing the language at start-up and from the menu.
#include "i18n/language_choice.h"
#include "i18n/language_folder.h"
#include "project/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray LanguageFile(const QByteArray &marker, int count = 360)
{
    // Writes a comment line, then count lines such as "007 en 7" for n = 7. 360 lines make a
    // complete file, and fewer make it short.
    QByteArray file = "/ test language\n";
    for (int n = 1; n <= count; ++n)
        file += QByteArray::number(n).rightJustified(3, '0') + ' ' + marker + ' '
                + QByteArray::number(n) + '\n';
    return file;
}

class LanguageFolder : public ::testing::Test {
protected:
    // The folder is written in lower case on purpose: it must be found anyway.
    void add(const QString &fileName, const QByteArray &bytes)
    {
        QDir(dir.path()).mkpath("language");
        // Files go into the lower-case language folder created just above.
        QFile file(dir.path() + "/language/" + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString start() const { return dir.path(); }

    QTemporaryDir dir;
};

TEST_F(LanguageFolder, DiscoveryListsKnownAndFurtherLanguages)
{
    add("Japanese.mes", LanguageFile("ja"));
    add("English.mes", LanguageFile("en"));
    add("X.mes", LanguageFile("x"));
    add("Eng.lish.mes", LanguageFile("cut")); // listed as "Eng", which has no file
    add("notes.txt", "not a language");
    // Japanese and English are reported as flags and other names in otherLanguages. X is the only
    // extra: Eng has no file of its own, and notes.txt is not a .mes file.
    const LanguageDiscovery found = DiscoverLanguages(start());
    EXPECT_TRUE(found.japaneseFound);
    EXPECT_TRUE(found.englishFound);
    EXPECT_EQ(found.otherLanguages, QStringList{"X"});
    // Canonical paths are compared, so a difference in how the path is spelt does not matter.
    EXPECT_EQ(QFileInfo(LanguageFilePath(start(), "X")).canonicalFilePath(),
              QFileInfo(start() + "/language/X.mes").canonicalFilePath());
}

TEST_F(LanguageFolder, MissingLanguageFallsBack)
{
    struct Case {
        QStringList files;
        QString wanted;
        QString expected;
    };
    // Each case falls back in this order: the wanted language if its file exists, then English,
    // then Japanese. With neither, among A and B the result is B. A wanted name with a path part
    // is never used as a path, so "../English" resolves to English.
    const Case cases[] = {
        {{"Japanese.mes", "English.mes"}, "Japanese", "Japanese"},
        {{"Japanese.mes", "English.mes"}, "Klingon", "English"},
        {{"Japanese.mes", "B.mes"}, "English", "Japanese"},
        {{"A.mes", "B.mes"}, "English", "B"},
        {{"English.mes"}, "../English", "English"}, // never a path
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wanted.toStdString() + " among " + c.files.join(',').toStdString());
        // Each case starts from an empty language folder, so files from an earlier case cannot be
        // chosen.
        QDir(start() + "/language").removeRecursively();
        for (const QString &f : c.files)
            add(f, LanguageFile("t"));
        EXPECT_EQ(ResolveLanguage(DiscoverLanguages(start()), c.wanted, start()), c.expected);
    }
}

TEST_F(LanguageFolder, StartUpWithoutFilesQuitsWithMessage)
{
    MessageCatalog catalog;
    // With no language file at all, start-up must quit and shows a single message.
    const LanguageStartUp s = StartUpLanguage(catalog, start(), "English");
    EXPECT_TRUE(s.mustQuit());
    EXPECT_EQ(s.messages, QStringList{"The language file is not found."});
}

TEST_F(LanguageFolder, StartUpLoadsAndReportsAShortFile)
{
    // 359 lines, one short of a complete file.
    add("English.mes", LanguageFile("en", 359));
    MessageCatalog catalog;
    // Japanese is wanted but missing, so English is loaded. Its short file still fills text 359,
    // and it is reported with two messages that name the file with a backslash path.
    const LanguageStartUp s = StartUpLanguage(catalog, start(), "Japanese");
    EXPECT_FALSE(s.mustQuit());
    EXPECT_EQ(s.language, "English");
    EXPECT_EQ(catalog.text(359), "en 359");
    EXPECT_EQ(s.messages, (QStringList{"Language data file (language\\English.mes) is illegal.",
                                       "Please select a correct language file.(The character "
                                       "cannot be correctly displayed.)"}));
}

TEST_F(LanguageFolder, ChoosingAFurtherLanguageChangesTextsAndSettings)
{
    add("English.mes", LanguageFile("en"));
    add("X.mes", LanguageFile("x"));
    MessageCatalog catalog;
    StartUpLanguage(catalog, start(), "English");
    EXPECT_EQ(catalog.text(47), "en 47");

    // SelectLanguage changes the catalog in place, so text 47 reads in the new language at once.
    const LanguageSelection chosen = SelectLanguage(catalog, start(), "English", "X");
    EXPECT_TRUE(chosen.changed);
    EXPECT_TRUE(chosen.messages.isEmpty());
    EXPECT_EQ(catalog.text(47), "x 47"); // the next message uses the new text

    SettingsFile settings;
    settings.language = chosen.language;
    // The choice is saved to the settings file in the start folder and read back from it.
    const QString ini = SettingsFilePath(start());
    ASSERT_TRUE(WriteSettingsFile(ini, settings));
    EXPECT_EQ(ReadSettingsFile(ini).language, "X");
}

TEST_F(LanguageFolder, ChoosingABrokenLanguageFile)
{
    add("English.mes", LanguageFile("en"));
    // 200 lines, so only texts 1 to 200.
    add("Short.mes", LanguageFile("short", 200));
    MessageCatalog catalog;
    StartUpLanguage(catalog, start(), "English");

    // Short file: its texts are taken, the rest stays, and it is reported.
    LanguageSelection s = SelectLanguage(catalog, start(), "English", "Short");
    EXPECT_TRUE(s.changed);
    EXPECT_EQ(s.language, "Short");
    EXPECT_EQ(s.messages.size(), 2);
    EXPECT_EQ(catalog.text(200), "short 200");
    EXPECT_EQ(catalog.text(201), "en 201");

    // A file that went away since start-up: nothing changes but the messages.
    s = SelectLanguage(catalog, start(), "Short", "Gone");
    // Gone has no file, so changed is false, the language stays Short and the catalog keeps its
    // texts. The illegal-file message still comes first.
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.language, "Short");
    EXPECT_EQ(s.messages.first(), "Language data file (language\\Gone.mes) is illegal.");
    EXPECT_EQ(catalog.text(200), "short 200");
}

TEST(LanguageMenu, CaptionsAndNames)
{
    // A caption is the name, a space and the accelerator in parentheses. The reverse strips that
    // suffix with or without the space, and a caption with no accelerator comes back whole.
    EXPECT_EQ(LanguageMenuCaption("X", 2), "X (&2)");
    const std::pair<const char *, const char *> names[] = {
        {"Japanese (&0)", "Japanese"}, {"X (&2)", "X"}, {"Deutsch(&3)", "Deutsch"}, {"Solo", "Solo"}};
    for (const auto &[caption, name] : names)
        EXPECT_EQ(LanguageNameFromCaption(caption), name) << caption;
}

} // namespace
