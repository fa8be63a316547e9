// The language menu switches the program's own texts with the slot texts,
// at once and both ways, in windows made before and after the change.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/main_window.h"
#include "i18n/program_translation.h"
#include "pattern_windows/pattern_designer_window.h"
#include "register_windows/command_window.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

class LanguageSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(start.path()).mkpath(QStringLiteral("translations"));
        QFile::copy(QStringLiteral(TEST_BINARY_DIR "/bin/translations/seqstudio_ja.qm"),
                    start.path() + QStringLiteral("/translations/seqstudio_ja.qm"));
        w = apptest::startSimulatedWindow(device, options, "language");
        w->SelectLanguage(QStringLiteral("English"));
        w->Activate();
    }
    void TearDown() override
    {
        w.reset();
        i18n::UseProgramTranslation(false, {});
        scriptedMessages().stop();
    }

    apptest::StartFolder start;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> w;
};

TEST_F(LanguageSwitchTest, OwnTextsFollowTheLanguageMenuBothWays)
{
    PatternDesignerWindow &designer = w->patternDesigner(); // made before the change
    EXPECT_EQ(w->windowTitle(), " KVR48 program development");
    EXPECT_EQ(apptest::child<QPushButton>(designer, "B_GO").text(), "execute");

    w->SelectLanguage(QStringLiteral("Japanese"));
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(" KVR48 プログラム開発"));
    EXPECT_EQ(apptest::child<QPushButton>(designer, "B_GO").text(), QString::fromUtf8("実行"));
    EXPECT_EQ(designer.windowTitle(), QString::fromUtf8("  パターンデータの設計"));
    // A window made after the change starts in Japanese.
    EXPECT_EQ(w->commandWindow().Close->text(), QString::fromUtf8("閉じる"));

    w->SelectLanguage(QStringLiteral("English"));
    EXPECT_EQ(w->windowTitle(), " KVR48 program development");
    EXPECT_EQ(apptest::child<QPushButton>(designer, "B_GO").text(), "execute");
    EXPECT_EQ(w->commandWindow().Close->text(), "Close");
}

TEST_F(LanguageSwitchTest, WithoutTheTranslationFileJapaneseStillStartsWithEnglishOwnTexts)
{
    QFile::remove(start.path() + QStringLiteral("/translations/seqstudio_ja.qm"));
    w->SelectLanguage(QStringLiteral("Japanese"));
    // The slot texts are Japanese; the program's own stay English, and
    // nothing is shown about it.
    EXPECT_TRUE(w->state().japanese());
    EXPECT_EQ(apptest::child<QPushButton>(w->patternDesigner(), "B_GO").text(), "execute");
    EXPECT_TRUE(scriptedMessages().texts(ScriptedMessages::Kind::Message).isEmpty());
}

} // namespace
