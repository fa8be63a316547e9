#pragma once
// The project side of the main window: New / Load / Save project, the recent
// projects, the register set files, the demo, the modified flags with the
// save controls that follow them, and the close-time save.
//
// The pattern designer and the program window take part through the hooks
// below; by default they call those windows (tests replace them).

#include "project/project_file.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class TForm1;

class ProjectController : public QObject {
    Q_OBJECT
public:
    explicit ProjectController(TForm1 &form);

    // The current project; empty until one is created or opened.
    ProjectInfo Project;
    // Name of the demo project from "demo.txt"; empty when there is none.
    QString DemoProjectName;

    // ---- hooks for the pattern designer and the program window ----
    // True while the program window's run timer runs (new, load, recent,
    // demo and the EEPROM writes refuse then).
    std::function<bool()> programRunning;
    // After the pattern table was reset: the designer to its start values.
    std::function<void()> resetPatternDesigner;
    // Clears the program editor.
    std::function<void()> clearProgramEditor;
    // Reads a data file into the pattern table (with an empty path: asks for
    // one). 0 when read, -1 otherwise (cancelled, or "Not open file" shown).
    std::function<int(const QString &path)> readDataFile;
    // Writes the project's data file; false when it failed (message shown).
    std::function<bool()> writeProjectDataFile;
    // Save Program: the editor text into the project's .vaz file.
    std::function<void()> saveProgram;
    // Load project program: the project's .vaz into the editor, if it exists.
    std::function<void()> loadProjectProgram;
    // The demo: puts the program window into real simulation.
    std::function<void()> startRealSimulation;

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

    // ---- the modified flags: one setter each, every change re-evaluates
    // "Save Project (&K)" and tells the designer and the program window ----
    void setPatternsModified(int value);
    void setProgramModState(int value);
    // For code that changed the flags of the main window directly.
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
    // Reads "demo.txt" in the start folder; shows or hides the Demo menu.
    void CheckDemoFile(const QString &startFolder);
    void DemoClick();
    // The save offer (message 6) and the close-time save.
    void OfferToSave();

    QMenu *DemoMenu = nullptr;
    QAction *Demo2 = nullptr;
    QAction *RecentItems[SettingsFile::kRecentCount] = {};

signals:
    // PatternsModified or ProgramModState changed: (patterns, program).
    void modifiedFlagsChanged(int patternsModified, int programModState);
    // A project was created, opened or the demo set up.
    void projectChanged();

private:
    bool refusedWhileRunning();
    void resetWork();
    void enableProjectItems(bool withEeprom);
    void setCaption();
    void updateRecentList();
    void installDefaults();

    TForm1 &form_;
};

// Creates the controller, adds its menu items and connects them; the main
// window calls it once from its constructor.
ProjectController *installProjectMenus(TForm1 &form);
// The controller of a main window (nullptr before the installer ran).
ProjectController *projectController(TForm1 &form);

// A file-dialog filter "text|pattern|text|pattern" in Qt's form.
QString qtFileFilter(const QString &filter);
