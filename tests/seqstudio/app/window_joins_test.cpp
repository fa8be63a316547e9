// The joins between windows, through the real start-up: the designer saves
// into the project's data file, refuses an import while a program runs, every
// window goes when the main window closes, and a lost link hides the
// designer and the data-number dialog with the other chip windows.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/eeprom_number_dialog.h"
#include "app/main_window.h"
#include "base/text_file.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "pattern_windows/pattern_designer_window.h"
#include "pattern_windows/pattern_grid_dialog.h"
#include "program_windows/program_window.h"
#include "i18n/language_slots.h"
#include "linkbridge/sim/simulation_control.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using Kind = ScriptedMessages::Kind;

namespace {

using apptest::fileBytes;

// Each test gets a simulated main window with a fresh project P1 in the temporary folder, and a
// file chooser that only records titles, so any chooser call the test makes shows up in dialogs.
class WindowJoinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = apptest::startSimulatedWindow(device, options, "joins");
        w->Activate();
        w->show();
        ProjectController &c = w->projectController();
        // Answers the new-project question without a dialog: accept, the temporary folder, the
        // name P1.
        c.newProjectDialog = [this](const QString &) {
            return ProjectController::NewProjectChoice{true, folder.path(), QStringLiteral("P1")};
        };
        c.NewProject();
        // A fatal failure here stops the test body from running, so no test starts without a
        // project.
        ASSERT_TRUE(w->state().project().isSet());
        // Any file dialog here is a fault: the project decides the files.
        patternfiles::setFileChooser([this](bool, const QString &title, const QString &, const QString &) {
            // Returns an empty path; the recorded titles are what the tests check.
            dialogs << title;
            return QString();
        });
        // Messages raised during start-up are dropped, so checks see only what the test body
        // raised.
        messages().clearRecords();
    }
    void TearDown() override
    {
        // The window goes first, while the chooser and scripted messages it was built with are
        // still in place.
        w.reset();
        patternfiles::setFileChooser({});
        scriptedMessages().stop();
    }
    ScriptedMessages &messages() { return scriptedMessages(); }
    QString dataFile() const { return w->state().projectDataFilePath(); }

    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> w;
    QStringList dialogs;
};

TEST_F(WindowJoinsTest, DesignerSavesIntoTheProjectDataFile)
{
    PatternDesignerWindow &d = w->patternDesigner();
    d.show();
    // Taken before any edit, so the later comparison shows that the save wrote something.
    const QByteArray before = fileBytes(dataFile());
    apptest::child<QLineEdit>(d, "FHpps").setText(QStringLiteral("1234"));
    w->state().PatternTable[0].comment = QStringLiteral("first"); // no comment box
    apptest::child<QLineEdit>(d, "E_com").setText(QStringLiteral("first")); // the grid keeps the typed one
    // Queued for the next event-loop pass, so it runs while the BitBtn1 click below is still being
    // handled, if that click spins an event loop.
    QTimer::singleShot(0, [this] {
        w->patternGrid().TForm15_SG1Click(0, PatternGridDialog::ColMode);
        w->patternGrid().TForm15_SetClick();
    });
    apptest::child<QPushButton>(d, "BitBtn1").click(); // "save", pattern 0 chosen
    // Marks the patterns changed so both save actions are enabled before the save.
    w->state().setPatternsModified(1);
    EXPECT_TRUE(apptest::child<QAction>(*w, "SaveProjectK1").isEnabled());
    EXPECT_TRUE(apptest::child<QAction>(d, "SaveEEPROMdataD1").isEnabled());

    apptest::child<QAction>(d, "SaveEEPROMdataD1").trigger();
    // An empty list means the save went straight to the project's data file without asking.
    EXPECT_TRUE(dialogs.isEmpty());
    const QByteArray after = fileBytes(dataFile());
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.contains("1234"));
    // A full save clears the modified count to 0, which disables both save actions.
    EXPECT_EQ(w->state().patternsModified(), 0);
    EXPECT_FALSE(apptest::child<QAction>(*w, "SaveProjectK1").isEnabled());
    EXPECT_FALSE(apptest::child<QAction>(d, "SaveEEPROMdataD1").isEnabled());
}

TEST_F(WindowJoinsTest, SaveProjectIsConfirmedInTheStatusLineOnlyWhenEverythingIsWritten)
{
    w->state().setPatternsModified(1);
    apptest::child<QAction>(*w, "SaveProjectK1").trigger();
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("Project P1 saved"));
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty());

    // A data file that cannot be replaced: its message, and no confirmation.
    w->statusBar()->clearMessage();
    // The data file is swapped for a folder of the same name, so the save cannot replace it.
    ASSERT_TRUE(QFile::remove(dataFile()));
    ASSERT_TRUE(QDir().mkdir(dataFile()));
    w->state().setPatternsModified(1);
    apptest::child<QAction>(*w, "SaveProjectK1").trigger();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{QStringLiteral("Not open file")});
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
    // The project stays marked unsaved, so the action is still enabled.
    EXPECT_TRUE(apptest::child<QAction>(*w, "SaveProjectK1").isEnabled());
}

TEST_F(WindowJoinsTest, EveryFileDialogOfAProjectOpensInItsFolder)
{
    const QString work = folder.path() + "/Work";
    ASSERT_TRUE(QDir().mkpath(work));
    ProjectController &c = w->projectController();
    // Captures by reference; makes P2 under Work, so every chooser must now open there and not in
    // the start folder.
    c.newProjectDialog = [&](const QString &) { return ProjectController::NewProjectChoice{true, work, "P2"}; };
    c.NewProject();
    const QString projectFolder = w->state().project().folder;
    // Only a prefix is required: the project folder may be a subfolder of Work.
    ASSERT_TRUE(projectFolder.startsWith(work)) << projectFolder.toStdString();
    EXPECT_EQ(w->state().documentsFolder(), projectFolder);

    QStringList folders;
    // Records each title with the folder the chooser would open in, as "title @ folder".
    patternfiles::setFileChooser([&](bool, const QString &title, const QString &, const QString &at) {
        folders << title + " @ " + at;
        return QString();
    });
    PatternDesignerWindow &d = w->patternDesigner();
    apptest::child<QAction>(d, "LoadEEPROMdataE1").trigger();
    // With the chooser returning an empty path, save-as ends without saving and returns false.
    EXPECT_FALSE(SaveDataFileAs(w->state()));
    // Enabled by hand so its trigger reaches the chooser.
    apptest::child<QAction>(d, "SaveSamplesCsv").setEnabled(true);
    apptest::child<QAction>(d, "SaveSamplesCsv").trigger();
    w->programWindow().importProgram();
    c.LoadRegisterSet();
    c.LoadProject();
    // Six callers, one chooser call each: load data, save-as, samples CSV, program import,
    // register set and project.
    ASSERT_EQ(folders.size(), 6) << folders.join('|').toStdString();
    for (const QString &f : folders)
        EXPECT_TRUE(f.endsWith(" @ " + projectFolder)) << f.toStdString();
}

TEST_F(WindowJoinsTest, DesignerImportIsRefusedWhileAProgramRuns)
{
    ProgramWindow &p = w->programWindow();
    // A label and a jump back to it make an endless loop, so the run stays active for the whole
    // test.
    p.setEditorText({QStringLiteral(":L"), QStringLiteral("JMP L")});
    p.assemble();
    p.go();
    ASSERT_TRUE(p.runActive());
    EXPECT_TRUE(w->state().programRunning());

    // A copy, to show after the refused import that pattern 0's words are unchanged.
    const pattern::PatternTable table = w->state().PatternTable;
    apptest::child<QAction>(w->patternDesigner(), "LoadEEPROMdataE1").trigger();
    // Exactly one message: language text 10.
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{w->languageText(10)});
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(w->state().PatternTable[0].words, table[0].words);

    p.stop();
    EXPECT_FALSE(w->state().programRunning());
}

// File > Exit with changed patterns, answered NO or YES to saving: the main
// window says the program ends, and no other window stays on the screen.
TEST_F(WindowJoinsTest, ExitEndsTheProgramWithEveryWindow)
{
    // 0 answers NO to saving the changed patterns, 1 answers YES.
    for (int save : {0, 1}) {
        SCOPED_TRACE(save);
        // The first pass destroys the window at its end, so the second pass starts over with a new
        // window and project.
        if (!w)
            SetUp();
        w->showWindow(w->patternDesigner());
        w->showWindow(w->programWindow());
        apptest::child<QLineEdit>(w->patternDesigner(), "FHpps").setText(QStringLiteral("2345"));
        w->state().PatternTable[0].comment = QStringLiteral("first");
        apptest::child<QLineEdit>(w->patternDesigner(), "E_com").setText(QStringLiteral("first"));
        QTimer::singleShot(0, [this] {
            w->patternGrid().TForm15_SG1Click(0, PatternGridDialog::ColMode);
            w->patternGrid().TForm15_SetClick();
        });
        apptest::child<QPushButton>(w->patternDesigner(), "BitBtn1").click(); // "save", pattern 0 chosen
        w->state().setPatternsModified(1);
        // Taken after the edit but before the exit, so NO must leave these bytes exactly as they
        // are.
        const QByteArray before = fileBytes(dataFile());
        int closed = 0;
        // Connected to this pass's window, so each pass counts its own close, expected once.
        QObject::connect(w.get(), &MainWindow::closed, [&] { ++closed; });
        messages().queueAnswer(save); // "Save them first?"
        apptest::child<QAction>(*w, "End").trigger();
        EXPECT_EQ(closed, 1);
        // Every top-level widget, not just the designer and program window, must be hidden.
        for (QWidget *top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
        // "2345" reaches the file only when the answer was YES.
        EXPECT_EQ(fileBytes(dataFile()).contains("2345"), save == 1);
        if (save == 0) {
            EXPECT_EQ(fileBytes(dataFile()), before);
        }
        // Mirrors TearDown; after the last pass w is null, so TearDown's reset does nothing.
        w.reset();
        patternfiles::setFileChooser({});
    }
}

TEST_F(WindowJoinsTest, LostLinkHidesTheDesignerAndTheDataNumberDialog)
{
    w->showWindow(w->patternDesigner());
    QDialog &numbers = w->dataNumberDialog();
    numbers.show();
    ASSERT_TRUE(w->patternDesigner().isVisible());
    // An unplugged link is injected; one tick of the link lets the window act on it.
    sim::injectFault(sim::Fault::Unplugged);
    w->link().tick();
    EXPECT_FALSE(w->patternDesigner().isVisible());
    EXPECT_FALSE(numbers.isVisible());
}

// Windows made after a language change show that language at once.
TEST_F(WindowJoinsTest, WindowsMadeLateShowTheCurrentLanguage)
{
    // The language is chosen before the program window and designer are first fetched below.
    w->SelectLanguage(QStringLiteral("Japanese"));
    ASSERT_EQ(w->currentLanguage(), "Japanese");
    // Keyed by the window class names that the language slots use.
    const QMap<QString, QWidget *> windows = {{"TForm16", &w->programWindow()},
                                              {"TForm14", &w->patternDesigner()}};
    int checked = 0;
    for (const LanguageSlot &slot : LanguageSlots()) {
        QWidget *window = windows.value(QString::fromLatin1(slot.windowClass));
        // Only slots for these two windows are checked, and only those with item 0 or below.
        if (!window || slot.item > 0)
            continue;
        QObject *control = window->findChild<QObject *>(QString::fromLatin1(slot.control));
        if (auto *label = qobject_cast<QLabel *>(control)) {
            EXPECT_EQ(label->text(), w->languageText(slot.line)) << slot.control;
            ++checked;
        } else if (auto *menu = qobject_cast<QMenu *>(control)) {
            EXPECT_EQ(menu->title(), w->languageText(slot.line)) << slot.control;
            ++checked;
        }
    }
    // More than five matches, so the test cannot pass by finding no controls at all.
    EXPECT_GT(checked, 5);
}

} // namespace
