#pragma once
// The hardware service: the one place that talks to the module during normal
// work, and the connection steps that bring the link up.
//
// Windows never call the device for routine actions. They leave requests in
// ServiceRequests; each tick of the main window's 100 ms timer serves them in
// a fixed order, reads all twenty registers, has the panel and the monitors
// refreshed, and reports a lost link. Everything here runs on the window
// thread; waits pump the event queue so the timers keep running.

#include "app/device_link.h"
#include "app/register_editor.h"
#include "common/register_map.h"
#include "pattern/pattern_table.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The request mailbox and the link state, owned by the main window and read
// and written by every window.
struct ServiceRequests {
    // Request codes acted on: 1, 2, 3, 16, 17, 20, 60, 97, 98; 0 = none.
    int ServiceState = 0;
    int PendingCommand = 0;       // chip command code; 0 = none
    int RunPatternNumber = 0;     // pattern record that request 97 starts
    int PendingPatternWrite = -1; // pattern number to write into the EEPROM; -1 = none
    int RegisterWriteRequest = 0; // 1 = dialog confirmed; 999 = write the panel's bytes
    int StopProgramTimer = 0;     // 1 = stop the program window's run timer
    int ServiceBusy = 0;          // 1 while the tick carries out an action
    int LinkFault = 0;            // unsent bytes of the last device operation
    regmap::RegisterImage RegisterImage{};
    std::array<int64_t, 15> WorkingRegisters{}; // 1..14
    double RiopValue = 0;
    int AiFlag = 0;
    int RiFlag = 0;
    // The pattern designer's computed register values (request 1).
    pattern::DesignRegisters DesignRegisters = pattern::defaultDesignRegisters();

    // Link state.
    int LinkUp = 0;
    int PollInterval = 0;
    int ChipAddress = -1;
};

// What the service needs from the windows. Every hook has a harmless default
// so that tests only implement what they look at.
class ServiceHost {
public:
    virtual ~ServiceHost() = default;
    // Timer1: the poll timer; period 0 = stopped.
    virtual void setPollTimerPeriod(int ms) = 0;
    virtual int pollTimerPeriod() const = 0;

    virtual void refreshRegisterPanel() {}
    virtual void refreshMonitors() {} // RefreshRsts, RefreshRist, RefreshPort
    virtual void showCdIndicators(bool /*on*/) {}
    virtual void showExcitationIndicators(bool /*on*/) {}
    // Request 999: write the selected register from the panel's byte view.
    virtual void writeSelectedRegister() {}
    // Writes the register image as pattern n into the EEPROM; returns the
    // unsent count (0 = fine).
    virtual int writePatternToEeprom(int /*n*/) { return 0; }
    virtual void stopProgramTimer() {}
    virtual bool inchingWindowEnabled() const { return false; }
    // Entries 0..13 (RENV2..RCOM) of a pattern record.
    virtual std::array<int64_t, 14> patternWords(int /*n*/) const { return {}; }

    // Connection results.
    virtual void usbFound() {}
    virtual void usbNotFound() {}
    virtual void checkAddressItem(int /*address*/) {} // -1 = no check mark
    virtual void setChipSearchOffered(bool /*offered*/) {}
    virtual void enableHardwareGroup() {}
    virtual void disableHardwareGroup() {}
};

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
    void sendWorkingRegisters(bool withCommand);

    DeviceLink &device_;
    ServiceHost &host_;
    ServiceRequests req_;
    QString versionText_;
};

// Waits the given time while the user interface processes its events.
void waitPumpingEvents(int ms);
