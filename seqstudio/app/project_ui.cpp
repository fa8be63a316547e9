/*
 * Implements ProjectController, which turns the project menu items into work on the application
 * state and the windows. New, load, recent and demo first refuse while a program runs and offer to
 * save pending changes. They then set the project in AppState, reset or read the patterns and
 * program, enable the project items, set the caption, and (except for the demo) record the project
 * in the recent list. File and new-project dialogs are std::function members installed by
 * installDefaults, so they can be replaced. Save Project's enabled state follows AppState's
 * modified-flag signals.
 */
#include "app/project_ui.h"
#include "shared_windows/retranslate_ui.h"
#include <QCoreApplication>

#include "core/data_locations.h"
#include "app/eeprom_number_dialog.h"
#include "core/app_state.h"
#include "i18n/language_texts.h"
#include "i18n/message_service.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "pattern_windows/pattern_designer_window.h"
#include "program/program_files.h"
#include "program_windows/program_window.h"
#include "app/new_project_dialog.h"
#include "project/register_set_file.h"
#include "base/text_file.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// The filters use the "text|pattern|..." form. They are translated with tr where used, then turned
// into Qt's form by qtFileFilter.
const char *const kProjectFilter = QT_TRANSLATE_NOOP("ProjectController", "Register set files(*.VXJ)|*.vxj|All files(*.*)|*.*");
const char *const kRegisterSetFilter = QT_TRANSLATE_NOOP("ProjectController", "Register set files(*.DAT)|*.dat|All files(*.*)|*.*");
const char *const kDataFileFilter = QT_TRANSLATE_NOOP("ProjectController", "Register set files(*.EDT)|*.edt|All files(*.*)|*.*");
const char *const kRegisterSetTitle = QT_TRANSLATE_NOOP("ProjectController", "Register set file select");

} // namespace

// Takes the parts two at a time as text and patterns; an odd trailing part is dropped. For
// example, "Files(*.DAT)|*.dat|All files(*.*)|*.*" becomes "Files(*.DAT) (*.dat);;All files(*.*)
// (*)". A ';' between patterns becomes a space, the separator Qt expects.
QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QLatin1String(";;"));
}

// Project is a reference to the state's project, so every setProject through AppState shows here
// at once.
ProjectController::ProjectController(AppState &state, ProjectWindows &windows, const ProjectMenuItems &items,
                                     QObject *parent)
    : QObject(parent), Project(state.project()), state_(state), windows_(windows), items_(items)
{
    setObjectName(QStringLiteral("ProjectController"));
    installDefaults();
    // Whoever changes a modified flag, Save Project follows.
    connect(&state_, &AppState::patternsModifiedChanged, this, &ProjectController::refreshSaveControls);
    connect(&state_, &AppState::programChangesChanged, this, &ProjectController::refreshSaveControls);
    // One hidden item per recent slot, each opening its own index. RebuildRecentMenu fills in the
    // texts and makes used slots visible.
    for (int k = 0; k < SettingsFile::kRecentCount; ++k) {
        QAction *item = items_.recentMenu->addAction(QString::number(k));
        item->setObjectName(QStringLiteral("x%1").arg(k));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, k] { OpenRecentProject(k); });
        RecentItems[k] = item;
    }
    // The Demo menu goes in front of demoBefore. CheckDemoFile shows it only when a demo name is
    // found.
    DemoMenu = new QMenu(items_.menuBar);
    DemoMenu->setObjectName(QStringLiteral("Demo1"));
    items_.menuBar->insertMenu(items_.demoBefore, DemoMenu);
    Demo2 = DemoMenu->addAction(QString());
    Retranslated(items_.menuBar, [this] {
        DemoMenu->setTitle(tr("Demo"));
        Demo2->setText(tr("Demo"));
    });
    Demo2->setObjectName(QStringLiteral("Demo2"));
    connect(Demo2, &QAction::triggered, this, &ProjectController::DemoClick);
    // The demo is looked up from the working directory at construction time.
    CheckDemoFile(QDir::currentPath());
    RebuildRecentMenu();
}

void ProjectController::installDefaults()
{
    // Both dialogs start in the documents folder. They are parented to the menu bar's window when
    // there is a menu bar.
    openFileDialog = [this](const QString &title, const QString &filter) {
        return patternfiles::chooseFile(false, title, qtFileFilter(filter), state_.documentsFolder(),
                                        items_.menuBar ? items_.menuBar->window() : nullptr);
    };
    saveFileDialog = [this](const QString &title, const QString &filter) {
        return patternfiles::chooseFile(true, title, qtFileFilter(filter), state_.documentsFolder(),
                                        items_.menuBar ? items_.menuBar->window() : nullptr);
    };
    // Maps the dialog's result into NewProjectChoice. Cancel leaves accepted false with an empty
    // folder and name.
    newProjectDialog = [this](const QString &startFolder) {
        NewProjectDialog &dialog = windows_.newProjectDialog();
        NewProjectChoice choice;
        if (dialog.choose(startFolder)) {
            choice.accepted = true;
            choice.folder = dialog.ProjectFolder;
            choice.name = dialog.ProjectName;
        }
        return choice;
    };
}

void ProjectController::setProject(const ProjectInfo &project) { state_.setProject(project); }

int ProjectController::readDataFile(const QString &path) { return ReadDataFile(state_, path); }

bool ProjectController::writeProjectDataFile()
{
    // Returns false without a project. Otherwise it writes the patterns to the project's ".edt"
    // file.
    return Project.isSet() && WriteProjectDataFile(state_, Project.filePath(".edt"));
}

bool ProjectController::saveProgram()
{
    if (!Project.isSet())
        return false;
    ProgramWindow &program = windows_.programWindow();
    // The program window is pointed at the current project first, so the save goes into this
    // project's folder.
    program.setProject(Project.folder, Project.name);
    return program.saveProgram();
}

void ProjectController::loadProjectProgram()
{
    windows_.programWindow().loadProjectProgram(Project.folder, Project.name);
}

void ProjectController::refreshSaveControls()
{
    const int patterns = state_.patternsModified();
    const seqprog::ProgramChanges program = state_.programChanges();
    // Enabled while either the patterns' flag is nonzero or the program has changes. Both values
    // are also sent to listeners.
    items_.saveProject->setEnabled(patterns != 0 || program != seqprog::ProgramChanges::None);
    emit modifiedFlagsChanged(patterns, program);
}

// ---- shared steps ----

bool ProjectController::refusedWhileRunning()
{
    if (!state_.programRunning())
        return false;
    ShowMessage(state_.languageText(langtext::ProgramIsRunning));
    return true;
}

void ProjectController::OfferToSave()
{
    // Does nothing when nothing is modified. Only answer 1 saves, and the callers carry on
    // whatever the answer was.
    if (state_.patternsModified() == 0 && state_.programChanges() == seqprog::ProgramChanges::None)
        return;
    if (AskYesNo(state_.languageText(langtext::SaveChangesFirst)) != 1)
        return;
    SaveProject();
}

void ProjectController::resetWork()
{
    SettingsFile &s = state_.settings();
    // The working register values are reset from the defaults and copied into the design
    // registers. The new pattern table is built from those registers, so the order matters.
    s.renv1Working = s.renv1Default;
    s.renv2Working = s.renv2Default;
    s.rmdWorking = s.rmdDefault;
    pattern::DesignRegisters &d = state_.link().designRegisters();
    d.RENV1 = s.renv1Working;
    d.RENV2 = s.renv2Working;
    d.RMD = s.rmdWorking;
    state_.PatternTable = pattern::newProjectPatternTable(d);
    state_.notifyPatternTableReplaced(true);
    windows_.programWindow().setEditorText({});
    state_.setPatternsModified(0);
    state_.setProgramChanges(seqprog::ProgramChanges::None);
}

void ProjectController::enableProjectItems(bool withEeprom)
{
    for (QAction *a : items_.projectTools)
        a->setEnabled(true);
    // Project tools are always enabled; the EEPROM items only when withEeprom is true.
    if (withEeprom)
        for (QAction *a : items_.eepromItems)
            a->setEnabled(true);
}

void ProjectController::setCaption()
{
    windows_.setMainCaption(QCoreApplication::translate("MainWindow", " KVR48 program development") + QLatin1Char('/') + Project.name);
}

void ProjectController::updateRecentList()
{
    SettingsFile &s = state_.settings();
    // Puts the project into the recent list, rebuilds the menu, and writes the settings right
    // away.
    s.recentProjects = updatedRecentList(s.recentProjects, Project.folder, Project.fileName);
    RebuildRecentMenu();
    windows_.rememberSettings();
}

void ProjectController::RebuildRecentMenu()
{
    // The submenu starts disabled and is enabled by the first filled slot. With every slot empty
    // it stays disabled.
    items_.recentMenu->menuAction()->setEnabled(false);
    const SettingsFile &s = state_.settings();
    for (int k = 0; k < SettingsFile::kRecentCount; ++k) {
        const RecentProject &entry = s.recentProjects[k];
        if (entry.isEmpty()) {
            RecentItems[k]->setVisible(false);
            continue;
        }
        // "&" in a folder name is a character, not a menu accelerator.
        RecentItems[k]->setText(recentMenuCaption(k, entry.folder).replace(QLatin1Char('&'), QLatin1String("&&")));
        RecentItems[k]->setVisible(true);
        items_.recentMenu->menuAction()->setEnabled(true);
    }
}

// ---- project operations ----

void ProjectController::NewProject()
{
    if (refusedWhileRunning())
        return;
    OfferToSave();
    // Without a remembered start directory, the dialog starts in the working directory.
    const QString start = state_.startDirectory().isEmpty() ? QDir::currentPath() : state_.startDirectory();
    const NewProjectChoice choice = newProjectDialog(start);
    if (!choice.accepted)
        return;
    ProjectInfo created;
    // The project gets its own folder under the chosen one. For example, folder "D:/work" and name
    // "abc" give folder "D:/work/abc" and file "abc.vxj".
    created.folder = QDir::cleanPath(QDir(choice.folder).absoluteFilePath(choice.name));
    created.name = choice.name;
    created.fileName = choice.name + QLatin1String(".vxj");
    // The question is asked only when both the folder and its project file exist. Any answer other
    // than 1 stops here.
    if (QFileInfo(created.folder).isDir() && QFileInfo::exists(created.projectFilePath()) &&
        AskYesNo(state_.languageText(langtext::ProjectExists)) != 1)
        return;
    // The result of mkpath is not checked. A failure shows up as writeProjectFile failing below.
    QDir().mkpath(created.folder);
    setProject(created);
    // When the project file cannot be written, the items stay as they were and the recent list is
    // unchanged. The caption, reset and initial saves below still run.
    if (writeProjectFile(Project, state_.link().versionText(), state_.currentLanguage())) {
        // A project that exists can reach the module too.
        enableProjectItems(true);
        updateRecentList();
    } else {
        ShowMessage(state_.languageText(langtext::FileCannotBeOpened));
    }
    setCaption();
    // Clears the work and then saves the empty program and the fresh patterns into the new folder.
    // The flags are cleared again afterwards so that no change counts as pending.
    resetWork();
    saveProgram();
    writeProjectDataFile();
    state_.setPatternsModified(0);
    state_.setProgramChanges(seqprog::ProgramChanges::None);
    windows_.showPatternDesigner();
}

void ProjectController::LoadProject()
{
    if (refusedWhileRunning())
        return;
    OfferToSave();
    QString path = openFileDialog(tr(kRegisterSetTitle), tr(kProjectFilter));
    if (path.isEmpty())
        return;
    path = seqprog::withDefaultExtension(path, QStringLiteral(".vxj"));
    windows_.showPatternDesigner();
    windows_.showProgramWindow();
    // The folder of the chosen file is passed as where the project lies now, for OpenProject's
    // moved check.
    OpenProject(QFileInfo(path).absolutePath(), path);
}

void ProjectController::OpenProject(const QString &actualFolder, const QString &path)
{
    // A file that is not a project changes nothing: the open project keeps
    // its patterns and the editor its program.
    StoredProject stored;
    // Only a successful read goes on. The other two outcomes show their message and leave the open
    // work untouched.
    switch (readProjectFile(path, &stored)) {
    case ProjectReadStatus::NotOpened:
        ShowMessage(QCoreApplication::translate("Messages", kNotOpenFileMessage));
        return;
    case ProjectReadStatus::NotProjectFile:
        ShowMessage(state_.languageText(langtext::NotAProjectFile));
        return;
    case ProjectReadStatus::Read:
        break;
    }
    // The work is reset only after the file has been read successfully.
    resetWork();
    ProjectInfo opened{stored.folder, stored.name, stored.name + QLatin1String(".vxj")};
    // Moved or renamed: the project file follows its folder.
    const bool moved = stored.folder != actualFolder;
    if (moved)
        opened.folder = actualFolder;
    setProject(opened);
    if (moved) {
        if (writeProjectFile(Project, state_.link().versionText(), state_.currentLanguage()))
            enableProjectItems(false);
    }
    // When there is no data file, the patterns stay as resetWork made them.
    if (QFileInfo(Project.filePath(".edt")).isFile())
        readDataFile(Project.filePath(".edt"));
    loadProjectProgram();
    enableProjectItems(true);
    setCaption();
    updateRecentList();
}

void ProjectController::SaveProject()
{
    // Both saves are attempted even if the first one fails. Only a successful data file write
    // clears the patterns' flag.
    const bool programSaved = saveProgram();
    const bool patternsSaved = writeProjectDataFile();
    if (patternsSaved)
        state_.setPatternsModified(0);
    // Each failure has shown its own message; only a whole save is confirmed,
    // since the menu item greying out is easy to miss.
    if (programSaved && patternsSaved)
        windows_.showStatusNotice(tr("Project %1 saved").arg(Project.name)); // the caption shows where
}

void ProjectController::OpenRecentProject(int k)
{
    // The slot index and the running check come before any save offer.
    if (k < 0 || k >= SettingsFile::kRecentCount || refusedWhileRunning())
        return;
    OfferToSave();
    const RecentProject entry = state_.settings().recentProjects[k];
    if (entry.isEmpty())
        return;
    // The slot's folder is where the project is looked for. A project whose file names another
    // folder is rewritten with this one.
    OpenProject(entry.folder, QDir(entry.folder).filePath(entry.fileName));
    windows_.showPatternDesigner();
    windows_.showProgramWindow();
}

// ---- register set files ----

void ProjectController::SaveRegisterSet()
{
    QString path;
    // The dialog repeats until the user picks a new file or confirms overwriting. Cancel leaves
    // without writing.
    for (;;) {
        path = saveFileDialog(tr(kRegisterSetTitle), tr(kRegisterSetFilter));
        if (path.isEmpty())
            return;
        path = seqprog::withDefaultExtension(path, QStringLiteral(".dat"));
        if (!QFileInfo::exists(path) || AskYesNo(tr("Do you overwrite ?")) == 1)
            break;
    }
    regset::RegisterSetValues values{};
    const regmap::RegisterImage &image = state_.link().registers();
    for (int i = 0; i < regset::kRegisterSetCount; ++i)
        values[i] = image[i + 1];
    if (!regset::writeRegisterSetFile(path, values, state_.link().versionText()))
        ShowMessage(QCoreApplication::translate("Messages", kNotOpenFileMessage));
}

void ProjectController::LoadRegisterSet()
{
    QString path = openFileDialog(tr(kRegisterSetTitle), tr(kRegisterSetFilter));
    if (path.isEmpty())
        return;
    path = seqprog::withDefaultExtension(path, QStringLiteral(".dat"));
    regset::RegisterSetRead read{};
    if (!QFileInfo(path).isFile() || !regset::readRegisterSetFile(path, &read)) {
        ShowMessage(QCoreApplication::translate("Messages", kNotOpenFileMessage));
        return;
    }
    // Starts from the current working registers. Only registers present in the file replace them,
    // and the rest keep their values.
    std::array<int64_t, 15> working = state_.link().workingRegisters();
    for (int i = 0; i < regset::kRegisterSetCount; ++i)
        if (read[i])
            working[size_t(i + 1)] = *read[i];
    // RENV1 always comes from the settings: it holds the module's wiring.
    working[regmap::RENV1] = SettingsRegisterWord(state_.settings().renv1Working);
    state_.link().writeRegisterSet(working);
}

// ---- demo ----

void ProjectController::CheckDemoFile(const QString &startFolder)
{
    // The name is cleared first, so a missing or unreadable file hides the Demo menu.
    DemoProjectName.clear();
    const QString path = datalocations::DataFilePath(startFolder, QStringLiteral("demo.txt"));
    DemoBaseFolder = QFileInfo(path).absolutePath();
    QByteArray bytes;
    if (QFileInfo(path).isFile() && textfile::readAll(path, &bytes)) {
        // Reads at most 4096 bytes and the first 255 bytes of the first line, trimmed. A blank
        // first line counts as no demo.
        const QList<QByteArray> lines = textfile::splitLines(bytes.left(4096));
        if (!lines.isEmpty())
            DemoProjectName = textfile::decode(lines[0].left(255)).trimmed();
    }
    DemoMenu->menuAction()->setVisible(!DemoProjectName.isEmpty());
}

void ProjectController::DemoClick()
{
    if (DemoProjectName.isEmpty() || refusedWhileRunning())
        return;
    // The demo replaces the open work as loading a project does.
    OfferToSave();
    // The demo lives in "demo" under DemoBaseFolder. Unlike OpenProject, this path does not reset
    // the work, does not check that the data file exists, and does not add the demo to the recent
    // list.
    setProject(ProjectInfo{QDir(DemoBaseFolder).filePath(QStringLiteral("demo")), DemoProjectName,
                           DemoProjectName + QLatin1String(".vxj")});
    readDataFile(Project.filePath(".edt"));
    loadProjectProgram();
    enableProjectItems(true);
    setCaption();
    // The demo runs on the chip: real simulation, interrupts on. The program
    // opens as its source, not assembled: ASM comes first, as for any program.
    ProgramWindow &program = windows_.programWindow();
    // The program is set to real simulation and the RI flag is switched on before the windows are
    // shown.
    program.selectMode(seqprog::SimulationMode::Real);
    state_.link().setRiFlag(true);
    windows_.showPatternDesigner();
    windows_.showRstsMonitor();
    windows_.showProgramWindow();
    program.statusBar()->showMessage(
        tr("Demo %1 loaded: press ASM to assemble the program, then Execution to run it on the module.")
            .arg(DemoProjectName));
}
