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
#include <QRegularExpression>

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

// The messages with fixed English texts read the same in Japanese: the
// EEPROM write's M000x, the lost link, M0017, M0018 and the second instance.
TEST_F(LanguageSwitchTest, FixedEnglishMessagesStayEnglishInJapanese)
{
    using Kind = ScriptedMessages::Kind;
    w->SelectLanguage(QStringLiteral("Japanese"));
    ASSERT_EQ(w->windowTitle(), QString::fromUtf8(" KVR48 プログラム開発"));
    ASSERT_TRUE(w->link().pollingActive());
    ScriptedMessages &messages = scriptedMessages();

    // The service tick's pattern write on an unplugged module, then its report.
    messages.clearRecords();
    w->link().writePatternFromImage(2);
    sim::injectFault(sim::Fault::Unplugged);
    w->link().tick();
    const QStringList shown = messages.texts(Kind::Message);
    ASSERT_EQ(shown.size(), 2) << shown.join(" / ").toStdString();
    EXPECT_TRUE(QRegularExpression("^M000[1-5] : ?Not ready for EEPROM access\\([1-4]\\)$|"
                                   "^M0001 : Failure of EEPROM access mode$")
                    .match(shown[0])
                    .hasMatch())
        << shown[0].toStdString();
    EXPECT_EQ(shown[1], QString::fromUtf8("There is no response from USB.   Please reconnect by [Tool]→[Initial]."));

    messages.clearRecords();
    w->InitialClick();
    EXPECT_EQ(messages.texts(Kind::Message), QStringList{"M0017 : USB device is not found."});

    sim::clearFaults();
    w->InitialClick();
    ASSERT_TRUE(w->link().pollingActive());
    messages.clearRecords();
    sim::injectFault(sim::Fault::SilentReads);
    w->SeachHXM5847F1Click();
    sim::clearFaults();
    EXPECT_EQ(messages.texts(Kind::Message), QStringList{"M0018 : HXM5847 is not found."});

    messages.clearRecords();
    MainWindowOptions second = options;
    apptest::RecordingDevice secondDevice;
    second.device = &secondDevice;
    {
        MainWindow another(second);
        ASSERT_EQ(another.StartupState, MainWindow::Startup::SecondInstance);
        another.Activate();
    }
    EXPECT_EQ(messages.texts(Kind::Message), QStringList{"It has already started. "});
}

} // namespace
