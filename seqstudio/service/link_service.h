#pragma once
// The link service: the one place that talks to the module during normal
// work, and the connection steps that bring the link up.
//
// Windows never call the device for routine actions. They post requests
// through the typed calls below; each tick of the poll timer (100 ms while a
// chip answers) serves them in a fixed order (see tick()), reads all twenty
// registers and reports the result through registersRead(), and reports a
// lost link. A second timer, once a second, drops a request that cannot be
// served. Everything runs on the window thread; waits pump the event queue
// so the timers keep running.
//
// To find where a request is served: each ServiceRequest value names its
// serve...() step, and tick() lists the steps in the order they run.

#include "service/device_link.h"
#include "service/register_editor.h"
#include "service/service_request.h"
#include "common/register_map.h"
#include "pattern/pattern_table.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the service needs from the program around it. Every member must be
// given: the constructor refuses an empty one.
struct LinkServiceNeeds {
    // Entries 0..13 (RENV2..RCOM) of pattern record n, for RunPattern.
    std::function<std::array<int64_t, 14>(int n)> patternWords;
    // Writes the register image as pattern n into the EEPROM; returns the
    // unsent count (0 = fine).
    std::function<int(int n)> writePatternToEeprom;
    // Writes the register selected in the register panel from its byte view.
    std::function<void()> writeSelectedRegister;
    // Several modules and none chosen: the user picks one of the candidates.
    // Returns its selector (serial number or port path), "" when the user
    // chose none; the search then ends as if no module were attached.
    std::function<std::string(const std::vector<LinkBridgeInfo> &candidates)> chooseModule;
    // The inching window is open: the watchdog leaves its requests alone.
    std::function<bool()> inchingWindowOpen;
    // Waits between start-up attempts (pumping events in the program).
    std::function<void(int ms)> waitMs;

    // A link without windows (a command line, a test): no register panel,
    // no pattern written into the EEPROM, no module chooser (the module is
    // chosen before the link opens), no inching window.
    static LinkServiceNeeds withoutWindows(std::function<std::array<int64_t, 14>(int n)> patternWords,
                                           std::function<void(int ms)> waitMs);
};

class LinkService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kBridgeDescription = "Dual RS232 A";
    static constexpr int kPollPeriodMs = 100;
    static constexpr int kPostTimeoutMs = 1000;
    static constexpr int kStartupAttempts = 12;

    // Who runs the ticks: the service's own timers (the window program), or
    // the caller, which calls tick() while pollPeriod() is not 0 (a run on
    // a clock of its own).
    enum class Ticks { OwnTimers, ByCaller };

    LinkService(DeviceLink &device, LinkServiceNeeds needs, Ticks ticks, QObject *parent = nullptr);

    DeviceLink &device() { return device_; }

    // ---- the poll timer ----
    // Period of the poll timer; 0 = stopped. Long operations that hold the
    // link stop it and restore pollInterval() when they end.
    void setPollPeriod(int ms);
    int pollPeriod() const { return pollPeriod_; }
    bool pollingActive() const { return pollPeriod_ != 0; }
    // One tick of the poll timer: serves the requests, reads the registers.
    void tick();
    // One tick of the watchdog (once a second): drops requests that cannot
    // be served.
    void watchdogTick();

    // ---- requests that wait for the tick (ServiceRequest) ----
    // A later request replaces one that the tick has not served yet.
    void post(ServiceRequest request);
    // Posts and lets events run until the tick has served it. After
    // timeoutMs the request is withdrawn and false returned (no tick, or
    // polling stopped); the caller shows its own time-out message.
    bool postAndWait(ServiceRequest request, int timeoutMs = kPostTimeoutMs);
    // The request waiting for the tick (None once served or withdrawn).
    ServiceRequest pendingRequest() const { return request_; }
    bool isPending(ServiceRequest request) const { return request_ == request; }
    void withdrawRequest() { request_ = ServiceRequest::None; }

    // The typed forms of the requests.
    void setErclOutput(bool on) { post(on ? ServiceRequest::SetErcl : ServiceRequest::ClearErcl); }
    // RIOP from `value` (its low 16 bits, truncated toward zero).
    void writeRiop(double value);
    double riopValue() const { return riopValue_; }
    void setRiopValue(double value) { riopValue_ = value; }
    void runDesignedOperation() { post(ServiceRequest::DesignOperation); }
    // Registers 1..14 of `working` without a start command.
    void writeRegisterSet(const std::array<int64_t, 15> &working);
    // The register set the last operation or register-set write sent (1..14).
    const std::array<int64_t, 15> &workingRegisters() const { return working_; }
    void resetModule() { post(ServiceRequest::ModuleReset); }
    void runPattern(int n);
    void clearEvents() { post(ServiceRequest::ClearEvents); }
    void clearPosition() { post(ServiceRequest::ClearPosition); }

    // ---- requests with their own slot ----
    // A chip command, sent after the register read of the next tick.
    void sendCommand(uint8_t code) { pendingCommand_ = code; }
    void requestStop() { sendCommand(regmap::cmd::STOP); }
    // Pattern n is written into the EEPROM from the register image at the
    // next tick (-1: none).
    void writePatternFromImage(int n) { pendingPatternWrite_ = n; }
    // The register panel's selected register, written at the next tick.
    void writeSelectedRegisterLater() { registerWrite_ = RegisterWriteRequest::SelectedRegister; }
    // The program window's run timer stops at the next tick.
    void stopProgramTimerLater() { stopProgramTimer_ = true; }

    // A register dialog's "Set": the panel writes what it confirmed.
    void confirmRegisterDialog() { registerWrite_ = RegisterWriteRequest::DialogConfirmed; }
    void clearRegisterDialogConfirmation() { registerWrite_ = RegisterWriteRequest::None; }
    bool registerDialogConfirmed() const { return registerWrite_ == RegisterWriteRequest::DialogConfirmed; }

    // What the next tick will send besides the request (0 / -1 / false: nothing).
    uint8_t pendingCommand() const { return pendingCommand_; }
    int pendingPatternWrite() const { return pendingPatternWrite_; }
    // The pattern a pending RunPattern starts.
    int pendingPatternNumber() const { return runPatternNumber_; }
    bool selectedRegisterWritePending() const { return registerWrite_ == RegisterWriteRequest::SelectedRegister; }
    bool programTimerStopPending() const { return stopProgramTimer_; }

    // ---- what the tick works with ----
    const regmap::RegisterImage &registers() const { return image_; }
    int32_t registerValue(int r) const { return image_[size_t(r)]; }
    // Changes the image until the next read replaces it (a value written
    // from the panel shows at once).
    void setImageValue(int r, int32_t value) { image_[size_t(r)] = value; }
    // The pattern designer's computed register values (DesignOperation).
    pattern::DesignRegisters &designRegisters() { return design_; }
    const pattern::DesignRegisters &designRegisters() const { return design_; }
    // The AI toggle: RMD bit 12 is cleared before an operation write.
    bool aiFlag() const { return aiFlag_; }
    void setAiFlag(bool on) { aiFlag_ = on; }
    // The program window's RI toggle (the watchdog keeps requests then).
    bool riFlag() const { return riFlag_; }
    void setRiFlag(bool on) { riFlag_ = on; }

    // ---- link state ----
    bool linkUp() const { return linkUp_; }
    // The link is taken as open (the caller opened it by a selector).
    void markLinkOpen() { linkUp_ = true; }
    int chipAddress() const { return chipAddress_; }
    // The poll period to restore after a long operation (0 without a chip).
    int pollInterval() const { return pollInterval_; }
    // Unsent bytes of the last device operation; nonzero ends the link at
    // the end of the next tick.
    int linkFault() const { return linkFault_; }
    void reportLinkFault(int unsent) { linkFault_ = unsent; }
    // Why the link was last lost, in the user's language ("the USB bridge was
    // unplugged"); empty while the link is up or when it was closed on purpose.
    const QString &lostLinkReason() const { return lostLinkReason_; }

    // ---- connection steps of the main window ----
    // USB search; `startup` makes up to twelve attempts with a progress box.
    // `askForModule` shows the chooser for every attached module, even one,
    // whatever was remembered (unless --bridge named one).
    void usbSearch(bool startup, bool askForModule = false);
    // Closes an open link without a message, as a lost link does otherwise:
    // polling stops and the hardware group is disabled.
    void closeLink();
    // Chip search on addresses 0..3 with its follow-up (poll period, groups).
    void chipSearch();
    void readCpuVersion();
    void selectAddress(int address);
    const QString &versionText() const { return versionText_; }

    // Writes one register (NoCsClk, SetRegVal); the results go to the fault.
    void writeRegister(const regedit::RegisterWrite &w);
    // Reads all registers into the image.
    void readAllRegisters();

    // The module to open: `requestedBridge` (--bridge) must name one;
    // otherwise `rememberedBridge` when it is still attached; otherwise the
    // only module, or the one the user picks (which becomes remembered).
    std::string requestedBridge;
    std::string rememberedBridge;
    // The selector of the module the link is open on when it was opened by
    // one: several modules attached, or one chosen or remembered (the status
    // line names it); empty otherwise.
    std::string connectedModule;

signals:
    // After every register read of a tick: the panel and monitors refresh.
    void registersRead();
    void erclOutputShown(bool on);
    void excitationShown(bool on);
    void programTimerStopRequested();
    void pollPeriodChanged(int ms);
    // The USB search ended: found or not.
    void moduleFound();
    void moduleNotFound();
    // The chip address in use (-1: none).
    void chipAddressChanged(int address);
    void chipSearchOffered(bool offered);
    // The chip was found (true) or the link lost (false).
    void hardwareGroupChanged(bool enabled);

private:
    enum class RegisterWriteRequest { None = 0, DialogConfirmed = 1, SelectedRegister = 999 };

    void serveErcl(bool set);
    void serveRiopWrite();
    void serveSelectedRegisterWrite();
    void serveDesignOperation();
    void serveRegisterSetWrite();
    void serveRegisterRead();
    void serveCommand();
    void servePatternWrite();
    void serveModuleReset();
    void serveRunPattern();
    // Writes `fill` into the first two data bytes (and 0 into the rest) of a
    // register write of `count` bytes.
    void serveRegisterClear(uint8_t address, uint16_t count, uint8_t fill);
    void handleLostLink();
    // One attempt to open the module; false with the reason to show (empty:
    // the usual not-found message), *stop when further attempts are useless,
    // *notChosen when the user closed the module chooser without a choice.
    bool openBridge(QString *reason, bool *stop, bool *notChosen, bool askForModule);
    void sendWorkingRegisters(bool withCommand);
    void fillFromDesign();

    DeviceLink &device_;
    LinkServiceNeeds needs_;
    Ticks ticks_;
    QTimer pollTimer_;
    QTimer watchdogTimer_;
    int pollPeriod_ = 0;

    ServiceRequest request_ = ServiceRequest::None;
    uint8_t pendingCommand_ = 0;
    int runPatternNumber_ = 0;
    int pendingPatternWrite_ = -1;
    RegisterWriteRequest registerWrite_ = RegisterWriteRequest::None;
    bool stopProgramTimer_ = false;
    bool busy_ = false; // the tick carries out an action that may run events
    int linkFault_ = 0;
    regmap::RegisterImage image_{};
    std::array<int64_t, 15> working_{}; // 1..14
    double riopValue_ = 0;
    bool aiFlag_ = false;
    bool riFlag_ = false;
    pattern::DesignRegisters design_ = pattern::defaultDesignRegisters();

    bool linkUp_ = false;
    QString lostLinkReason_;
    int pollInterval_ = 0;
    int chipAddress_ = -1;
    QString versionText_;
};

// Stops the poll timer for an operation that holds the link (an EEPROM
// transfer) and restores the poll interval on every way out.
class PollingPause {
public:
    explicit PollingPause(LinkService &link) : link_(link) { link_.setPollPeriod(0); }
    ~PollingPause() { restore(); }
    // Polling again before the end of the operation (idempotent).
    void restore()
    {
        if (!restored_)
            link_.setPollPeriod(link_.pollInterval());
        restored_ = true;
    }
    PollingPause(const PollingPause &) = delete;
    PollingPause &operator=(const PollingPause &) = delete;

private:
    LinkService &link_;
    bool restored_ = false;
};

// Waits the given time while the user interface processes its events.
void waitPumpingEvents(int ms);
