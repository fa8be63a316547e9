#pragma once
// MainWindow: the composition root. It creates the application state, the
// hardware service and the windows, places them and joins them; it computes
// nothing. Windows that start hidden are made when first needed and then
// read the current state (language, adjustment mode, program run) from the
// application state, so a late window shows the same as an early one.

#include "app/project_ui.h"
#include "core/app_state.h"
#include "i18n/language_folder.h"
#include "program/command_table.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLockFile;
class QMenu;
class QPushButton;
class CommandWindow;
class CommentBoxDialog;
class DataNumberDialog;
class EepromMenuCommands;
class InchingWindow;
class MessageBoxDialog;
class NewProjectDialog;
class PatternDesignerWindow;
class PatternEnvironmentDialog;
class PatternGridDialog;
class PortMonitorWindow;
class ProgramWindow;
class ProjectController;
class RegisterPanel;
class RistMonitorWindow;
class RstsMonitorWindow;
class VersionDialog;

// How the main window is set up; tests pass their own lock name and device.
struct MainWindowOptions {
    DeviceLink *device = nullptr; // nullptr: the real liblinkbridge
    QString lockName = QStringLiteral("KVR48_HXM5847_USB_MultiplexStartingPrevention_Orvante");
    // Waits between start-up USB attempts; empty: wait while pumping events.
    std::function<void(int ms)> attemptWait;
};

class MainWindow : public QMainWindow, public ServiceHost, public ProjectWindows {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowOptions &options = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    // 0 before the first activation, -1 second instance, -2 no language
    // file, -10 during the first USB search, 1 afterwards.
    int StartupState = 0;
    // 0 close box, 1 close without a question, 2 Alt+F4.
    int ClosingFlag = 0;
    // Nonzero when start-up failed fatally; main() ends with this status.
    int FatalExitCode = 0;

    AppState &state() { return *state_; }
    HardwareService &service() { return state_->service(); }
    ServiceRequests &requests() { return state_->requests(); }
    MessageCatalog &catalog() { return state_->catalog(); }
    const CommandTable &commandTable() const { return commandTable_; }
    SettingsFile &settings() { return state_->settings(); }
    QString languageText(int n) const { return state_->languageText(n); }
    const QString &currentLanguage() const { return state_->currentLanguage(); }
    const QString &workingDirectory() const { return state_->workingDirectory(); }
    const QString &startDirectory() const { return state_->startDirectory(); }
    RegisterPanel *registerPanel() const { return panel_; }
    MessageBoxDialog *messageBox() const { return Form4; }
    VersionDialog *versionWindow() const { return Form12; }
    ProjectController &projectController() { return *project_; }
    QTimer &pollTimer() { return Timer1; }
    QTimer &watchdogTimer() { return Timer2; }

    // The windows, each made on its first use.
    PatternDesignerWindow &patternDesigner() override;
    PatternGridDialog &patternGrid();
    CommentBoxDialog &commentBox();
    InchingWindow &inchingWindow();
    PatternEnvironmentDialog &patternEnvironment();
    ProgramWindow &programWindow() override;
    RstsMonitorWindow &rstsMonitor();
    RistMonitorWindow &ristMonitor();
    PortMonitorWindow &portMonitor();
    CommandWindow &commandWindow();
    // The Detail dialog of RENV1, RENV2, RMG, RMD or RIOP.
    QDialog &registerDetailDialog(int registerIndex);
    NewProjectDialog &newProjectDialog() override;
    DataNumberDialog &dataNumberDialog() override;
    // ProjectWindows.
    void showPatternDesigner() override;
    void showRstsMonitor() override;
    void showProgramWindow() override;
    void setMainCaption(const QString &caption) override { setWindowTitle(caption); }
    void rememberSettings() override { writeSettings(); }
    void showStatusNotice(const QString &text) override;
    // The windows made so far (nullptr before their first use).
    PatternDesignerWindow *patternDesignerIfMade() const;
    ProgramWindow *programWindowIfMade() const;
    InchingWindow *inchingWindowIfMade() const;
    // Shows a window (made if needed) and brings it to the front.
    void showWindow(QWidget &w);

    // Runs what an activation of the window does for the current state
    // (the first one runs the whole start-up).
    void Activate();
    void ApplyLanguageTexts();
    // Writes HXM5847.ini into the start directory; shows the write error.
    void writeSettings();
    void SelectLanguage(const QString &language);

    // ServiceHost.
    void setPollTimerPeriod(int ms) override;
    int pollTimerPeriod() const override;
    void refreshRegisterPanel() override;
    void refreshMonitors() override;
    void showCdIndicators(bool on) override { state_->notifyCdIndicators(on); }
    void showExcitationIndicators(bool on) override { state_->notifyExcitationIndicators(on); }
    void stopProgramTimer() override { state_->notifyProgramTimerStop(); }
    int writePatternToEeprom(int n) override;
    bool inchingWindowEnabled() const override;
    std::array<int64_t, 14> patternWords(int n) const override;
    void writeSelectedRegister() override;
    void usbFound() override;
    void usbNotFound() override;
    std::string pickBridge(const std::vector<LinkBridgeInfo> &candidates) override;
    // --bridge: the module to open, by serial number or USB port path.
    void setRequestedBridge(const std::string &selector) { service().requestedBridge = selector; }
    void checkAddressItem(int address) override;
    void setChipSearchOffered(bool offered) override;
    void enableHardwareGroup() override;
    void disableHardwareGroup() override;

    // Menus and items, named as the language file addresses them.
    QMenu *File = nullptr, *Tool = nullptr, *Eeprom1 = nullptr, *OtherO1 = nullptr;
    QMenu *UsePrj = nullptr, *Lngsel = nullptr, *SetHXM5847AddressS1 = nullptr;
    QAction *NewProjectN1 = nullptr, *LoadProjectY1 = nullptr, *SaveProjectK1 = nullptr;
    QAction *Load = nullptr, *Save = nullptr, *LoadEEPROMdata = nullptr,
            *SaveEEPROMdataData = nullptr, *LoadProgramP = nullptr, *SaveProgramR = nullptr,
            *End = nullptr;
    QAction *v_RSTS = nullptr, *v_RIST = nullptr, *v_PORT = nullptr, *Comsel = nullptr,
            *SimpleoperationO1 = nullptr, *DesignProgram = nullptr,
            *InchingOperationM1 = nullptr, *Initial = nullptr, *SeachHXM5847F1 = nullptr;
    QAction *ADD[4] = {};
    QAction *WritedatatoEEPROMW1 = nullptr, *WriteFiletoEEPROMF1 = nullptr,
            *WriteProgramFilrtoEEPROMP1 = nullptr, *ReaddatafromEEPROMR1 = nullptr,
            *WritetoEEPROME1 = nullptr;
    QAction *Jap = nullptr, *Eng = nullptr, *Version = nullptr;
    QPushButton *InitBtn = nullptr;

    // Menu commands.
    void InitialClick();
    void InitBtnClick();
    void SeachHXM5847F1Click();
    void AddressClick(int address);
    void EndClick();
    void VersionClick();
    void JapClick(QAction *entry);

signals:
    // Forwarded from the application state for code that holds the window.
    void excitationIndicatorsChanged(bool on);
    void hardwareGroupChanged(bool enabled);
    // The close went through: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildMenus();
    void createState();
    void firstActivation();
    void placeWindows();
    void readSettings();
    void installStatusLine();
    void installRegisterDetails();
    // A window made late: language texts, and the lists it belongs to.
    void adopt(QWidget *w, bool hiddenWithLink);
    // Placement of a window on its first show: beside this one when there
    // is room, always wholly on this window's screen.
    void placeBeside(QWidget &w);
    // The placement itself: wholly on this window's screen, beside it where
    // there is room.
    void fitBeside(QWidget &w);
    // The RSTS and RIST monitors, made together and placed side by side
    // below this window (RSTS on the left).
    void makeStatusMonitors();
    // makeRoom: this window may step up so that the pair fits below it.
    void fitStatusMonitor(QWidget &w, bool makeRoom);
    QList<QWidget *> windowsForLanguage();

    std::unique_ptr<DeviceLink> ownDevice_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<QLockFile> lock_;
    CommandTable commandTable_;
    LanguageDiscovery languages_;
    QStringList startupLanguageMessages_;
    QTimer Timer1;
    QTimer Timer2;
    MessageBoxDialog *Form4 = nullptr;
    VersionDialog *Form12 = nullptr;
    RegisterPanel *panel_ = nullptr;
    ProjectController *project_ = nullptr;
    std::unique_ptr<EepromMenuCommands> eepromCommands_;
    bool activationQueued_ = false;

    QPointer<PatternDesignerWindow> designer_;
    QPointer<PatternGridDialog> grid_;
    QPointer<CommentBoxDialog> commentBox_;
    QPointer<InchingWindow> inching_;
    QPointer<PatternEnvironmentDialog> patternEnvironment_;
    QPointer<ProgramWindow> program_;
    QPointer<RstsMonitorWindow> rsts_;
    QPointer<RistMonitorWindow> rist_;
    QPointer<PortMonitorWindow> port_;
    QPointer<CommandWindow> commands_;
    std::map<int, QPointer<QDialog>> detailDialogs_;
    QPointer<NewProjectDialog> newProject_;
    QPointer<DataNumberDialog> dataNumber_;
    // Windows whose captions follow the language besides this one.
    QList<QPointer<QWidget>> languageWindows_;
    // Windows hidden when the link is lost.
    QList<QPointer<QWidget>> hardwareWindows_;
};
