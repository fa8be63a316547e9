/*
 * Runs the project menu for the main form: new, load, save and recent projects, register set files
 * and the demo entry. ProjectController holds the current Project. It reaches the pattern
 * designer, the program window and the dialogs through hooks that installDefaults fills. Opening a
 * project resets the working registers and pattern table and reads the .edt and program files. It
 * then refreshes the caption, recent menu and enabled items and emits projectChanged.
 * installProjectMenus creates the controller as a child of the form, adds the recent and Demo
 * menus and wires the signals; projectController finds it again by object name.
 */
#include "project/project_ui.h"

#include "app/eeprom_transfer_ui.h"
#include "app/main_window.h"
#include "i18n/message_service.h"
#include "pattern/pattern_data_file_ui.h"
#include "pattern/pattern_designer_window.h"
#include "pattern/pattern_windows_ui.h"
#include "program/program_files.h"
#include "program/program_window.h"
#include "program/program_windows_ui.h"
#include "project/new_project_dialog.h"
#include "project/register_set_file.h"
#include "project/text_file.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kBaseCaption = QStringLiteral(" KVR48 program development");
const char *const kProjectFilter = "Register set files(*.VXJ)|*.vxj|All files(*.*)|*.*";
const char *const kRegisterSetFilter = "Register set files(*.DAT)|*.dat|All files(*.*)|*.*";
const char *const kDataFileFilter = "Register set files(*.EDT)|*.edt|All files(*.*)|*.*";
const char *const kRegisterSetTitle = "Register set file select";

void showWindow(QWidget *w)
{
    if (w) {
        w->show();
        w->raise();
    }
}

} // namespace

// Turns "Text|patterns|Text|patterns" pairs into Qt's "Text (patterns);;…" form, with ';' between
// patterns becoming a space and "*.*" becoming "*". kProjectFilter, for example, gives "Register
// set files(*.VXJ) (*.vxj);;All files(*.*) (*)". A trailing unpaired part is dropped.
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

ProjectController::ProjectController(TForm1 &form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("ProjectController"));
    installDefaults();
}

void ProjectController::installDefaults()
{
    // Each hook looks its window up when called and skips the work if the window is missing, so
    // the controller runs with or without the pattern designer and program window.
    programRunning = [this] {
        const TForm16 *program = programWindowOf(form_);
        return program && program->runActive();
    };
    resetPatternDesigner = [this] {
        if (TForm14 *designer = patternDesignerOf(form_)) {
            // ReloadOnActivate is set for the designer's next activation; a designer already on
            // screen is activated at once, so it shows the reset table straight away.
            designer->ReloadOnActivate = true;
            if (designer->isVisible())
                designer->FormActivate();
        }
    };
    clearProgramEditor = [this] {
        if (TForm16 *program = programWindowOf(form_))
            program->setEditorText({});
    };
    readDataFile = [this](const QString &path) { return ReadDataFile(form_, path); };
    writeProjectDataFile = [this] {
        return Project.isSet() && WriteProjectDataFile(form_, Project.filePath(".edt"));
    };
    saveProgram = [this] {
        TForm16 *program = programWindowOf(form_);
        // Without a project or a program window nothing is saved; otherwise the window first
        // learns the project's folder and name, so SaveProgram writes into the current project.
        if (!Project.isSet() || !program)
            return;
        program->setProject(Project.folder, Project.name);
        program->SaveProgram();
    };
    loadProjectProgram = [this] {
        if (TForm16 *program = programWindowOf(form_))
            program->LoadProjectProgram(Project.folder, Project.name);
    };
    startRealSimulation = [this] {
        if (TForm16 *program = programWindowOf(form_))
            program->selectMode(seqprog::SimulationMode::Real);
        // RiFlag is set even when no program window exists.
        form_.requests().RiFlag = 1;
    };
    openFileDialog = [](const QString &title, const QString &filter) {
        return patternfiles::chooseFile(false, title, qtFileFilter(filter));
    };
    saveFileDialog = [](const QString &title, const QString &filter) {
        return patternfiles::chooseFile(true, title, qtFileFilter(filter));
    };
    newProjectDialog = [this](const QString &startFolder) {
        auto *dialog = form_.findChild<TForm21 *>();
        NewProjectChoice choice;
        // A missing dialog and a cancelled one both return a choice with accepted false.
        if (dialog && dialog->choose(startFolder)) {
            choice.accepted = true;
            choice.folder = dialog->ProjectFolder;
            choice.name = dialog->ProjectName;
        }
        return choice;
    };
}

// ---- modified flags ----

// The windows' own setters signal the change, and refreshSaveControls is
// connected to those signals.
void ProjectController::setPatternsModified(int value)
{
    ::setPatternsModified(form_, value);
    // When a designer exists, its own signal already triggers refreshSaveControls, so refreshing
    // here as well is needed only without one.
    if (!patternDesignerOf(form_))
        refreshSaveControls();
}

void ProjectController::setProgramModState(int value)
{
    // The program window owns the state when it exists; the form's field is used only without it.
    if (TForm16 *program = programWindowOf(form_)) {
        program->setProgramModState(value);
        return;
    }
    form_.ProgramModState = value;
    refreshSaveControls();
}

void ProjectController::refreshSaveControls()
{
    // Save Project stays enabled while either flag is nonzero.
    form_.SaveProjectK1->setEnabled(form_.PatternsModified != 0 || form_.ProgramModState != 0);
    emit modifiedFlagsChanged(form_.PatternsModified, form_.ProgramModState);
}

// ---- shared steps ----

bool ProjectController::refusedWhileRunning()
{
    // While the program runs, language text 10 is shown and true returned, and every caller then
    // stops.
    if (!programRunning())
        return false;
    ShowMessage(form_.languageText(10));
    return true;
}

void ProjectController::OfferToSave()
{
    // Nothing is asked when neither part is modified, and only answer 1 saves; the pattern flag is
    // cleared only when the data file was written.
    if (form_.PatternsModified == 0 && form_.ProgramModState == 0)
        return;
    if (AskYesNo(form_.languageText(6)) != 1)
        return;
    saveProgram();
    if (writeProjectDataFile())
        setPatternsModified(0);
}

void ProjectController::resetWork()
{
    SettingsFile &s = form_.settings();
    // The working RENV1, RENV2 and RMD return to their defaults and are copied into the design
    // registers before the pattern table is rebuilt from them, so this order matters.
    s.renv1Working = s.renv1Default;
    s.renv2Working = s.renv2Default;
    s.rmdWorking = s.rmdDefault;
    pattern::DesignRegisters &d = form_.requests().DesignRegisters;
    d.RENV1 = s.renv1Working;
    d.RENV2 = s.renv2Working;
    d.RMD = s.rmdWorking;
    form_.PatternTable = pattern::newProjectPatternTable(d);
    resetPatternDesigner();
    clearProgramEditor();
    // Both flags end at 0 after the clearing, so the reset itself does not count as a change.
    setPatternsModified(0);
    setProgramModState(0);
}

void ProjectController::enableProjectItems(bool withEeprom)
{
    for (QAction *a : {form_.SimpleoperationO1, form_.DesignProgram, form_.InchingOperationM1})
        a->setEnabled(true);
    // The EEPROM read and write items are enabled only when asked; the three other items always
    // are.
    if (withEeprom)
        for (QAction *a : {form_.ReaddatafromEEPROMR1, form_.WritetoEEPROME1})
            a->setEnabled(true);
}

void ProjectController::setCaption()
{
    form_.setWindowTitle(kBaseCaption + QLatin1Char('/') + Project.name);
}

void ProjectController::updateRecentList()
{
    SettingsFile &s = form_.settings();
    s.recentProjects = updatedRecentList(s.recentProjects, Project.folder, Project.fileName);
    RebuildRecentMenu();
}

void ProjectController::RebuildRecentMenu()
{
    // The submenu starts disabled and is enabled by the first non-empty slot, so an all-empty list
    // leaves it disabled.
    form_.UsePrj->menuAction()->setEnabled(false);
    const SettingsFile &s = form_.settings();
    for (int k = 0; k < SettingsFile::kRecentCount; ++k) {
        const RecentProject &entry = s.recentProjects[k];
        if (entry.isEmpty()) {
            RecentItems[k]->setVisible(false);
            continue;
        }
        // "&" in a folder name is a character, not a menu accelerator.
        RecentItems[k]->setText(recentMenuCaption(k, entry.folder).replace(QLatin1Char('&'), QLatin1String("&&")));
        RecentItems[k]->setVisible(true);
        form_.UsePrj->menuAction()->setEnabled(true);
    }
}

// ---- project operations ----

void ProjectController::NewProject()
{
    if (refusedWhileRunning())
        return;
    OfferToSave();
    // With no start directory set, the dialog opens in the process's current folder.
    const QString start = form_.startDirectory().isEmpty() ? QDir::currentPath() : form_.startDirectory();
    const NewProjectChoice choice = newProjectDialog(start);
    if (!choice.accepted)
        return;
    ProjectInfo created;
    // The project gets its own folder named after it inside the chosen one: folder F and name N
    // give folder F/N and project file F/N/N.vxj.
    created.folder = QDir::cleanPath(QDir(choice.folder).absoluteFilePath(choice.name));
    created.name = choice.name;
    created.fileName = choice.name + QLatin1String(".vxj");
    // Only an existing project file in that folder prompts; answering anything but 1 cancels
    // before anything is written.
    if (QFileInfo(created.folder).isDir() && QFileInfo::exists(created.projectFilePath()) &&
        AskYesNo(form_.languageText(46)) != 1)
        return;
    // mkpath's result is not checked; a folder that cannot be made shows up as the write failure
    // reported below.
    QDir().mkpath(created.folder);
    Project = created;
    if (writeProjectFile(Project, form_.service().versionText(), form_.currentLanguage())) {
        // A project that exists can reach the module too.
        enableProjectItems(true);
        updateRecentList();
    } else {
        ShowMessage(form_.languageText(5));
    }
    // The steps from here run whether or not the project file was written: the caption is set,
    // work is reset, and the empty program and pattern data are saved into the new folder.
    setCaption();
    resetWork();
    saveProgram();
    writeProjectDataFile();
    // Flags are cleared after the first saves, so the fresh project starts unmodified.
    setPatternsModified(0);
    setProgramModState(0);
    showWindow(form_.patternDesignerWindow);
    emit projectChanged();
}

void ProjectController::LoadProject()
{
    if (refusedWhileRunning())
        return;
    OfferToSave();
    QString path = openFileDialog(QString::fromLatin1(kRegisterSetTitle), QString::fromLatin1(kProjectFilter));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets ".vxj".
    path = seqprog::withDefaultExtension(path, QStringLiteral(".vxj"));
    showWindow(form_.patternDesignerWindow);
    showWindow(form_.programWindow);
    OpenProject(QFileInfo(path).absolutePath(), path);
}

void ProjectController::OpenProject(const QString &actualFolder, const QString &path)
{
    // Work is reset before reading, so a file that fails to read still leaves the working state
    // cleared and Project unchanged.
    resetWork();
    StoredProject stored;
    switch (readProjectFile(path, &stored)) {
    case ProjectReadStatus::NotOpened:
        ShowMessage(QString::fromLatin1(kNotOpenFileMessage));
        return;
    case ProjectReadStatus::NotProjectFile:
        ShowMessage(form_.languageText(7));
        return;
    case ProjectReadStatus::Read:
        break;
    }
    // The name comes from inside the file, not from the file name that was opened.
    Project = ProjectInfo{stored.folder, stored.name, stored.name + QLatin1String(".vxj")};
    // The folder recorded in the file is compared with the folder the file was found in. On a
    // difference the found folder wins and the file is rewritten, so later saves land beside it.
    if (stored.folder != actualFolder) {
        // Moved or renamed: the project file follows its folder.
        Project.folder = actualFolder;
        if (writeProjectFile(Project, form_.service().versionText(), form_.currentLanguage()))
            enableProjectItems(false);
    }
    // The .edt file is read only when present; a missing one leaves the freshly reset pattern
    // table.
    if (QFileInfo(Project.filePath(".edt")).isFile())
        readDataFile(Project.filePath(".edt"));
    loadProjectProgram();
    enableProjectItems(true);
    setCaption();
    updateRecentList();
    emit projectChanged();
}

void ProjectController::SaveProject()
{
    // These are the same steps that the close hook set up in installProjectMenus runs.
    saveProgram();
    if (writeProjectDataFile())
        setPatternsModified(0);
}

void ProjectController::OpenRecentProject(int k)
{
    // Out-of-range slots return before the running check, so they never show its message.
    if (k < 0 || k >= SettingsFile::kRecentCount || refusedWhileRunning())
        return;
    OfferToSave();
    // Copied rather than referenced, because OpenProject rewrites recentProjects through
    // updateRecentList.
    const RecentProject entry = form_.settings().recentProjects[k];
    if (entry.isEmpty())
        return;
    OpenProject(entry.folder, QDir(entry.folder).filePath(entry.fileName));
    showWindow(form_.patternDesignerWindow);
    showWindow(form_.programWindow);
}

// ---- register set files ----

void ProjectController::SaveRegisterSet()
{
    QString path;
    // Repeats until the dialog is cancelled, the name is new, or overwriting is confirmed; a
    // refusal asks for another name.
    for (;;) {
        path = saveFileDialog(QString::fromLatin1(kRegisterSetTitle), QString::fromLatin1(kRegisterSetFilter));
        if (path.isEmpty())
            return;
        path = seqprog::withDefaultExtension(path, QStringLiteral(".dat"));
        if (!QFileInfo::exists(path) || AskYesNo(QStringLiteral("Do you overwrite ?")) == 1)
            break;
    }
    regset::RegisterSetValues values{};
    const regmap::RegisterImage &image = form_.requests().RegisterImage;
    // Register set slot i takes image index i+1, so index 0 is never saved; LoadRegisterSet uses
    // the same shift.
    for (int i = 0; i < regset::kRegisterSetCount; ++i)
        values[i] = image[i + 1];
    if (!regset::writeRegisterSetFile(path, values, form_.service().versionText()))
        ShowMessage(QString::fromLatin1(kNotOpenFileMessage));
}

void ProjectController::LoadRegisterSet()
{
    QString path = openFileDialog(QString::fromLatin1(kRegisterSetTitle), QString::fromLatin1(kRegisterSetFilter));
    if (path.isEmpty())
        return;
    path = seqprog::withDefaultExtension(path, QStringLiteral(".dat"));
    regset::RegisterSetRead read{};
    if (!QFileInfo(path).isFile() || !regset::readRegisterSetFile(path, &read)) {
        ShowMessage(QString::fromLatin1(kNotOpenFileMessage));
        return;
    }
    ServiceRequests &req = form_.requests();
    for (int i = 0; i < regset::kRegisterSetCount; ++i)
        if (read[i])
            req.WorkingRegisters[i + 1] = *read[i];
    // RENV1 always comes from the settings: it holds the module's wiring.
    req.WorkingRegisters[regmap::RENV1] = SettingsRegisterWord(form_.settings().renv1Working);
    req.ServiceState = 2;
}

// ---- demo ----

void ProjectController::CheckDemoFile(const QString &startFolder)
{
    // The Demo menu is shown only when demo.txt exists and its first line, cut to 255 characters
    // and trimmed, is not empty. Only the first 4096 bytes of the file are split into lines.
    DemoProjectName.clear();
    const QString path = QDir(startFolder).filePath(QStringLiteral("demo.txt"));
    QByteArray bytes;
    if (QFileInfo(path).isFile() && textfile::readAll(path, &bytes)) {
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
    const QString start = form_.startDirectory().isEmpty() ? QDir::currentPath() : form_.startDirectory();
    // The demo lives in the "demo" subfolder of the start directory. No project file is read and
    // updateRecentList is not called, so the demo never enters the recent list.
    Project = ProjectInfo{QDir(start).filePath(QStringLiteral("demo")), DemoProjectName,
                          DemoProjectName + QLatin1String(".vxj")};
    readDataFile(Project.filePath(".edt"));
    loadProjectProgram();
    enableProjectItems(true);
    setCaption();
    startRealSimulation();
    showWindow(form_.patternDesignerWindow);
    showWindow(form_.rstsWindow);
    showWindow(form_.programWindow);
    emit projectChanged();
}

// ---- installation ----

ProjectController *projectController(TForm1 &form)
{
    // Only direct children are searched, which finds the controller that installProjectMenus
    // parents to the form.
    return form.findChild<ProjectController *>(QStringLiteral("ProjectController"), Qt::FindDirectChildrenOnly);
}

ProjectController *installProjectMenus(TForm1 &form)
{
    auto *c = new ProjectController(form);
    QObject::connect(form.NewProjectN1, &QAction::triggered, c, &ProjectController::NewProject);
    QObject::connect(form.LoadProjectY1, &QAction::triggered, c, &ProjectController::LoadProject);
    QObject::connect(form.SaveProjectK1, &QAction::triggered, c, &ProjectController::SaveProject);
    QObject::connect(form.Load, &QAction::triggered, c, &ProjectController::LoadRegisterSet);
    QObject::connect(form.Save, &QAction::triggered, c, &ProjectController::SaveRegisterSet);
    for (int k = 0; k < SettingsFile::kRecentCount; ++k) {
        // Items start hidden with placeholder captions; RebuildRecentMenu at the end gives them
        // their folders.
        QAction *item = form.UsePrj->addAction(QString::number(k));
        item->setObjectName(QStringLiteral("x%1").arg(k));
        item->setVisible(false);
        // k is captured by value, so each item opens its own slot.
        QObject::connect(item, &QAction::triggered, c, [c, k] { c->OpenRecentProject(k); });
        c->RecentItems[k] = item;
    }
    c->DemoMenu = new QMenu(QStringLiteral("Demo"), &form);
    c->DemoMenu->setObjectName(QStringLiteral("Demo1"));
    // The Demo menu is placed just before the OtherO1 menu.
    form.menuBar()->insertMenu(form.OtherO1->menuAction(), c->DemoMenu);
    c->Demo2 = c->DemoMenu->addAction(QStringLiteral("Demo"));
    c->Demo2->setObjectName(QStringLiteral("Demo2"));
    QObject::connect(c->Demo2, &QAction::triggered, c, &ProjectController::DemoClick);
    // demo.txt is looked for in the process's current folder at start-up.
    c->CheckDemoFile(QDir::currentPath());

    auto *dialog = new TForm21(&form);
    // The dialog takes its texts from the form's language table and is listed with the other
    // language windows.
    dialog->languageText = [&form](int n) { return form.languageText(n); };
    form.languageWindows.append(dialog);

    // Whoever changes a modified flag, Save Project follows.
    if (TForm14 *designer = patternDesignerOf(form))
        QObject::connect(designer, &TForm14::patternsModifiedChanged, c, &ProjectController::refreshSaveControls);
    if (TForm16 *program = programWindowOf(form))
        QObject::connect(program, &TForm16::programModStateChanged, c, &ProjectController::refreshSaveControls);
    // Closing offers to save through the same steps as a project save.
    form.saveProgramAndPatterns = [c] {
        c->saveProgram();
        if (c->writeProjectDataFile())
            c->setPatternsModified(0);
    };
    // The EEPROM items come back with the chip once a project is open.
    QObject::connect(&form, &TForm1::hardwareGroupChanged, c, [c, &form](bool enabled) {
        // This only turns items on: when the group is disabled or no project is set, the items are
        // left as they are.
        if (enabled && c->Project.isSet())
            for (QAction *a : {form.InchingOperationM1, form.ReaddatafromEEPROMR1, form.WritetoEEPROME1})
                a->setEnabled(true);
    });
    // Gives the recent items their first captions from the settings' list.
    c->RebuildRecentMenu();
    installEepromTransfers(form, *c);
    return c;
}
