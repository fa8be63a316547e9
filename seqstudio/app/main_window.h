#pragma once
// MainWindow: the composition root. It creates the application state, the
// link service and the windows, places them and joins them; it computes
// nothing. Windows that start hidden are made when first needed and then
// read the current state (language, adjustment mode, program run) from the
// application state, so a late window shows the same as an early one.

#include "app/main_window_ui.h"
#include "app/project_ui.h"
#include "app/window_placer.h"
#include "core/app_state.h"
#include "i18n/language_folder.h"
#include "program/command_table.h"

#include <QMainWindow>
#include <QPointer>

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

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Where start-up stands.
    enum class Startup { NotActivated = 0, SecondInstance = -1, NoLanguageFile = -2, SearchingUsb = -10, Done = 1 };
    // How the close was asked for: the close box and Alt+F4 ask first.
    enum class Closing { CloseBox = 0, WithoutQuestion = 1, AltF4 = 2 };

    explicit MainWindow(const MainWindowOptions &options = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    Startup StartupState = Startup::NotActivated;
    Closing ClosingFlag = Closing::CloseBox;
    // Nonzero when start-up failed fatally; the program ends with this status.
    int FatalExitCode = 0;

    AppState &state() { return *state_; }
    LinkService &link() { return state_->link(); }
    MessageCatalog &catalog() { return state_->catalog(); }
    const CommandTable &commandTable() const { return commandTable_; }
    SettingsFile &settings() { return state_->settings(); }
    QString languageText(int n) const { return state_->languageText(n); }
    const QString &currentLanguage() const { return state_->currentLanguage(); }
    const QString &workingDirectory() const { return state_->workingDirectory(); }
    const QString &startDirectory() const { return state_->startDirectory(); }
    RegisterPanel *registerPanel() const { return panel_; }
    MessageBoxDialog *messageBox() const { return messageBox_; }
    VersionDialog *versionWindow() const { return versionWindow_; }
    ProjectController &projectController() { return *project_; }

    // The windows, each made on its first use.
    PatternDesignerWindow &patternDesigner();
    PatternGridDialog &patternGrid();
    CommentBoxDialog &commentBox();
    InchingWindow &inchingWindow();
    PatternEnvironmentDialog &patternEnvironment();
    ProgramWindow &programWindow();
    RstsMonitorWindow &rstsMonitor();
    RistMonitorWindow &ristMonitor();
    PortMonitorWindow &portMonitor();
    CommandWindow &commandWindow();
    // The Detail dialog of RENV1, RENV2, RMG, RMD or RIOP.
    QDialog &registerDetailDialog(int registerIndex);
    NewProjectDialog &newProjectDialog();
    DataNumberDialog &dataNumberDialog();
    // The windows made so far (nullptr before their first use).
    PatternDesignerWindow *patternDesignerIfMade() const;
    ProgramWindow *programWindowIfMade() const;
    InchingWindow *inchingWindowIfMade() const;
    // Shows a window (made if needed) and brings it to the front.
    void showWindow(QWidget &w);
    // A note in the status line for a few seconds.
    void showStatusNotice(const QString &text);

    // Runs what an activation of the window does for the current state
    // (the first one runs the whole start-up).
    void Activate();
    void ApplyLanguageTexts();
    // Writes HXM5847.ini into the start directory; shows the write error.
    void writeSettings();
    void SelectLanguage(const QString &language);

    // --bridge: the module to open, by serial number or USB port path.
    void setRequestedBridge(const std::string &selector) { link().requestedBridge = selector; }

    // Menu commands.
    void InitialClick();
    // Tool > "Choose module...": closes the link and asks which module.
    void chooseModuleAgain();
    void SeachHXM5847F1Click();
    void AddressClick(int address);
    void EndClick();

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
    class ProjectSide;

    // The one way a window is made on first use: `make` runs while the slot is empty.
    template <typename W, typename Make>
    W &madeOnce(QPointer<W> &slot, Make make)
    {
        if (!slot)
            slot = make();
        return *slot;
    }

    void connectMenus();
    void buildCentralPanel();
    void createState();
    void firstActivation();
    void placeWindows();
    void readSettings();
    void installStatusLine();
    void installRegisterDetails();
    void installProjectAndEepromMenus();
    // A window made late: language texts, and the lists it belongs to.
    void adopt(QWidget *w, bool hiddenWithLink);
    // The RSTS and RIST monitors, made together and placed side by side
    // below this window (RSTS on the left).
    void makeStatusMonitors();
    QList<QWidget *> windowsForLanguage();
    void InitBtnClick();
    void VersionClick();
    void JapClick(QAction *entry);
    // What the link service needs from the windows.
    LinkServiceNeeds linkServiceNeeds(const MainWindowOptions &options);
    // The link service's reports.
    void followLinkService();
    void moduleFound();
    void moduleNotFound();
    std::string chooseModule(const std::vector<LinkBridgeInfo> &candidates);
    void checkAddressItem(int address);
    void enableHardwareGroup();
    void disableHardwareGroup();
    // Starts polling when a chip answers (the searches set the interval).
    void startPolling() { link().setPollPeriod(link().pollInterval()); }

    MainWindowUi ui_;
    QPushButton *InitBtn = nullptr; // hidden: "initial", the reconnect after a failed search
    WindowPlacer placer_{*this};
    std::unique_ptr<DeviceLink> ownDevice_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<ProjectWindows> projectSide_;
    std::unique_ptr<QLockFile> lock_;
    CommandTable commandTable_;
    LanguageDiscovery languages_;
    QStringList startupLanguageMessages_;
    MessageBoxDialog *messageBox_ = nullptr;
    VersionDialog *versionWindow_ = nullptr;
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
