#pragma once
// What the hardware service asks of the program around it: the poll timer,
// the refreshes after a register read, the indicators and the connection
// results. The main window implements it; tests implement what they look at.

#include "linkbridge/linkbridge.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    // Several modules and none chosen: the user picks one of the candidates.
    // Returns its selector (serial number or port path), "" when the user
    // chose none; the search then ends as if no module were attached.
    virtual std::string pickBridge(const std::vector<LinkBridgeInfo> & /*candidates*/) { return {}; }
    virtual void checkAddressItem(int /*address*/) {} // -1 = no check mark
    virtual void setChipSearchOffered(bool /*offered*/) {}
    virtual void enableHardwareGroup() {}
    virtual void disableHardwareGroup() {}
};
