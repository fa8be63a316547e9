#pragma once
// The project side of the main window: New / Load / Save project, the recent
// projects, the register set files, the demo, the modified flags with the
// save controls that follow them, and the close-time save.
//
// The controller reaches the windows through ProjectWindows (the main
// window implements it and makes each window on its first use) and keeps
// the project itself in the application state.

#include "program/program_changes.h"
#include "project/project_file.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class AppState;
class DataNumberDialog;
class NewProjectDialog;
class PatternDesignerWindow;
class ProgramWindow;
class QAction;
class QMenu;
class QMenuBar;

// The windows the project operations use; each is made when first asked for.
class ProjectWindows {
public:
    virtual ~ProjectWindows() = default;
    virtual PatternDesignerWindow &patternDesigner() = 0;
    virtual ProgramWindow &programWindow() = 0;
    virtual NewProjectDialog &newProjectDialog() = 0;
    virtual DataNumberDialog &dataNumberDialog() = 0;
    // Shows and raises the designer, the RSTS monitor or the program window.
    virtual void showPatternDesigner() = 0;
    virtual void showRstsMonitor() = 0;
    virtual void showProgramWindow() = 0;
    // The main window's caption.
    virtual void setMainCaption(const QString &caption) = 0;
    // Writes the settings file now, so that a project just opened is in the
    // recent list even when the program does not end by its own close.
    virtual void rememberSettings() = 0;
    // A passing word in the main window's status line, such as that the
    // project was saved.
    virtual void showStatusNotice(const QString &text) = 0;
};

// The main window's items the project side enables, fills or adds to.
struct ProjectMenuItems {
    QMenuBar *menuBar = nullptr;
    QMenu *recentMenu = nullptr;   // UsePrj
    QAction *demoBefore = nullptr; // the Demo menu goes in front of this menu
    QAction *saveProject = nullptr;
    QList<QAction *> projectTools;  // designer, program, inching
    QList<QAction *> eepromItems;   // read back, write, compare
};

class ProjectController : public QObject {
    Q_OBJECT
public:
    ProjectController(AppState &state, ProjectWindows &windows, const ProjectMenuItems &items,
                      QObject *parent = nullptr);

    // The current project (the application state's); empty until one is
    // created or opened.
    const ProjectInfo &Project;
    // Name of the demo project from "demo.txt"; empty when there is none.
    QString DemoProjectName;
    // The folder holding "demo.txt" and the demo project's folder "demo": the
    // start folder, or where the shipped data lies (core/data_locations.h).
    QString DemoBaseFolder;

    // The steps the operations take on the windows.
    int readDataFile(const QString &path);
    bool writeProjectDataFile();
    bool saveProgram(); // false when there is no project or the write failed
    void loadProjectProgram();

    // ---- dialogs, replaceable by tests ----
    // Open and save dialogs: (title, filter in "text|pattern|..." form);
    // an empty result is a cancel.
    std::function<QString(const QString &title, const QString &filter)> openFileDialog;
    std::function<QString(const QString &title, const QString &filter)> saveFileDialog;
    // The new-project dialog: (start folder) -> accepted, chosen folder and name.
    struct NewProjectChoice {
        bool accepted = false;
        QString folder;
        QString name;
    };
    std::function<NewProjectChoice(const QString &startFolder)> newProjectDialog;

    // "Save Project (&K)" follows the modified flags of the application state.
    void refreshSaveControls();

    // ---- operations ----
    void NewProject();
    void LoadProject();
    void SaveProject();
    void OpenRecentProject(int k);
    // Opens the project file at path; actualFolder is where it lies now.
    void OpenProject(const QString &actualFolder, const QString &path);
    void RebuildRecentMenu();
    void SaveRegisterSet();
    void LoadRegisterSet();
    // Looks up "demo.txt" from the start folder; shows or hides the Demo menu.
    void CheckDemoFile(const QString &startFolder);
    void DemoClick();
    // The save offer (message 6) and the close-time save.
    void OfferToSave();

    QMenu *DemoMenu = nullptr;
    QAction *Demo2 = nullptr;
    QAction *RecentItems[SettingsFile::kRecentCount] = {};

signals:
    // The patterns' modified flag or the program's changes changed.
    void modifiedFlagsChanged(int patternsModified, seqprog::ProgramChanges programChanges);

private:
    bool refusedWhileRunning();
    void resetWork();
    void enableProjectItems(bool withEeprom);
    void setCaption();
    void updateRecentList();
    void installDefaults();
    void setProject(const ProjectInfo &project);

    AppState &state_;
    ProjectWindows &windows_;
    ProjectMenuItems items_;
};

// A file-dialog filter "text|pattern|text|pattern" in Qt's form.
QString qtFileFilter(const QString &filter);
