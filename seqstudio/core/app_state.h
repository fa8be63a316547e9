#pragma once
// What the windows share, in one GUI-free object owned by the main window:
// the settings, the language texts, the 32 patterns and their modified flag,
// how far the program is from its files and whether it runs, the AI switch, the
// adjustment mode, the current project, and the link service. Every window receives it in its constructor; a window
// made late reads the current state from here and follows its signals.

#include "i18n/message_catalog.h"
#include "i18n/message_service.h"
#include "pattern/pattern_table.h"
#include "program/program_changes.h"
#include "project/project_file.h"
#include "project/settings_file.h"
#include "service/link_service.h"

#include <QObject>
#include <QString>

#include <memory>

class AppState : public QObject {
    Q_OBJECT
public:
    // `needs`: what the link service needs from the windows, except the
    // pattern words, which come from this state's pattern table.
    AppState(DeviceLink &device, LinkServiceNeeds needs, QObject *parent = nullptr);
    ~AppState() override;

    // ---- the link ----
    LinkService &link() { return *link_; }
    const LinkService &link() const { return *link_; }
    // Posts the request and lets events run until the link service's tick
    // has served it. False after language text `timeoutText` when it was
    // not served (no tick within a second, or polling stopped: then only the
    // watchdog clears a request, and it drops it unserved).
    bool postAndWait(ServiceRequest request, int timeoutText);
    // Writes RIOP from `value` and waits as postAndWait does; the RIOP value
    // stays as it was when the write was not served.
    bool writeRiopAndWait(double value, int timeoutText);
    // A chip answers on the link: the designer may run patterns.
    bool chipReady() const { return link_->linkUp() && link_->chipAddress() >= 0; }

    // ---- language ----
    MessageCatalog &catalog() { return catalog_; }
    const MessageCatalog &catalog() const { return catalog_; }
    QString languageText(int n) const { return catalog_.text(n); }
    const QString &currentLanguage() const { return currentLanguage_; }
    bool japanese() const { return currentLanguage_ == QLatin1String("Japanese"); }
    void setCurrentLanguage(const QString &language);
    MessageService &messages() { return MessageService::instance(); }

    // ---- settings and folders ----
    // As read at start-up; written back at close and after a language change.
    SettingsFile &settings() { return settings_; }
    const QString &workingDirectory() const { return workingDirectory_; }
    void setWorkingDirectory(const QString &dir) { workingDirectory_ = dir; }
    // The folder the program was started in (empty until the first show).
    const QString &startDirectory() const { return startDirectory_; }
    void setStartDirectory(const QString &dir) { startDirectory_ = dir; }
    // Where new things are looked for and made: the start folder, else the
    // working folder.
    QString baseDirectory() const { return startDirectory_.isEmpty() ? workingDirectory_ : startDirectory_; }

    // ---- patterns ----
    pattern::PatternTable PatternTable{};
    int patternsModified() const { return patternsModified_; }
    void setPatternsModified(int value);
    // The table was replaced as a whole (new project, data file read): the
    // designer reloads its pattern when it is next activated, or at once
    // when `reloadNow` and it is on the screen.
    void notifyPatternTableReplaced(bool reloadNow = false) { emit patternTableReplaced(reloadNow); }

    // ---- program ----
    seqprog::ProgramChanges programChanges() const { return programChanges_; }
    void setProgramChanges(seqprog::ProgramChanges changes);
    // The program window's run timer runs: project operations, the data file
    // import and the EEPROM writes refuse then.
    bool programRunning() const { return programRunning_; }
    void setProgramRunning(bool running);
    // The simulator lets the designer's execute button work (it rests while
    // a program step waits on the chip).
    bool designerGoAllowed() const { return designerGoAllowed_; }
    void setDesignerGoAllowed(bool allowed);

    // Name without folder of the last pattern data file or program file read
    // or written.
    QString CurrentFileName = QStringLiteral("no file");

    // ---- switches shared by the designer, the program window and the dialogs ----
    bool aiFlag() const { return link_->aiFlag(); }
    // The one colour the designer and the program window show "AI on" with.
    static constexpr const char *kAiOnColourName = "#20C0E0";
    void setAiFlag(bool on);
    bool adjustmentMode() const { return adjustmentMode_; }
    void setAdjustmentMode(bool on);

    // ---- project ----
    const ProjectInfo &project() const { return project_; }
    void setProject(const ProjectInfo &project);
    // The project's data file (.edt); empty while there is no project.
    QString projectDataFilePath() const;
    // The project's folder, else the start folder: where file dialogs open.
    QString documentsFolder() const;

    // The indicators as the first activation shows them, before the link
    // service has written anything.
    void showInitialIndicators(bool excitationOn, bool erclOn);

signals:
    void patternsModifiedChanged(int value);
    void patternTableReplaced(bool reloadNow);
    void programChangesChanged(seqprog::ProgramChanges changes);
    void programRunningChanged(bool running);
    void designerGoAllowedChanged(bool allowed);
    void aiFlagChanged(bool on);
    void adjustmentModeChanged(bool on);
    void projectChanged();
    void languageChanged();
    // What the link service reports, for every window that follows it.
    // After every register read: monitors and the designer refresh.
    void registersRefreshed();
    void cdIndicatorsChanged(bool on);
    void excitationIndicatorsChanged(bool on);
    void programTimerStopRequested();
    // The chip was found (true) or the link lost (false).
    void hardwareGroupChanged(bool enabled);

private:
    std::unique_ptr<LinkService> link_;
    MessageCatalog catalog_;
    SettingsFile settings_;
    QString currentLanguage_;
    QString workingDirectory_;
    QString startDirectory_;
    ProjectInfo project_;
    int patternsModified_ = 0;
    seqprog::ProgramChanges programChanges_ = seqprog::ProgramChanges::None;
    bool programRunning_ = false;
    bool designerGoAllowed_ = true;
    bool adjustmentMode_ = false;
};
