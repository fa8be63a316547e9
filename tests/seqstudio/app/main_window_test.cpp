// The main window on the simulated module with scripted message boxes:
// start-up and its failures, the searches, the lost link, the close question,
// and the register panel as a user drives it.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/main_window.h"
#include "register_windows/register_panel.h"
#include "register_windows/status_monitor_window.h"
#include "common/register_map.h"
#include "project/settings_file.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

using apptest::RecordingDevice;
using Kind = ScriptedMessages::Kind;

namespace {

// The Set HXM5847 Address item of chip address a.
QAction &addressItem(MainWindow &w, int a)
{
    // The action's object name is "ADD" followed by the address, so a = 2 looks up "ADD2", the
    // same name that later checks use directly.
    const std::string name = "ADD" + std::to_string(a);
    return apptest::child<QAction>(w, name.c_str());
}

const QString kNoResponse =
    QString::fromUtf8("There is no response from USB.   Please reconnect by [Tool]\u2192[Initial].");

// Each test builds its own window through start(). SetUp first wires the recording device, a
// per-process lock name and a wait hook into options, so every window made in a test shares those
// options unless the test copies and changes them.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::app();
        scriptedMessages().start();
        // Simulated faults are cleared in both SetUp and TearDown, so a fault injected by a test
        // that stops early does not reach the next test.
        sim::clearFaults();
        options.device = &device;
        // The process id keeps the lock name apart between test processes run side by side, while
        // all windows in one test share it; the second-instance test depends on that sharing.
        options.lockName = QStringLiteral("seqstudio-test-%1").arg(QCoreApplication::applicationPid());
        // The hook records each requested wait in milliseconds and returns at once, so the
        // start-up retry schedule can be compared as a list.
        options.attemptWait = [this](int ms) { waits.push_back(ms); };
    }
    void TearDown() override
    {
        sim::clearFaults();
        scriptedMessages().stop();
    }
    // Construction alone reads the start-up files, which is why tests check StartupState and
    // FatalExitCode before Activate. The simulated module, with its chip answering at chipAddress,
    // must therefore be chosen before the window is made.
    std::unique_ptr<MainWindow> start(int chipAddress = 1)
    {
        EXPECT_TRUE(sim::useSimulatedModule(chipAddress, nullptr));
        auto w = std::make_unique<MainWindow>(options);
        return w;
    }
    ScriptedMessages &messages() { return scriptedMessages(); }

    // sendEvent delivers synchronously, so the panel's double-click handling has finished when
    // this returns.
    static void doubleClick(QWidget *w)
    {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Only the press is sent, with no release; the base toggles in the tests below happen on this
    // press alone.
    static void rightClick(QWidget *w)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // The event has key code 0 and carries the character only as text, so the line edit's filter
    // decides from the text.
    static void type(QWidget *w, QChar c)
    {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &e);
    }

    // Its path() is where the tests write HXM5847.ini and language files before calling start().
    apptest::StartFolder folder;
    RecordingDevice device;
    MainWindowOptions options;
    // Filled by the attemptWait hook, in call order.
    std::vector<int> waits;
};

TEST_F(MainWindowTest, StartUpWithoutBridgeTriesTwelveTimesThenOffersSearch)
{
    auto w = start();
    // The fault is injected after construction, so it is Activate's USB search that meets the
    // unplugged bridge.
    sim::injectFault(sim::Fault::Unplugged);
    w->Activate();
    EXPECT_EQ(device.initUsbCalls, 12);
    // Twelve attempts leave eleven gaps: one of 1000 ms, two of 500 ms and eight of 300 ms.
    EXPECT_EQ(waits, (std::vector<int>{1000, 500, 500, 300, 300, 300, 300, 300, 300, 300, 300}));
    EXPECT_EQ(messages().texts(Kind::Progress),
              QStringList{"M0016 : Search of USB device...   wait a moment"});
    EXPECT_EQ(messages().texts(Kind::HideProgress).size(), 1);
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{"M0017 : USB device is not found."});
    EXPECT_EQ(w->StartupState, MainWindow::Startup::Done);
    EXPECT_TRUE(apptest::child<QAction>(*w, "Initial").isEnabled());
    EXPECT_FALSE(w->link().pollingActive());
    // The ROM read behind the version text is not made when no bridge answers.
    EXPECT_FALSE(device.calls.contains("ReadFromRom 0910 1"));

    // A search asked for by the user makes one attempt, without progress box.
    messages().clearRecords();
    // A search asked for by the user makes one attempt, so the call count goes from 12 to 13.
    w->InitialClick();
    EXPECT_EQ(device.initUsbCalls, 13);
    EXPECT_TRUE(messages().texts(Kind::Progress).isEmpty());
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{"M0017 : USB device is not found."});
}

TEST_F(MainWindowTest, ChipAnsweringOnlyAtAddressTwoIsFound)
{
    auto w = start(2);
    w->Activate();
    // Three status reads are made in all before the chip is found at address 2.
    EXPECT_EQ(device.calls.count("SpiStatusRead"), 3);
    EXPECT_EQ(w->link().chipAddress(), 2);
    // Of ADD0 to ADD3, only the item of the found address, ADD2, carries the check mark.
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(addressItem(*w, a).isChecked(), a == 2) << a;
    EXPECT_EQ(w->link().pollInterval(), 100);
    EXPECT_TRUE(w->link().pollingActive());
    EXPECT_EQ(w->link().pollPeriod(), 100);
    // While the link is up, the bridge search and chip search items are disabled, and the register
    // items and labels are enabled.
    EXPECT_FALSE(apptest::child<QAction>(*w, "Initial").isEnabled());
    EXPECT_FALSE(apptest::child<QAction>(*w, "SeachHXM5847F1").isEnabled());
    EXPECT_TRUE(apptest::child<QAction>(*w, "v_RSTS").isEnabled());
    EXPECT_TRUE(apptest::child<QAction>(*w, "Comsel").isEnabled());
    EXPECT_TRUE(w->registerPanel()->ValueLabels[regmap::RSTS]->isEnabled());
    EXPECT_TRUE(w->link().versionText().startsWith("PCver 1.04 / CPUver "));
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty());

    // The manual address items move the device address and the check mark.
    w->AddressClick(3);
    EXPECT_EQ(w->link().chipAddress(), 3);
    EXPECT_TRUE(apptest::child<QAction>(*w, "ADD3").isChecked());
    EXPECT_FALSE(apptest::child<QAction>(*w, "ADD2").isChecked());
}

TEST_F(MainWindowTest, NoChipOffersTheChipSearch)
{
    auto w = start(1);
    w->Activate();
    ASSERT_TRUE(w->link().pollingActive());
    // A module whose chip answers nowhere: no status read comes back.
    sim::injectFault(sim::Fault::SilentReads);
    w->SeachHXM5847F1Click();
    // The fault is cleared right after the click, so the checks below show the state the failed
    // search leaves behind, not one caused by a lasting fault.
    sim::clearFaults();
    // No chip gives address -1, poll interval 0 and no checked address item, while the chip search
    // item stays enabled for another try.
    EXPECT_EQ(w->link().chipAddress(), -1);
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{"M0018 : HXM5847 is not found."});
    EXPECT_TRUE(apptest::child<QAction>(*w, "SeachHXM5847F1").isEnabled());
    EXPECT_EQ(w->link().pollInterval(), 0);
    EXPECT_FALSE(w->link().pollingActive());
    for (int a = 0; a < 4; ++a)
        EXPECT_FALSE(addressItem(*w, a).isChecked()) << a;
}

TEST_F(MainWindowTest, UnpluggedWhilePollingReportsOnceAndReconnects)
{
    auto w = start();
    w->Activate();
    ASSERT_TRUE(w->link().pollingActive());
    sim::injectFault(sim::Fault::Unplugged);
    // Two ticks run with the bridge gone; the second shows that the no-response box is not raised
    // again.
    w->link().tick();
    w->link().tick();
    EXPECT_EQ(messages().count(Kind::Message, kNoResponse), 1);
    EXPECT_FALSE(w->link().pollingActive());
    // Losing the link enables both the Initial item and the InitBtn button, and disables the
    // register window items and the register panel.
    EXPECT_TRUE(apptest::child<QAction>(*w, "Initial").isEnabled());
    EXPECT_TRUE(apptest::child<QPushButton>(*w, "InitBtn").isEnabled());
    EXPECT_FALSE(apptest::child<QAction>(*w, "v_RSTS").isEnabled());
    EXPECT_FALSE(w->registerPanel()->Panel2->isEnabled());

    sim::clearFaults();
    w->InitialClick();
    // Once the fault is cleared, the Initial item reconnects and polling resumes.
    EXPECT_TRUE(w->link().pollingActive());
    EXPECT_EQ(w->link().versionText().count(" / CPUver "), 1);
    // The version text has the length of the sample "PCver 1.04 / CPUver 00", so the part after "
    // / CPUver " is two characters long.
    EXPECT_EQ(w->link().versionText().size(), QString("PCver 1.04 / CPUver 00").size());
}

TEST_F(MainWindowTest, FirstTickWritesRiopThenPatternsRunFromTheTable)
{
    auto w = start();
    // The flag starts true so that the later check proves the signal delivered false.
    bool excitation = true;
    QObject::connect(w.get(), &MainWindow::excitationIndicatorsChanged, [&](bool on) { excitation = on; });
    w->Activate();
    w->link().setPollPeriod(0);
    // Clearing the calls here means actions() holds only what this one tick sends.
    device.calls.clear();
    w->link().tick();
    // The first tick writes RIOP before its full register read. The bytes "03 00" of that write
    // match the 0x0300 found below in the low 16 bits of the register image.
    EXPECT_EQ(device.actions(), (QStringList{"SetRegVal 2C 4 03 00 00 00", "AllRegRead"}));
    EXPECT_FALSE(excitation);
    EXPECT_EQ(w->link().registerValue(regmap::RIOP) & 0xFFFF, 0x0300);

    // Pattern 4 is filled in the window's own table; runPattern(4) then makes the next tick send
    // it after the register read.
    pattern::PatternRecord &p = w->state().PatternTable[4];
    p.setWord(regmap::RFL, 300);
    p.setWord(regmap::RMD, 0x1234);
    p.setWord(regmap::RCOM, regmap::cmd::STAFL);
    w->link().runPattern(4);
    device.calls.clear();
    w->link().tick();
    ASSERT_EQ(device.actions().size(), 2);
    EXPECT_EQ(device.actions().at(0), "AllRegRead");
    // Index 0 stays unused because packOneBased takes words 1 to 14 of a one-based array. The
    // expected text is built with the same packing, so the check is that the pattern reaches the
    // device whole and unchanged, each byte written as two hex digits.
    int64_t words[15] = {};
    for (int i = 1; i <= 14; ++i)
        words[i] = p.word(i);
    QString hex;
    for (uint8_t b : regmap::packOneBased(words))
        hex += apptest::hex2(b);
    EXPECT_EQ(device.actions().at(1), "AllOperation " + hex);
}

TEST_F(MainWindowTest, HiddenInitialButtonReconnectsWithoutVersionRead)
{
    auto w = start();
    w->Activate();
    sim::injectFault(sim::Fault::Unplugged);
    // One tick with the bridge gone is enough to stop polling.
    w->link().tick();
    sim::clearFaults();
    ASSERT_FALSE(w->link().pollingActive());
    EXPECT_TRUE(apptest::child<QPushButton>(*w, "InitBtn").isEnabled());
    device.calls.clear();
    // The button reconnects, resets the link fault to 0 and disables itself again, without the
    // version ROM read.
    apptest::child<QPushButton>(*w, "InitBtn").click();
    EXPECT_TRUE(w->link().pollingActive());
    EXPECT_EQ(w->link().linkFault(), 0);
    EXPECT_FALSE(apptest::child<QPushButton>(*w, "InitBtn").isEnabled());
    EXPECT_FALSE(device.calls.contains("ReadFromRom 0910 1"));
    EXPECT_TRUE(w->registerPanel()->ValueLabels[regmap::RFL]->isEnabled());
}

TEST_F(MainWindowTest, WindowItemsShowTheirWindows)
{
    auto w = start();
    w->Activate();
    // Triggering a monitor item shows its window; v_PORT is not visible as an item at all.
    apptest::child<QAction>(*w, "v_RSTS").trigger();
    EXPECT_TRUE(w->rstsMonitor().isVisible());
    apptest::child<QAction>(*w, "v_RIST").trigger();
    EXPECT_TRUE(w->ristMonitor().isVisible());
    EXPECT_FALSE(apptest::child<QAction>(*w, "v_PORT").isVisible());
}

TEST_F(MainWindowTest, SecondInstanceOnlySaysSoAndLeavesTheLinkAlone)
{
    auto first = start();
    RecordingDevice secondDevice;
    // The copy keeps the first window's lockName, so the second window finds the first one
    // running; only the device differs.
    MainWindowOptions o = options;
    o.device = &secondDevice;
    {
        // The state is decided at construction, and Activate then only shows the already-started
        // box.
        MainWindow second(o);
        EXPECT_EQ(second.StartupState, MainWindow::Startup::SecondInstance);
        second.Activate();
        EXPECT_EQ(messages().texts(Kind::Message), QStringList{"It has already started. "});
    }
    // The second window never touched its device.
    EXPECT_TRUE(secondDevice.calls.isEmpty());
    // Once the first instance is gone the next one starts normally.
    first.reset();
    // With the first window destroyed, a window with the same options starts normally.
    MainWindow third(o);
    EXPECT_EQ(third.StartupState, MainWindow::Startup::NotActivated);
}

TEST_F(MainWindowTest, MissingLanguageFolderEndsStartUp)
{
    apptest::StartFolder bare(false, true);
    auto w = start();
    // The state is already set by construction; the box is checked after Activate.
    EXPECT_EQ(w->StartupState, MainWindow::Startup::NoLanguageFile);
    w->Activate();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{"The language file is not found."});
}

TEST_F(MainWindowTest, MissingCommandFileIsFatal)
{
    apptest::StartFolder noCommands(true, false);
    auto w = start();
    // A missing command file sets FatalExitCode to 1 during construction and shows its box without
    // Activate being called.
    EXPECT_EQ(w->FatalExitCode, 1);
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{"commands\\VAZ_COM.kvr file is not found."});
}

TEST_F(MainWindowTest, CloseBoxAndAltF4AskExitDoesNot)
{
    auto w = start();
    w->Activate();
    w->show();
    // Text 47 is the close question. It must be non-empty, or the YesNo comparison below would
    // prove nothing.
    const QString question = w->languageText(47);
    ASSERT_FALSE(question.isEmpty());

    messages().clearRecords();
    // The scripted 0 answers "no" to the close question, so the window stays.
    messages().queueAnswer(0);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{question});

    messages().queueAnswer(0);
    // Alt+F4 is sent to the window as a plain key press and leads to the same question.
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QCoreApplication::sendEvent(w.get(), &altF4);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(messages().texts(Kind::YesNo).size(), 2);
    // After both refused closes, the flag reads CloseBox.
    EXPECT_EQ(w->ClosingFlag, MainWindow::Closing::CloseBox);

    // Exit closes without the question and resets the module on its way out.
    device.calls.clear();
    // EndClick closes without asking, so the YesNo count stays at 2, and it sends the module reset
    // on the way out.
    w->EndClick();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(messages().texts(Kind::YesNo).size(), 2);
    const QStringList a = device.actions();
    // The reset is located by its first command; the next two actions must follow it directly, in
    // this order.
    const qsizetype reset = a.indexOf("SetComVal 0A");
    ASSERT_GE(reset, 0);
    EXPECT_EQ(a.mid(reset, 3), (QStringList{"SetComVal 0A", "SetComVal 01", "SetComVal 05"}));
}

TEST_F(MainWindowTest, LostFocusAnswerCountsAsYesForClosing)
{
    auto w = start();
    w->Activate();
    w->show();
    // An answer of 255 closes the window just as "yes" does.
    messages().queueAnswer(255);
    w->close();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, CloseOffersToSaveModifiedWork)
{
    auto w = start();
    w->Activate();
    w->show();
    // Modified patterns add a second box, the save offer (text 6), after the close question; the
    // two queued answers are used in that order.
    w->state().setPatternsModified(1);
    messages().queueAnswer(1); // end the program
    messages().queueAnswer(1); // save first
    w->close();
    EXPECT_EQ(messages().texts(Kind::YesNo).size(), 2);
    EXPECT_EQ(messages().texts(Kind::YesNo).at(1), w->languageText(6));
}

TEST_F(MainWindowTest, SettingsGiveDisplayBasesAndTakeThemBack)
{
    // The # line is skipped, so the 20 base lines that follow still begin with register 1. RCUN
    // alone is set to "dec".
    QByteArray ini = "# comment lines do not count\n";
    for (int i = 1; i <= 20; ++i)
        ini += (i == regmap::RCUN ? "dec\n" : "hex\n");
    ini += "English\n";
    QFile f(folder.path() + "/HXM5847.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();

    auto w = start();
    // The settings are applied at construction, before Activate.
    EXPECT_EQ(w->registerPanel()->DecimalDisplay[regmap::RCUN], 1);
    EXPECT_EQ(w->registerPanel()->DecimalDisplay[regmap::RDWC], 0);
    w->Activate();
    w->show();
    w->link().setPollPeriod(0);
    // The image value is set and the panel refreshed by hand, with no tick reading the simulated
    // module.
    w->link().setImageValue(regmap::RCUN, -5);
    w->registerPanel()->RefreshAll();
    // In decimal, a negative value shows with its sign: -5 gives "-5".
    EXPECT_EQ(w->registerPanel()->ValueLabels[regmap::RCUN]->text(), "-5");

    // The right-click turns RDWC to decimal. EndClick then writes the settings, so RCUN and RDWC
    // come back as not hex and every other register as hex.
    rightClick(w->registerPanel()->ValueLabels[regmap::RDWC]);
    w->EndClick();
    const SettingsFile saved = ReadSettingsFile(folder.path() + "/HXM5847.ini");
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(saved.hexDisplay[i], i != regmap::RCUN && i != regmap::RDWC) << i;
    EXPECT_EQ(saved.language, "English");
}

TEST_F(MainWindowTest, LanguageChoiceIsStoredAtOnce)
{
    auto w = start();
    w->Activate();
    // The choice is written to the settings file at once, without a close, and the menu check
    // moves from Eng to Jap.
    w->SelectLanguage("Japanese");
    EXPECT_EQ(w->currentLanguage(), "Japanese");
    EXPECT_EQ(ReadSettingsFile(folder.path() + "/HXM5847.ini").language, "Japanese");
    EXPECT_TRUE(apptest::child<QAction>(*w, "Jap").isChecked());
    EXPECT_FALSE(apptest::child<QAction>(*w, "Eng").isChecked());
}

TEST_F(MainWindowTest, UnwritableSettingsFileIsReportedAndClosingGoesOn)
{
    // A folder of that name makes the settings write fail; the window still closes and reports the
    // failed write.
    QDir(folder.path()).mkdir("HXM5847.ini"); // a folder in the file's place
    auto w = start();
    w->Activate();
    w->show();
    w->EndClick();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(messages().texts(Kind::Message).contains("It is not possible to write in 'HXM5847.ini'."));
}

TEST_F(MainWindowTest, LongStartFolderPathIsUsedWhole)
{
    // Well past 255 characters; a path cut there names a folder that does not exist.
    QString deep = folder.path();
    // Five segments, each a separator plus 60 letters, add 305 characters, using 'a' to 'e' in
    // turn.
    for (int i = 0; i < 5; ++i)
        deep += QLatin1Char('/') + QString(60, QChar(u'a' + i));
    ASSERT_GT(deep.size(), 300);
    ASSERT_TRUE(QDir().mkpath(deep));
    // Symbolic links give the deep folder the fixture's Language and commands folders without
    // copying them.
    for (const char *data : {"Language", "commands"})
        ASSERT_TRUE(QFile::link(folder.path() + '/' + data, deep + '/' + data));
    QFile f(deep + "/HXM5847.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 20; ++i)
        f.write(i == regmap::RCUN ? "dec\n" : "hex\n");
    f.write("Japanese\n");
    f.close();
    // The window takes its start folder from the current directory: workingDirectory() must equal
    // the whole deep path, and the settings file there must be read.
    QDir::setCurrent(deep);

    auto w = start();
    EXPECT_EQ(w->workingDirectory(), deep);
    EXPECT_EQ(w->registerPanel()->DecimalDisplay[regmap::RCUN], 1);
    EXPECT_EQ(w->currentLanguage(), "Japanese");
    EXPECT_EQ(w->FatalExitCode, 0);
    // Restored so the current directory does not stay in the deep folder after this test.
    QDir::setCurrent(folder.path());
}

// A FIFO in the place of a file the start-up reads: read as a regular file it
// would block before any window shows. The alarm ends a blocked test.
TEST_F(MainWindowTest, FifoInPlaceOfAStartUpFileCountsAsUnreadable)
{
    // Each place gets its own fresh StartFolder, in which the named file is replaced by a FIFO of
    // the same name.
    const QStringList places = {"HXM5847.ini", "Language/English.mes", "commands/VAZ_COM.kvr"};
    for (const QString &place : places) {
        SCOPED_TRACE(place.toStdString());
        apptest::StartFolder here;
        QFile::remove(place);
        // mkfifo makes a named pipe with owner read and write only; the call must succeed, or the
        // case is not set up.
        ASSERT_EQ(mkfifo(QFile::encodeName(place).constData(), 0600), 0);
        messages().clearRecords();
        // SIGALRM ends the process after 60 s if construction blocks on the pipe; alarm(0) cancels
        // it once start() returns.
        alarm(60);
        auto w = start();
        alarm(0);
        EXPECT_EQ(w->StartupState, MainWindow::Startup::NotActivated);
        // An unreadable language file leaves Japanese as the language, otherwise English. Of the
        // three places, the command file alone is fatal, with exit code 1 and its not-found box;
        // the other two raise no box at construction.
        EXPECT_EQ(w->currentLanguage(), place.startsWith("Language") ? "Japanese" : "English");
        EXPECT_EQ(w->FatalExitCode, place.startsWith("commands") ? 1 : 0);
        EXPECT_EQ(messages().texts(Kind::Message),
                  place.startsWith("commands") ? QStringList{"commands\\VAZ_COM.kvr file is not found."}
                                               : QStringList{});
    }
}

// Writes a language file of `texts` text lines ("%03d text N").
void writeLanguageFile(const QString &path, int texts, const QString &word)
{
    // Each line is the number padded to three digits, then the word, then the number. For n = 47
    // and word "xtra" this gives "047 xtra 47", which the tests read back as text 47, "xtra 47".
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int n = 1; n <= texts; ++n)
        f.write(QStringLiteral("%1 %2 %3\n").arg(n, 3, 10, QChar(u'0')).arg(word).arg(n).toUtf8());
}

TEST_F(MainWindowTest, ExtraLanguageFileGetsAMenuEntryAndCanBeChosen)
{
    // 360 texts make a file the window accepts, one more than the short file that is reported as
    // illegal below.
    writeLanguageFile(folder.path() + "/Language/Xtra.mes", 360, "xtra");
    auto w = start();
    const QList<QAction *> entries = apptest::child<QMenu>(*w, "Lngsel").actions();
    // There are three entries; the extra file's comes last, shown as "Xtra (&2)" with its index as
    // the mnemonic.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2]->text(), "Xtra (&2)");
    EXPECT_TRUE(entries[2]->isEnabled());
    w->Activate();
    // Triggering the entry switches texts at once: text 47 and the File menu's title (text 13)
    // come from Xtra.mes, and the choice is saved.
    entries[2]->trigger();
    EXPECT_EQ(w->currentLanguage(), "Xtra");
    EXPECT_EQ(w->languageText(47), "xtra 47");
    EXPECT_EQ(apptest::child<QMenu>(*w, "File").title(), "xtra 13");
    EXPECT_TRUE(entries[2]->isChecked());
    EXPECT_EQ(ReadSettingsFile(folder.path() + "/HXM5847.ini").language, "Xtra");
}

TEST_F(MainWindowTest, SettingsNamingAMissingLanguageFallBackToEnglish)
{
    QFile f(folder.path() + "/HXM5847.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 20; ++i)
        f.write("hex\n");
    // A language name with no file falls back to English, whose item stays enabled.
    f.write("Klingon\n");
    f.close();
    auto w = start();
    EXPECT_EQ(w->currentLanguage(), "English");
    EXPECT_TRUE(apptest::child<QAction>(*w, "Eng").isEnabled());
}

TEST_F(MainWindowTest, ShortLanguageFileIsReportedAtFirstActivation)
{
    // The file has 359 texts, one too few, and there is no Japanese file to fall back on.
    writeLanguageFile(folder.path() + "/Language/English.mes", 359, "short");
    QFile::remove(folder.path() + "/Language/Japanese.mes");
    auto w = start();
    EXPECT_EQ(w->StartupState, MainWindow::Startup::NotActivated);
    EXPECT_TRUE(messages().records().isEmpty()); // nothing before the window shows
    w->Activate();
    // Both boxes come at the first Activate, yet start-up still reaches Done.
    const QStringList shown = messages().texts(Kind::Message);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[0], "Language data file (language\\English.mes) is illegal.");
    EXPECT_TRUE(shown[1].startsWith("Please select a correct language file."));
    EXPECT_EQ(w->languageText(47), "short 47"); // what was read is used
    EXPECT_EQ(w->StartupState, MainWindow::Startup::Done);
}

// Every panel test starts from an activated, polling window, and panel points into that window.
class RegisterPanelTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        w = start();
        w->Activate();
        panel = w->registerPanel();
        ASSERT_TRUE(w->link().pollingActive());
    }
    std::unique_ptr<MainWindow> w;
    RegisterPanel *panel = nullptr;
};

TEST_F(RegisterPanelTest, SelectingRdpShowsThreeBytesAndItsAddress)
{
    // Double-clicking the name label selects the register. The 6-character input limit matches the
    // three byte labels shown.
    doubleClick(panel->NameLabels[regmap::RDP]);
    EXPECT_EQ(panel->SelectedRegister, regmap::RDP);
    EXPECT_EQ(panel->WtAdd->text(), "16  h");
    EXPECT_EQ(panel->SelectedFrameLength, 5);
    EXPECT_EQ(panel->Data_IN->maxLength(), 6);
    for (int k = 0; k < 4; ++k) {
        // isVisibleTo(panel) is used because the window is never shown in these tests, so plain
        // isVisible would be false for every label.
        EXPECT_EQ(panel->ByteLabels[k]->isVisibleTo(panel), k < 3) << k;
        EXPECT_EQ(panel->PositionLabels[k]->isVisibleTo(panel), k < 3) << k;
    }
    EXPECT_TRUE(panel->Write->isEnabled());
    // RDP has Write but no Detail.
    EXPECT_FALSE(panel->Detail->isEnabled());
    EXPECT_TRUE(w->link().pollingActive()); // restored after the selection
}

TEST_F(RegisterPanelTest, DecimalInputForRflIsWrittenAndReadBack)
{
    // Set directly on the panel, so the double-click opens the input in decimal ("d").
    panel->DecimalDisplay[regmap::RFL] = 1;
    doubleClick(panel->ValueLabels[regmap::RFL]);
    EXPECT_EQ(panel->kisu_d->text(), "d");
    for (QChar c : QStringLiteral("12a34"))
        type(panel->Data_IN, c); // the letter is dropped in decimal
    EXPECT_EQ(panel->Data_IN->text(), "1234");
    // 1234 is 0x04D2: byte label 0 holds the high byte "04", and label 1 holds the low byte "D2".
    EXPECT_EQ(panel->ByteLabels[0]->text(), "04");
    EXPECT_EQ(panel->ByteLabels[1]->text(), "D2");

    device.calls.clear();
    panel->Write->click();
    // The same bytes go out in the write. Write is disabled once it is sent, and the next tick
    // reads 1234 back into the decimal label.
    EXPECT_EQ(device.actions(), QStringList{"SetRegVal 19 4 04 D2 00 00"});
    EXPECT_FALSE(panel->Write->isEnabled());
    w->link().tick();
    EXPECT_EQ(panel->ValueLabels[regmap::RFL]->text(), "1234");
}

TEST_F(RegisterPanelTest, HexInputFilterAndPastedText)
{
    doubleClick(panel->NameLabels[regmap::RMG]);
    EXPECT_EQ(panel->kisu_d->text(), "h");
    for (QChar c : QStringLiteral("1g2"))
        type(panel->Data_IN, c);
    // Typed keys pass through the hex filter, which drops the "g".
    EXPECT_EQ(panel->Data_IN->text(), "12");
    // Pasted text is not filtered; reading stops at the blank.
    panel->Data_IN->setText("12 h");
    // setText bypasses the key filter. The value read is 0x12, shown as the bytes "00" and "12".
    EXPECT_EQ(panel->ByteLabels[0]->text(), "00");
    EXPECT_EQ(panel->ByteLabels[1]->text(), "12");
}

TEST_F(RegisterPanelTest, RightClickTogglesTheBaseOfOneRegister)
{
    w->link().setPollPeriod(0);
    // -1 shows in hex as its 32-bit pattern FFFFFFFF with the " h" suffix.
    w->link().setImageValue(regmap::RCUN, -1);
    panel->RefreshAll();
    QLabel *label = panel->ValueLabels[regmap::RCUN];
    EXPECT_EQ(label->text(), "FFFFFFFF h");
    // Each right-click flips this register's base and its DecimalDisplay entry, while RDWC keeps
    // hex.
    rightClick(label);
    EXPECT_EQ(label->text(), "-1");
    EXPECT_EQ(panel->DecimalDisplay[regmap::RCUN], 1);
    rightClick(label);
    EXPECT_EQ(label->text(), "FFFFFFFF h");
    EXPECT_EQ(panel->ValueLabels[regmap::RDWC]->text().endsWith(" h"), true);
}

TEST_F(RegisterPanelTest, DetailOnlyForRegistersWithADialog)
{
    int commandWindowShown = 0;
    // The hook counts calls, so opening the command window shows up as a number instead of a
    // window.
    panel->showCommandWindow = [&] { ++commandWindowShown; };
    panel->detailDialogs.clear(); // the dialogs have tests of their own
    // RSTS has no Detail. RCOM's Detail opens the command window through the hook, and the five
    // registers in the loop have Detail enabled.
    doubleClick(panel->NameLabels[regmap::RSTS]);
    EXPECT_FALSE(panel->Detail->isEnabled());
    doubleClick(panel->NameLabels[regmap::RCOM]);
    EXPECT_TRUE(panel->Detail->isEnabled());
    panel->Detail->click();
    EXPECT_EQ(commandWindowShown, 1);
    for (int i : {regmap::RENV2, regmap::RENV1, regmap::RMG, regmap::RMD, regmap::RIOP}) {
        doubleClick(panel->NameLabels[i]);
        EXPECT_TRUE(panel->Detail->isEnabled()) << i;
        panel->Detail->click(); // without a dialog nothing happens
    }
    // The Detail clicks, with the dialog table empty, raised no box at all.
    EXPECT_TRUE(messages().records().isEmpty());
}

TEST_F(RegisterPanelTest, ConfirmedDetailDialogIsWrittenByTheNextTick)
{
    w->link().setPollPeriod(0);
    w->link().tick(); // the start-up RIOP write goes out first
    // The stub confirms as the "Set" button would and returns the value the dialog hands back.
    panel->detailDialogs[regmap::RENV1] = [this] {
        w->link().confirmRegisterDialog(); // "Set"
        return 0x00886AC4u;
    };
    doubleClick(panel->NameLabels[regmap::RENV1]);
    panel->Detail->click();
    // The returned value fills the input as eight hex digits and marks a write pending for the
    // selected register.
    EXPECT_EQ(panel->Data_IN->text(), "00886AC4");
    EXPECT_TRUE(w->link().selectedRegisterWritePending());
    device.calls.clear();
    // The write leaves on the next tick, first among its actions, and the image takes the written
    // value.
    w->link().tick();
    // The four bytes follow the input's digit pairs: 00886AC4 becomes "00 88 6A C4".
    EXPECT_EQ(device.actions().first(), "SetRegVal 08 6 00 88 6A C4");
    EXPECT_EQ(w->link().registerValue(regmap::RENV1), 0x00886AC4);
    EXPECT_TRUE(messages().records().isEmpty());
}

TEST_F(RegisterPanelTest, ConfirmedDialogOfATwoByteRegisterWritesItsValue)
{
    w->link().setPollPeriod(0);
    w->link().tick();
    panel->detailDialogs[regmap::RMD] = [this] {
        w->link().confirmRegisterDialog();
        // For RMD, the eight-digit input "00001085" becomes the two bytes "10" and "85", and the
        // write pads them with two zero bytes, as in the decimal RFL write.
        return 0x1085u;
    };
    doubleClick(panel->NameLabels[regmap::RMD]);
    panel->Detail->click();
    EXPECT_EQ(panel->Data_IN->text(), "00001085");
    EXPECT_EQ(panel->ByteLabels[0]->text(), "10");
    EXPECT_EQ(panel->ByteLabels[1]->text(), "85");
    device.calls.clear();
    w->link().tick();
    EXPECT_EQ(device.actions().first(), "SetRegVal 23 4 10 85 00 00");
}

TEST_F(RegisterPanelTest, ChangedButNotSetDialogIsReported)
{
    w->link().setPollPeriod(0);
    // RMG's current value is 5, so the dialog's 7 counts as a change.
    w->link().setImageValue(regmap::RMG, 5);
    panel->detailDialogs[regmap::RMG] = [] { return 7u; }; // closed without "Set"
    doubleClick(panel->NameLabels[regmap::RMG]);
    panel->Detail->click();
    // The value is neither confirmed nor pending, so it is not written, and one box, text 1,
    // reports it.
    EXPECT_TRUE(!w->link().registerDialogConfirmed() && !w->link().selectedRegisterWritePending());
    const QStringList shown = messages().texts(Kind::Message);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith("M0019 : "));
    EXPECT_EQ(shown.first(), w->languageText(1));

    // Unchanged and not set: nothing to say.
    messages().clearRecords();
    // Returning 5, equal to the image value, is no change, so no box appears.
    panel->detailDialogs[regmap::RMG] = [] { return 5u; };
    panel->Detail->click();
    EXPECT_TRUE(messages().records().isEmpty());
}

TEST_F(RegisterPanelTest, IndicatorsDrawFromTheImage)
{
    QLabel target;
    int32_t previous = 0;
    panel->Indicators.ForcedLedRedraws = 0; // the monitors drew at start-up
    w->link().setImageValue(regmap::RSTS, 0x1);
    // Mask 0x1 takes bit 0 of RSTS. Set, with letter 'R', it gives the LED_R1 image; cleared, with
    // letter 'B', it gives the LED_B0 image.
    panel->DrawIndicator(&target, regmap::RSTS, previous, 0x1, QChar(u'R'));
    EXPECT_EQ(target.pixmap().toImage(), panel->LED_R1->pixmap().toImage());
    w->link().setImageValue(regmap::RSTS, 0x0);
    panel->DrawIndicator(&target, regmap::RSTS, previous, 0x1, QChar(u'B'));
    EXPECT_EQ(target.pixmap().toImage(), panel->LED_B0->pixmap().toImage());
    // Both draws count as forced redraws.
    EXPECT_EQ(panel->Indicators.ForcedLedRedraws, 2);
}

} // namespace
