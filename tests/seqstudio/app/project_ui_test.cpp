// Project operations of the main window, offscreen with scripted message
// boxes and file dialogs: new, load (moved projects), recent list, bad
// project files, the busy rule, the save offer, register sets and the demo.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/main_window.h"
#include "pattern/eeprom_data_file.h"
#include "pattern/speed_profile.h"
#include "pattern_windows/pattern_designer_window.h"
#include "pattern_windows/pattern_grid_dialog.h"
#include "app/new_project_dialog.h"
#include "app/project_ui.h"
#include "project/register_set_file.h"
#include "project/settings_file.h"
#include "base/text_file.h"
#include "program_windows/program_editor_widget.h"
#include "program_windows/program_window.h"

#include <QElapsedTimer>

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <functional>

using Kind = ScriptedMessages::Kind;

namespace {

using apptest::fileBytes;

// Every test works on a started window with the controller's dialogs replaced: the file dialogs
// record their title and return nextFile, and the new-project dialog counts its calls and returns
// a choice built from work and nextName.
class ProjectUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = apptest::startSimulatedWindow(device, options, "project");
        // c points into form, so it is only usable while form exists.
        c = &form->projectController();
        ASSERT_NE(c, nullptr);
        // The lambdas read nextFile, work and nextName when called, so setting work after
        // installing them, or changing any of them between calls, takes effect.
        c->openFileDialog = [this](const QString &title, const QString &) {
            dialogTitles << title;
            return nextFile;
        };
        // The save dialog shares the same hook, so both kinds of dialog record into dialogTitles
        // and return nextFile.
        c->saveFileDialog = c->openFileDialog;
        c->newProjectDialog = [this](const QString &) {
            ++newDialogs;
            return ProjectController::NewProjectChoice{true, work, nextName};
        };
        QDir(folder.path()).mkpath("W");
        work = folder.path() + "/W";
    }
    void TearDown() override
    {
        form.reset();
        scriptedMessages().stop();
    }
    ScriptedMessages &messages() { return scriptedMessages(); }
    // Text n of the current language, used to compare boxes.
    QString text(int n) const { return form->languageText(n); }

    // NewProject gets its name from the hook, which returns nextName as set here.
    void newProject(const QString &name)
    {
        nextName = name;
        c->NewProject();
    }
    // The shipped demo beside the start folder, as an installation has it.
    void copyShippedDemo()
    {
        const QString data = QStringLiteral(TEST_SOURCE_DIR "/data");
        QDir(folder.path()).mkpath("demo");
        for (const char *f : {"demo1.edt", "demo1.vaz", "demo1.sdc"})
            QFile::copy(data + "/demo/" + f, folder.path() + "/demo/" + f);
        QFile::copy(data + "/demo.txt", folder.path() + "/demo.txt");
        // Rescanning the folder after copying lets the demo menu find demo.txt and the demo files.
        c->CheckDemoFile(folder.path());
    }

    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> form;
    ProjectController *c = nullptr;
    QString work, nextName, nextFile;
    QStringList dialogTitles;
    int newDialogs = 0;
};

TEST_F(ProjectUiTest, NewProjectMakesItsFilesAndMovedProjectsFollowTheirFolder)
{
    newProject("M1");
    const QString m1 = work + "/M1";
    // The new project's .vxj file has 10 lines.
    EXPECT_EQ(textfile::splitLines(fileBytes(m1 + "/M1.vxj")).size(), 10);
    // The program header, and nothing else but the empty editor's one line.
    const QList<QByteArray> source = textfile::splitLines(fileBytes(m1 + "/M1.vaz"));
    ASSERT_GE(source.size(), 9);
    EXPECT_EQ(source[0], "# KVR48 #");
    EXPECT_TRUE(source.mid(9).join().isEmpty());
    EXPECT_TRUE(fileBytes(m1 + "/M1.edt").contains("# PATTERN 31"));
    // The recent list gets the new project at index 0, both in memory and in the settings file on
    // disk.
    EXPECT_EQ(form->settings().recentProjects[0].folder, m1);
    EXPECT_EQ(form->settings().recentProjects[0].fileName, "M1.vxj");
    // On disk at once: a program that is killed still offers it next time.
    EXPECT_EQ(ReadSettingsFile(folder.path() + "/HXM5847.ini").recentProjects[0].folder, m1);
    EXPECT_TRUE(c->RecentItems[0]->isVisible());
    EXPECT_FALSE(c->RecentItems[1]->isVisible());
    // The item's text is its index, two blanks and the folder.
    EXPECT_EQ(c->RecentItems[0]->text(), "0  " + m1);
    EXPECT_TRUE(apptest::child<QMenu>(*form, "UsePrj").menuAction()->isEnabled());
    EXPECT_EQ(form->windowTitle(), " KVR48 program development/M1");
    for (QAction *a : {&apptest::child<QAction>(*form, "SimpleoperationO1"), &apptest::child<QAction>(*form, "DesignProgram"), &apptest::child<QAction>(*form, "InchingOperationM1"),
                       &apptest::child<QAction>(*form, "WritetoEEPROME1"), &apptest::child<QAction>(*form, "ReaddatafromEEPROMR1")})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Save Project stays disabled because nothing has changed since the files were written.
    EXPECT_FALSE(apptest::child<QAction>(*form, "SaveProjectK1").isEnabled());
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty());

    // Declining the overwrite question leaves project, files and list alone.
    const QByteArray vxj = fileBytes(m1 + "/M1.vxj");
    // M2 becomes the open project before M1 is asked for again.
    newProject("M2");
    const auto listBefore = form->settings().recentProjects;
    // The scripted 0 answers "no" to the overwrite question, text 46.
    messages().queueAnswer(0);
    newProject("M1");
    EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{text(46)});
    EXPECT_EQ(c->Project.name, "M2");
    EXPECT_EQ(fileBytes(m1 + "/M1.vxj"), vxj);
    EXPECT_EQ(form->settings().recentProjects[0].folder, listBefore[0].folder);
    EXPECT_EQ(form->settings().recentProjects[1].folder, listBefore[1].folder);

    // Moved: the project file is rewritten with the folder it lies in now.
    ASSERT_TRUE(QDir().rename(m1, work + "/Moved"));
    nextFile = work + "/Moved/M1"; // the dialog adds ".vxj"
    c->LoadProject();
    EXPECT_EQ(dialogTitles.last(), "Register set file select");
    EXPECT_EQ(c->Project.folder, work + "/Moved");
    EXPECT_EQ(textfile::splitLines(fileBytes(work + "/Moved/M1.vxj"))[7], (work + "/Moved").toUtf8());
    EXPECT_EQ(form->settings().recentProjects[0].folder, work + "/Moved");
    EXPECT_EQ(form->settings().recentProjects[1].folder, work + "/M2");

    // The recent entry opens it again; a vanished folder says so.
    c->OpenRecentProject(1);
    EXPECT_EQ(c->Project.name, "M2");
    EXPECT_EQ(form->settings().recentProjects[0].folder, work + "/M2");
    QDir(work + "/Moved").removeRecursively();
    // Entry 1 now names the removed folder, so the box says so and M2 stays open.
    c->OpenRecentProject(1);
    EXPECT_EQ(messages().texts(Kind::Message).last(), "Not open file");
    EXPECT_EQ(c->Project.name, "M2");
}

// A file that is not a project, after "no" to the save offer, changes
// nothing: the project, its patterns, the unsaved program in the editor and
// the save controls stay as they were.
TEST_F(ProjectUiTest, BadProjectFilesChangeNothing)
{
    newProject("Keep");
    const QByteArray good = fileBytes(work + "/Keep/Keep.vxj");
    // Each case is a file name, its bytes and the box that loading it must show; empty bytes mean
    // no file is written.
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"garbage.vxj", QByteArray("\x00\x01\xfe\xff garbage", 12), text(7)},
        {"blank.vxj", QByteArray(good).replace("Project file\r\n", "Project file \r\n"), text(7)},
        {"cut.vxj", good.left(60), text(7)},
        {"missing.vxj", QByteArray(), "Not open file"},
    };
    ProgramWindow &program = form->programWindow();
    QString source;
    // 5001 lines of "REG1 n", with n running through 0 to 199, make a long unsaved program to
    // compare against.
    for (int i = 0; i < 5001; ++i)
        source += QStringLiteral("REG1 %1\n").arg(i % 200);
    program.editor()->setPlainText(source);
    form->state().PatternTable[3].setWord(regmap::RCOM, 0x41);
    form->state().PatternTable[3].comment = "three";
    form->state().setPatternsModified(1);
    // A copy taken before the loads and compared after each one.
    const pattern::PatternTable table = form->state().PatternTable;
    ASSERT_EQ(form->state().programChanges(), seqprog::ProgramChanges::Edited);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (!k.bytes.isEmpty())
            ASSERT_TRUE(textfile::writeAtomically(work + "/" + k.name, k.bytes));
        messages().clearRecords();
        messages().queueAnswer(0); // do not save
        nextFile = work + "/" + k.name;
        c->LoadProject();
        // Each failed load still comes after the save offer, text 6. It leaves the program, the
        // table and both modified flags as they were, with both save controls enabled.
        EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{text(6)});
        EXPECT_EQ(messages().texts(Kind::Message), QStringList{k.message});
        EXPECT_EQ(c->Project.name, "Keep");
        EXPECT_EQ(form->state().PatternTable, table);
        EXPECT_EQ(program.editor()->toPlainText(), source);
        EXPECT_EQ(form->state().programChanges(), seqprog::ProgramChanges::Edited);
        EXPECT_EQ(form->state().patternsModified(), 1);
        EXPECT_TRUE(apptest::child<QAction>(*form, "SaveProjectK1").isEnabled());
        EXPECT_TRUE(apptest::child<QToolButton>(program, "BT_sv").isEnabled());
    }
    messages().clearRecords();
    messages().queueAnswer(0);
    nextFile = work; // a folder
    // A folder as the project path gives the same box as a missing file.
    c->LoadProject();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{"Not open file"});
    messages().queueAnswer(0);
    nextFile.clear(); // cancelled
    c->LoadProject();
    // A cancelled dialog keeps the project and the program.
    EXPECT_EQ(c->Project.name, "Keep");
    EXPECT_EQ(program.editor()->toPlainText(), source);
}

// The pattern list, the designer and the modified flags follow the project
// that is open: nothing of a project with four patterns shows in a new one,
// nothing asks to save what was not edited, and opening it again lists them.
TEST_F(ProjectUiTest, PatternListAndDesignerFollowTheOpenProject)
{
    newProject("Four");
    // The loop copies pattern 0 into patterns 0 to 3 and gives each its own comment.
    apptest::putFormDefaultPattern(*form);
    pattern::PatternTable &table = form->state().PatternTable;
    for (int n = 0; n < 4; ++n) {
        table[n] = table[0];
        table[n].comment = QStringLiteral("four %1").arg(n);
    }
    form->state().setPatternsModified(1);
    // Saving means later loads of Four read these patterns from its files.
    c->SaveProject();
    PatternDesignerWindow &designer = form->patternDesigner();
    PatternGridDialog &grid = form->patternGrid();
    QLineEdit &comment = apptest::child<QLineEdit>(designer, "E_com");
    // Refills the grid, then collects the non-empty comments of all kPatternCount rows.
    const auto listed = [&] {
        grid.FillPatternGrid(); // as each use of the list does
        QStringList comments;
        for (int n = 0; n < pattern::kPatternCount; ++n)
            if (!grid.cellText(n, PatternGridDialog::ColComment).isEmpty())
                comments << grid.cellText(n, PatternGridDialog::ColComment);
        return comments;
    };
    const QStringList four = {"four 0", "four 1", "four 2", "four 3"};
    EXPECT_EQ(listed(), four);
    apptest::child<QComboBox>(designer, "SelNum").setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to load pattern 2 into the designer.
    emit apptest::child<QComboBox>(designer, "SelNum").activated(2);
    EXPECT_EQ(comment.text(), "four 2");

    // A new project clears the list, the designer's comment, selection and AllPulse input, and
    // both modified flags.
    newProject("Empty");
    EXPECT_EQ(listed(), QStringList{});
    EXPECT_TRUE(comment.text().isEmpty());
    EXPECT_EQ(apptest::child<QComboBox>(designer, "SelNum").currentIndex(), 0);
    EXPECT_EQ(apptest::child<QLineEdit>(designer, "AllPulse").text(), pattern::ProfileInputs{}.AllPulse);
    EXPECT_EQ(form->state().patternsModified(), 0);
    EXPECT_EQ(form->state().programChanges(), seqprog::ProgramChanges::None);

    // Nothing was edited, so loading Four shows no save offer and no other box.
    messages().clearRecords();
    nextFile = work + "/Four/Four.vxj";
    c->LoadProject();
    EXPECT_TRUE(messages().records().isEmpty()) << messages().lastText().toStdString();
    EXPECT_EQ(listed(), four);
    nextFile = work + "/Empty/Empty.vxj";
    c->LoadProject();
    EXPECT_TRUE(messages().records().isEmpty()) << messages().lastText().toStdString();
    EXPECT_EQ(listed(), QStringList{});
    EXPECT_TRUE(comment.text().isEmpty());
}

TEST_F(ProjectUiTest, BusyRuleAndSaveOffer)
{
    newProject("P");
    // While a program runs, new, load and demo each refuse with text 10.
    form->state().setProgramRunning(true);
    const int dialogs = newDialogs;
    const std::function<void()> refused[] = {[&] { c->NewProject(); }, [&] { c->LoadProject(); },
                                             [&] { c->DemoClick(); }};
    for (const auto &op : refused) {
        messages().clearRecords();
        c->DemoProjectName = "demo1";
        op();
        EXPECT_EQ(messages().texts(Kind::Message), QStringList{text(10)});
    }
    // Opening a recent project while running opens no dialog either: the dialog counters are
    // unchanged after all four calls.
    c->OpenRecentProject(0);
    EXPECT_EQ(newDialogs, dialogs);
    EXPECT_TRUE(dialogTitles.isEmpty());
    form->state().setProgramRunning(false);

    // One setter per flag; Save Project follows either.
    QList<std::pair<int, int>> seen;
    QObject::connect(c, &ProjectController::modifiedFlagsChanged, [&](int p, seqprog::ProgramChanges s) { seen.append({p, int(s)}); });
    form->state().setPatternsModified(1);
    EXPECT_TRUE(apptest::child<QAction>(*form, "SaveProjectK1").isEnabled());
    form->state().setPatternsModified(0);
    form->state().setProgramChanges(seqprog::ProgramChanges::Edited);
    EXPECT_TRUE(apptest::child<QAction>(*form, "SaveProjectK1").isEnabled());
    EXPECT_EQ(seen, (QList<std::pair<int, int>>{{1, 0}, {0, 0}, {0, 2}}));

    // "No" goes on without saving; "yes" saves program and patterns first.
    form->state().setPatternsModified(1);
    form->state().PatternTable[5].setWord(regmap::RCOM, 0x42);
    messages().clearRecords();
    messages().queueAnswer(0);
    c->LoadProject(); // cancelled dialog
    EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{text(6)});
    EXPECT_FALSE(fileBytes(work + "/P/P.edt").contains("\r\n66\r\n"));
    messages().queueAnswer(1);
    c->LoadProject();
    // After saving, the program is left at SavedOnly, not None.
    EXPECT_EQ(form->state().patternsModified(), 0);
    EXPECT_EQ(form->state().programChanges(), seqprog::ProgramChanges::SavedOnly);
    EXPECT_TRUE(apptest::child<QAction>(*form, "SaveProjectK1").isEnabled()); // saved, not yet assembled
    pattern::PatternTable saved{};
    ASSERT_TRUE(pattern::readEepromDataFile(work + "/P/P.edt", saved));
    EXPECT_EQ(saved[5].word(regmap::RCOM), 0x42u);

    // Closing offers the same save.
    form->state().PatternTable[6].setWord(regmap::RCOM, 0x43);
    form->state().setPatternsModified(1);
    messages().clearRecords();
    messages().queueAnswer(1);
    // WithoutQuestion skips the close question, so text 6 is the only box, and its "yes" writes
    // pattern 6 before closing.
    form->ClosingFlag = MainWindow::Closing::WithoutQuestion;
    form->close();
    EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{text(6)});
    ASSERT_TRUE(pattern::readEepromDataFile(work + "/P/P.edt", saved));
    EXPECT_EQ(saved[6].word(regmap::RCOM), 0x43u);
    EXPECT_EQ(form->state().patternsModified(), 0);
}

TEST_F(ProjectUiTest, RegisterSetsSaveAndLoadThroughTheService)
{
    LinkService &link = form->link();
    // Registers 1 to 14 take the values 101 to 114; RDS is then overwritten with -1.
    for (int i = 1; i <= 14; ++i)
        link.setImageValue(i, 100 + i);
    link.setImageValue(regmap::RDS, -1);
    nextFile = work + "/set"; // ".dat" added
    c->SaveRegisterSet();
    const QByteArray saved = fileBytes(work + "/set.dat");
    // The saved set has 18 lines.
    EXPECT_EQ(textfile::splitLines(saved).size(), 18);

    // Existing file: "no" asks again (here: cancelled), "yes" replaces it.
    link.setImageValue(regmap::RUS, 7);
    messages().queueAnswer(0);
    int calls = 0;
    // The first call names the existing file. After "no" to the overwrite box, the second call
    // returns empty as a cancel, so the file keeps its earlier bytes although RUS changed.
    c->saveFileDialog = [&](const QString &, const QString &) { return ++calls == 1 ? work + "/set.dat" : QString(); };
    c->SaveRegisterSet();
    EXPECT_EQ(fileBytes(work + "/set.dat"), saved);
    EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{"Do you overwrite ?"});

    // Clearing the working set and withdrawing the request ensure that the request and values seen
    // below come from the load alone.
    link.writeRegisterSet({});
    link.withdrawRequest();
    nextFile = work + "/set.dat";
    c->LoadRegisterSet();
    EXPECT_EQ(link.pendingRequest(), ServiceRequest::RegisterSetWrite);
    // A reference into the service, so later checks see its current values.
    const std::array<int64_t, 15> &working = link.workingRegisters();
    EXPECT_EQ(working[regmap::RENV2], 101);
    // The -1 saved for RDS reads back as 0xFFFFFFFF, its 32-bit pattern.
    EXPECT_EQ(working[regmap::RDS], 0xFFFFFFFF);
    EXPECT_EQ(working[regmap::RMD], 113);
    // RENV1 is taken from the settings, and RCOM is loaded as 0.
    EXPECT_EQ(working[regmap::RENV1], SettingsRegisterWord(form->settings().renv1Working));
    EXPECT_EQ(working[regmap::RCOM], 0);

    std::array<int64_t, 15> fives;
    fives.fill(5);
    link.writeRegisterSet(fives);
    link.withdrawRequest();
    nextFile = work + "/none.dat";
    // The missing file leaves no request and the working set as written, so working[1] is still 5.
    c->LoadRegisterSet();
    EXPECT_EQ(messages().texts(Kind::Message).last(), "Not open file");
    EXPECT_EQ(link.pendingRequest(), ServiceRequest::None);
    EXPECT_EQ(working[1], 5);
}

TEST_F(ProjectUiTest, DemoMenuFollowsDemoTxtAndLoadsTheDemoProject)
{
    // The demo menu stays hidden until CheckDemoFile finds demo.txt.
    EXPECT_FALSE(c->DemoMenu->menuAction()->isVisible());
    QDir(folder.path()).mkpath("demo");
    // Only the first line names the demo project.
    ASSERT_TRUE(textfile::writeAtomically(folder.path() + "/demo.txt", "demo1\r\nignored\r\n"));
    pattern::PatternTable table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    table[4].setWord(regmap::RCOM, 0x41);
    ASSERT_TRUE(pattern::writeEepromDataFile(folder.path() + "/demo/demo1.edt", table, "v"));
    c->CheckDemoFile(folder.path());
    EXPECT_TRUE(c->DemoMenu->menuAction()->isVisible());
    EXPECT_EQ(c->DemoProjectName, "demo1");

    // The demo opens from the demo folder in Real mode with riFlag() set and the EEPROM write
    // enabled, and shows no box.
    c->Demo2->trigger();
    EXPECT_EQ(c->Project.folder, QDir(folder.path()).filePath("demo"));
    EXPECT_EQ(form->state().PatternTable[4].word(regmap::RCOM), 0x41u);
    EXPECT_EQ(form->programWindow().simulator().state().mode, seqprog::SimulationMode::Real);
    EXPECT_TRUE(form->link().riFlag());
    EXPECT_EQ(form->windowTitle(), " KVR48 program development/demo1");
    EXPECT_TRUE(apptest::child<QAction>(*form, "WritetoEEPROME1").isEnabled());
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty());
}

TEST_F(ProjectUiTest, DemoOffersToSaveTheWorkItReplaces)
{
    copyShippedDemo();
    // Answer 1 comes first, then 0, each on a fresh project with an edited program.
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer == 1 ? "yes" : "no");
        const QString name = answer == 1 ? "Kept" : "Dropped";
        newProject(name);
        form->programWindow().editor()->setPlainText("EX_ON\nHALT");
        ASSERT_NE(form->state().programChanges(), seqprog::ProgramChanges::None);
        messages().clearRecords();
        messages().queueAnswer(answer);
        c->DemoClick();
        EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{text(6)});
        // The save offer writes the edited program only on "yes"; the demo opens either way.
        EXPECT_EQ(fileBytes(work + "/" + name + "/" + name + ".vaz").contains("EX_ON"), answer == 1);
        EXPECT_EQ(c->Project.name, "demo1");
    }
}

TEST_F(ProjectUiTest, TheShippedDemoOpensUnassembledAndEndsInTimeFromPastTheOriginSensor)
{
    copyShippedDemo();
    form->Activate(); // chip search, polling
    ProgramWindow *program = &form->programWindow();
    // Starts the run, waits until it rests on its HALT or limitMs passes, stops it if it is still
    // running, and returns the time waited.
    const auto runToHalt = [&](int64_t limitMs) {
        program->go();
        EXPECT_TRUE(program->runActive());
        QElapsedTimer waited;
        waited.start();
        // The counter on the HALT with the chip idle; whether the run then
        // rests or ends is the program window's business.
        while (!program->simulator().restingOnHalt() && waited.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int64_t took = waited.elapsed();
        if (program->runActive())
            program->stop();
        EXPECT_FALSE(program->runActive());
        return took;
    };

    // Earlier work leaves the axis well past the origin sensor: an origin
    // return, then the demo's move back.
    newProject("Away");
    // The demo's own pattern file is loaded into the new project, so P0 and P2 are the demo's
    // patterns.
    ASSERT_TRUE(pattern::readEepromDataFile(QStringLiteral(TEST_SOURCE_DIR "/data/demo/demo1.edt"),
                                            form->state().PatternTable));
    program->selectMode(seqprog::SimulationMode::Real);
    program->editor()->setPlainText("EX_ON\nP0\nP2\nHALT");
    program->assemble();
    // The setup run must reach its HALT within 15 s.
    ASSERT_LT(runToHalt(15000), 15000);
    const regmap::RegisterImage &image = form->link().registers();
    ASSERT_LE(image[regmap::RCUN], -6000) << "the sensor lies 901 pulses below the start";
    // Bit 21 of RSTS is the bit the messages call the origin sensor.
    EXPECT_EQ((image[regmap::RSTS] >> 21) & 1, 0) << "off the origin sensor";

    messages().clearRecords();
    messages().queueAnswer(0); // the little program need not be kept
    c->DemoClick();
    // After replacing this project, the demo still runs in Real mode with riFlag set.
    EXPECT_EQ(program->simulator().state().mode, seqprog::SimulationMode::Real);
    EXPECT_TRUE(form->link().riFlag());
    // Opened as its source: ASM comes first, and the status line says so.
    EXPECT_NE(program->editorState(), ProgramWindow::EditorState::Coloured);
    EXPECT_FALSE(apptest::child<QToolButton>(*program, "BT_go").isEnabled());
    EXPECT_TRUE(program->statusBar()->currentMessage().contains("ASM")) << program->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(form->state().programChanges(), seqprog::ProgramChanges::None);
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty()) << messages().lastText().toStdString();
    // Assembling colours the editor and enables Go.
    program->assemble();
    ASSERT_EQ(program->editorState(), ProgramWindow::EditorState::Coloured);
    ASSERT_TRUE(apptest::child<QToolButton>(*program, "BT_go").isEnabled());

    // It clears the sensor, returns to the origin and runs its three rounds
    // in its planned time instead of seeking the origin towards the far
    // limit: its patterns (about 21 s), WAITs (3.5 s) and a 100 ms run tick
    // for each of its 34 instructions make about 28 s; two service ticks of
    // slack per pattern.
    constexpr int64_t kDemoPlannedMs = 28000, kPatterns = 14, kSlackPerPatternMs = 200;
    // The limit is 28000 + 14 × 200 = 30800 ms.
    const int64_t took = runToHalt(kDemoPlannedMs + kPatterns * kSlackPerPatternMs);
    EXPECT_LE(took, kDemoPlannedMs + kPatterns * kSlackPerPatternMs);
    EXPECT_EQ((image[regmap::RSTS] >> 21) & 1, 1) << "ends on the origin sensor";
}

TEST_F(ProjectUiTest, ARunRestingOnItsHaltRefusesProjectsUntilStop)
{
    form->Activate();
    newProject("H");
    // Kept so the same project can be loaded again after Stop.
    const QString projectFile = c->Project.filePath(".vxj");
    ProgramWindow *program = &form->programWindow();
    program->selectMode(seqprog::SimulationMode::Real);
    program->editor()->setPlainText("EX_ON\nWAIT 10\nHALT");
    program->assemble();
    ASSERT_TRUE(apptest::child<QToolButton>(*program, "BT_go").isEnabled());
    program->go();
    ASSERT_TRUE(program->runActive());
    QElapsedTimer waited;
    waited.start();
    // Waits up to 10 s for the run to rest on HALT.
    while (!program->simulator().restingOnHalt() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Real simulation stays at the halt: the run goes on until Stop.
    ASSERT_TRUE(program->simulator().restingOnHalt());
    EXPECT_TRUE(program->runActive());
    EXPECT_TRUE(form->state().programRunning());
    EXPECT_EQ(program->simulator().state().currentLine, 2);
    messages().clearRecords();
    c->LoadProject();
    // A load while the run rests on HALT is refused with text 10.
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{form->languageText(10)});

    program->stop();
    EXPECT_FALSE(program->runActive());
    EXPECT_FALSE(form->state().programRunning());
    // Stop enables Go and assembly again and makes the editor writable.
    EXPECT_TRUE(apptest::child<QToolButton>(*program, "BT_go").isEnabled());
    EXPECT_TRUE(apptest::child<QToolButton>(*program, "BT_Assenble").isEnabled());
    EXPECT_FALSE(program->editor()->isReadOnly());
    messages().clearRecords();
    messages().queueAnswer(0); // no save offered for the edited program
    nextFile = projectFile;
    c->LoadProject();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList()) << "no text 10: nothing runs";
    EXPECT_EQ(c->Project.name, "H");
}

TEST_F(ProjectUiTest, NewProjectDialogShowsTheLocationAndNeedsAName)
{
    // The dialog is driven through its own methods, and the hook returns work as the browsed
    // folder.
    auto *d = &form->newProjectDialog();
    ASSERT_NE(d, nullptr);
    d->chooseFolder = [this](const QString &) { return work; };
    // A zero-time single shot runs from the event loop, so the steps below run while choose() is
    // waiting.
    QTimer::singleShot(0, d, [&] {
        // The location line ends in five blanks, and "/start" is the folder passed to choose().
        EXPECT_EQ(d->ProjectLc->text(), "/start     ");
        d->OKClick(); // empty name
        EXPECT_TRUE(d->isVisible());
        d->PrName->setText("a/b");
        d->OKClick();
        EXPECT_TRUE(d->isVisible());
        d->PrName->setText("   ");
        d->OKClick(); // blanks only: as empty
        EXPECT_TRUE(d->isVisible());
        d->PrName->setText("Job");
        // Typing a name appends it to the location; Browse then replaces the folder with work.
        EXPECT_EQ(d->ProjectLc->text(), "/start/Job     ");
        d->BrowseClick();
        EXPECT_EQ(d->ProjectLc->text(), work + "/Job     ");
        d->PrName->setText(" Job ");
        // The surrounding blanks are trimmed, so the accepted name is "Job".
        d->OKClick();
    });
    ASSERT_TRUE(d->choose("/start"));
    EXPECT_EQ(d->ProjectFolder, work);
    EXPECT_EQ(d->ProjectName, "Job");
    const QStringList shown = messages().texts(Kind::Message);
    // There is one box per refused name (empty, "a/b" and blanks); the first and last are text
    // 357.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], text(357));
    EXPECT_EQ(shown[2], text(357));
}

} // namespace
