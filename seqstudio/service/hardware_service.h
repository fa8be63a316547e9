#pragma once
// The hardware service: the one place that talks to the module during normal
// work, and the connection steps that bring the link up.
//
// Windows never call the device for routine actions. They leave requests in
// ServiceRequests; each tick of the main window's 100 ms timer serves them in
// a fixed order, reads all twenty registers, has the panel and the monitors
// refreshed, and reports a lost link. Everything here runs on the window
// thread; waits pump the event queue so the timers keep running.

#include "service/device_link.h"
#include "service/service_host.h"
#include "service/service_requests.h"
#include "service/register_editor.h"
#include "common/register_map.h"
#include "pattern/pattern_table.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class HardwareService {
public:
    static constexpr const char *kBridgeDescription = "Dual RS232 A";
    static constexpr int kPollPeriodMs = 100;
    static constexpr int kPostTimeoutMs = 1000;
    static constexpr int kStartupAttempts = 12;

    HardwareService(DeviceLink &device, ServiceHost &host);

    ServiceRequests &requests() { return req_; }
    const ServiceRequests &requests() const { return req_; }
    DeviceLink &device() { return device_; }
    // The poll timer runs (requests are served).
    bool pollingActive() const { return host_.pollTimerPeriod() != 0; }

    // One tick of Timer1.
    void tick();
    // One tick of Timer2 (once a second): drops requests that cannot be served.
    void watchdogTick();

    // Writes `code` into `field` and lets events run until the tick has
    // cleared it. After timeoutMs the field is reset to 0 and false returned;
    // the caller shows its own time-out message.
    static bool postRequestAndWait(int &field, int code, int timeoutMs = kPostTimeoutMs);

    // Connection steps of the main window.
    // USB search; `startup` makes up to twelve attempts with a progress box.
    void usbSearch(bool startup);
    // Chip search on addresses 0..3 with its follow-up (poll period, groups).
    void chipSearch();
    void readCpuVersion();
    void selectAddress(int address);
    const QString &versionText() const { return versionText_; }

    // Writes one register (NoCsClk, SetRegVal); the results go to LinkFault.
    void writeRegister(const regedit::RegisterWrite &w);
    // Reads all registers into the image (the hidden manual read button).
    void readAllRegisters();

    // The module to open: `requestedBridge` (--bridge) must name one;
    // otherwise `rememberedBridge` when it is still attached; otherwise the
    // only module, or the one the user picks (which becomes remembered).
    std::string requestedBridge;
    std::string rememberedBridge;
    // The selector of the module the link is open on when several modules
    // are attached (the status line names it); empty otherwise.
    std::string connectedModule;

    // Waits between start-up attempts; tests replace it to run without delay.
    std::function<void(int ms)> waitMs;

private:
    void serveRenv1Bit19(bool set);
    void serveRiopWrite();
    void serveOperationFromDesign();
    void serveRegisterSetWrite();
    void serveModuleReset();
    void serveRunPattern();
    // Writes `fill` into the first two data bytes (and 0 into the rest) of a
    // register write of `count` bytes.
    void serveRegisterClear(uint8_t address, uint16_t count, uint8_t fill);
    void handleLostLink();
    // One attempt to open the module; false with the reason to show (empty:
    // the usual not-found message), *stop when further attempts are useless,
    // *notChosen when the user closed the module chooser without a choice.
    bool openBridge(QString *reason, bool *stop, bool *notChosen);
    void sendWorkingRegisters(bool withCommand);

    DeviceLink &device_;
    ServiceHost &host_;
    ServiceRequests req_;
    QString versionText_;
};

// Waits the given time while the user interface processes its events.
void waitPumpingEvents(int ms);
