// The language menu switches the program's own texts with the slot texts,
// at once and both ways, in windows made before and after the change.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/main_window.h"
#include "i18n/program_translation.h"
#include "pattern_windows/pattern_designer_window.h"
#include "app/eeprom_number_dialog.h"
#include "program_windows/program_window.h"
#include "register_windows/pattern_environment_dialog.h"
#include "register_windows/status_monitor_window.h"
#include "common/register_map.h"
#include "pattern_windows/inching_window.h"
#include "register_windows/command_window.h"
#include "shared_windows/message_box_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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
    EXPECT_EQ(apptest::child<QPushButton>(designer, "F_Stop").text(), "STOP");

    w->SelectLanguage(QStringLiteral("Japanese"));
    EXPECT_EQ(apptest::child<QPushButton>(designer, "F_Stop").text(), QString::fromUtf8("停止"));
    // A window made after the change starts in Japanese.
    EXPECT_EQ(w->inchingWindow().e_FL->toolTip(), QString::fromUtf8("送り速度 (pps)、1～8191"));

    w->SelectLanguage(QStringLiteral("English"));
    EXPECT_EQ(apptest::child<QPushButton>(designer, "F_Stop").text(), "STOP");
    EXPECT_EQ(w->inchingWindow().e_FL->toolTip(), "Passing speed in pps, 1 to 8191");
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
    ASSERT_EQ(apptest::child<QPushButton>(w->patternDesigner(), "F_Stop").text(), QString::fromUtf8("停止"));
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

    // The inching window's range message.
    messages.clearRecords();
    InchingWindow &inching = w->inchingWindow();
    inching.e_FL->setText(QStringLiteral("0"));
    inching.b_start->click();
    EXPECT_EQ(messages.texts(Kind::Message), QStringList{"Please set the value from 1 to 8191."});
}

// Captions, buttons and hints that the windows fix read the same in
// Japanese; captions with a language slot show the Japanese language file's
// text (not a translation of the built-in caption); the program's own texts
// around them are still translated.
TEST_F(LanguageSwitchTest, FixedCaptionsStayEnglishInJapanese)
{
    w->SelectLanguage(QStringLiteral("Japanese"));
    ASSERT_TRUE(w->state().japanese());
    const auto slot = [this](int n) { return w->languageText(n); };
    ASSERT_FALSE(slot(161).isEmpty());
    ASSERT_NE(slot(161), "Multiplication");

    QWidget &rmg = w->registerDetailDialog(regmap::RMG);
    QWidget &riop = w->registerDetailDialog(regmap::RIOP);
    QWidget &renv1 = w->registerDetailDialog(regmap::RENV1);
    QWidget &environment = w->patternEnvironment();
    QWidget &designer = w->patternDesigner();
    QWidget &inching = w->inchingWindow();
    QWidget &program = w->programWindow();
    QWidget &rsts = w->rstsMonitor();
    DataNumberDialog &number = w->dataNumberDialog();
    MessageBoxDialog &box = *w->messageBox();

    struct Case {
        QWidget *window;
        const char *name;     // nullptr: the window's caption
        const char *property; // "text", "title" or "toolTip"
        QString expected;
    };
    const Case cases[] = {
        {w.get(), nullptr, nullptr, " KVR48 program development"},
        {w.get(), "Write", "text", "Write"},
        {w.get(), "Detail", "text", "Detail"},
        {&box, nullptr, nullptr, "  Message"},
        {&box, "Button1", "text", "Close"},
        {&box, "B_YES", "text", "YES"},
        {&box, "B_NO", "text", "NO"},
        {&w->commandWindow(), nullptr, nullptr, "  Command select"},
        {&w->commandWindow(), "Close", "text", "Close"},
        {&renv1, nullptr, nullptr, "  Set  RENV1"},
        {&renv1, "OK", "text", "Set"},
        {&renv1, "Cansel", "text", "Cancel"},
        {&rmg, nullptr, nullptr, "  Set RMG"},
        {&rmg, "Label3", "text", slot(161)},
        {&riop, "lv0", "text", slot(195)},
        {&environment, nullptr, nullptr, " Environmental setting"},
        {&environment, "P_SD", "title", " Slow down signal "},
        {&environment, "Bt_def", "text", slot(81)},
        {&designer, nullptr, nullptr, "  Design the data of pattern"},
        {&designer, "B_GO", "text", "execute"},
        {&designer, "Button1", "text", "up"},
        {&designer, "B_Close", "text", "Close"},
        {&inching, nullptr, nullptr, " Inching operation"},
        {&inching, "b_start", "text", "start"},
        {&inching, "Button1", "text", "Position clear"},
        {&number, nullptr, nullptr, "  Write data to EEPROM"},
        {number.Caption, nullptr, "text", "EEPROM DATA Number"},
        {number.Cancel, nullptr, "text", "Cancel"},
        {&program, nullptr, nullptr, "  Program"},
        {&program, "BT_sv", "toolTip", "Save program"},
        {&program, "BT_go", "toolTip", "Execution (F5)"}, // with its key
        {&program, "BT_brk", "toolTip", "Stop (Shift+F5)"},
        {&rsts, "L_SPH", "text", slot(196)},
        {&rsts, "led_SCM", "text", slot(215)},
        // The program's own texts beside them stay translated.
        {&designer, "F_Stop", "text", QString::fromUtf8("停止")},
        {&inching, "e_FL", "toolTip", QString::fromUtf8("送り速度 (pps)、1～8191")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window->objectName().toStdString()) + " " + (c.name ? c.name : "caption"));
        QObject *control = c.name ? c.window->findChild<QObject *>(QString::fromLatin1(c.name)) : c.window;
        ASSERT_NE(control, nullptr);
        const QString shown = c.property ? control->property(c.property).toString() : c.window->windowTitle();
        EXPECT_EQ(shown, c.expected);
    }
}

} // namespace
