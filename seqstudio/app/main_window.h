#pragma once
// TForm1: the main window. It owns the application state and the link to
// the module: start-up, the USB and chip search, the hardware service timers,
// the register panel, the menus and the shutdown.

#include "app/hardware_service.h"
#include "i18n/message_catalog.h"
#include "i18n/language_folder.h"
#include "program/command_table.h"
#include "project/settings_file.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QLockFile;
class QMenu;
class QPushButton;
class RegisterPanel;
class TForm4;
class TForm12;

// How the main window is set up; tests pass their own lock name and device.
struct MainWindowOptions {
    DeviceLink *device = nullptr; // nullptr: the real liblinkbridge
    QString lockName = QStringLiteral("KVR48_HXM5847_USB_MultiplexStartingPrevention_Orvante");
    // Waits between start-up USB attempts; empty: wait while pumping events.
    std::function<void(int ms)> attemptWait;
};

class TForm1 : public QMainWindow, public ServiceHost {
    Q_OBJECT
public:
    explicit TForm1(const MainWindowOptions &options = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // 0 before the first activation, -1 second instance, -2 no language
    // file, -10 during the first USB search, 1 afterwards.
    int StartupState = 0;
    // 0 close box, 1 close without a question, 2 Alt+F4.
    int ClosingFlag = 0;
    // Nonzero when start-up failed fatally; main() ends with this status.
    int FatalExitCode = 0;
    int ProgramModState = 0;
    int PatternsModified = 0;
    // Name without folder of the last pattern data file or program file read
    // or written.
    QString CurrentFileName = QStringLiteral("no file");
    // Adjustment mode of the pattern designer: the register dialogs and the
    // inching window follow it. Change it through setAdjustmentMode.
    bool AdjustmentMode = false;
    void setAdjustmentMode(bool on)
    {
        if (AdjustmentMode == on)
            return;
        AdjustmentMode = on;
        emit adjustmentModeChanged(on);
    }

    HardwareService &service() { return *service_; }
    ServiceRequests &requests() { return service_->requests(); }
    MessageCatalog &catalog() { return catalog_; }
    const CommandTable &commandTable() const { return commandTable_; }
    // The settings as read at creation; written back at close and after a
    // language change with the panel's display bases and the language.
    SettingsFile &settings() { return settings_; }
    QString languageText(int n) const { return catalog_.text(n); }
    const QString &currentLanguage() const { return currentLanguage_; }
    const QString &workingDirectory() const { return workingDirectory_; }
    const QString &startDirectory() const { return startDirectory_; }
    RegisterPanel *registerPanel() const { return panel_; }
    TForm4 *messageBox() const { return Form4; }
    TForm12 *versionWindow() const { return Form12; }
    QTimer &pollTimer() { return Timer1; }
    QTimer &watchdogTimer() { return Timer2; }

    // Runs what an activation of the window does for the current state
    // (the first one runs the whole start-up).
    void Activate();

    // The 32 patterns of the designer; request 97 runs one of them.
    pattern::PatternTable PatternTable{};

    // Offered to later windows: saves the program and the pattern data when
    // the user agrees at close.
    std::function<void()> saveProgramAndPatterns;
    // Writes the register image as pattern n into the EEPROM (the service
    // tick's pattern write); returns the unsent count.
    std::function<int(int n)> patternWriter;
    // True while the inching window is enabled (the watchdog leaves its
    // requests alone).
    std::function<bool()> inchingWindowActive;
    // Windows the start-up places beside this one, once they exist.
    // The Tool menu shows them without waiting.
    QPointer<QWidget> patternDesignerWindow, rstsWindow, ristWindow, commandWindow;
    QPointer<QWidget> programWindow, inchingWindow;
    // Further windows hidden when the link is lost (dialogs, monitors).
    QList<QPointer<QWidget>> hardwareWindows;
    // Windows whose captions follow the language besides this one.
    QList<QPointer<QWidget>> languageWindows;

    void ApplyLanguageTexts();
    // Writes HXM5847.ini into the start directory; shows the write error.
    void writeSettings();
    void SelectLanguage(const QString &language);

    // ServiceHost.
    void setPollTimerPeriod(int ms) override;
    int pollTimerPeriod() const override;
    void refreshRegisterPanel() override;
    void refreshMonitors() override { emit registersRefreshed(); }
    void showCdIndicators(bool on) override { emit cdIndicatorsChanged(on); }
    void showExcitationIndicators(bool on) override { emit excitationIndicatorsChanged(on); }
    void stopProgramTimer() override { emit programTimerStopRequested(); }
    int writePatternToEeprom(int n) override { return patternWriter ? patternWriter(n) : 0; }
    bool inchingWindowEnabled() const override
    {
        return inchingWindowActive ? inchingWindowActive() : false;
    }
    std::array<int64_t, 14> patternWords(int n) const override;
    void writeSelectedRegister() override;
    void usbFound() override;
    void usbNotFound() override;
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
    // After every register read: the monitors refresh their lamps.
    void registersRefreshed();
    // Indicators of the pattern, program and inching windows.
    void cdIndicatorsChanged(bool on);
    void excitationIndicatorsChanged(bool on);
    void programTimerStopRequested();
    // The hardware group was enabled (chip found) or disabled (link lost);
    // the pattern designer follows it with its execute and demo buttons.
    void hardwareGroupChanged(bool enabled);
    void adjustmentModeChanged(bool on);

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
    QList<QWidget *> windowsForLanguage();

    std::unique_ptr<DeviceLink> ownDevice_;
    std::unique_ptr<HardwareService> service_;
    std::unique_ptr<QLockFile> lock_;
    MessageCatalog catalog_;
    CommandTable commandTable_;
    SettingsFile settings_;
    LanguageDiscovery languages_;
    QString currentLanguage_;
    QStringList startupLanguageMessages_;
    QString workingDirectory_;
    QString startDirectory_;
    QTimer Timer1;
    QTimer Timer2;
    TForm4 *Form4 = nullptr;
    TForm12 *Form12 = nullptr;
    RegisterPanel *panel_ = nullptr;
    bool activationQueued_ = false;
};
