#pragma once
// The USB driver calls that D2xxunit makes, behind one interface so that the
// real bridge (libftdi1) and the simulated module can stand in for each other.
//
// The view is the vendor driver's: devices are listed by index, every channel
// of a multi-channel bridge is a device of its own, and a status of 0 means
// success. Calls that an implementation cannot serve return NotSupported.

#include <cstdint>
#include <string>

namespace linkbridge {

using UsbStatus = uint32_t;
namespace usb_status {
inline constexpr UsbStatus Ok = 0;
inline constexpr UsbStatus InvalidHandle = 1;
inline constexpr UsbStatus DeviceNotFound = 2;
inline constexpr UsbStatus DeviceNotOpened = 3;
inline constexpr UsbStatus IoError = 4;
inline constexpr UsbStatus InvalidParameter = 6;
inline constexpr UsbStatus NotSupported = 17;
inline constexpr UsbStatus OtherError = 18;
} // namespace usb_status

// The identity fields of a bridge's own configuration EEPROM.
struct BridgeEepromData {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string manufacturer;
    std::string description;
    std::string serialNumber;
};

class UsbDriver {
public:
    virtual ~UsbDriver() = default;

    // Listing (allowed while nothing is open).
    virtual UsbStatus deviceCount(uint32_t &count) = 0;
    virtual UsbStatus deviceDescription(uint32_t index, std::string &description) = 0;
    virtual UsbStatus deviceSerialNumber(uint32_t index, std::string &serial) = 0;

    // Opening and closing the one handle this driver keeps.
    virtual UsbStatus openByDescription(const std::string &description) = 0;
    virtual UsbStatus openBySerialNumber(const std::string &serial) = 0;
    virtual UsbStatus openByIndex(uint32_t index) = 0;
    virtual UsbStatus close() = 0;

    // Data path.
    virtual UsbStatus queueStatus(uint32_t &bytesWaiting) = 0;
    virtual UsbStatus read(uint8_t *buffer, uint32_t wanted, uint32_t &got) = 0;
    virtual UsbStatus write(const uint8_t *data, uint32_t count, uint32_t &accepted) = 0;
    virtual UsbStatus setLatencyTimer(uint8_t milliseconds) = 0;
    virtual UsbStatus setBitMode(uint8_t mask, uint8_t mode) = 0;

    // Calls no device operation makes; NotSupported unless overridden.
    virtual UsbStatus resetDevice() { return usb_status::NotSupported; }
    virtual UsbStatus purge(uint32_t /*mask: 1 receive, 2 transmit*/) { return usb_status::NotSupported; }
    virtual UsbStatus setRts(bool /*on*/) { return usb_status::NotSupported; }
    virtual UsbStatus setDtr(bool /*on*/) { return usb_status::NotSupported; }
    virtual UsbStatus setBaudRate(uint32_t) { return usb_status::NotSupported; }
    virtual UsbStatus setDataCharacteristics(uint8_t /*bits*/, uint8_t /*stop*/, uint8_t /*parity*/)
    {
        return usb_status::NotSupported;
    }
    virtual UsbStatus setFlowControl(uint16_t /*mode*/, uint8_t /*xon*/, uint8_t /*xoff*/)
    {
        return usb_status::NotSupported;
    }
    virtual UsbStatus modemStatus(uint32_t &) { return usb_status::NotSupported; }
    virtual UsbStatus setChars(uint8_t /*event*/, bool /*eventOn*/, uint8_t /*error*/, bool /*errorOn*/)
    {
        return usb_status::NotSupported;
    }
    virtual UsbStatus setTimeouts(uint32_t /*readMs*/, uint32_t /*writeMs*/) { return usb_status::NotSupported; }
    virtual UsbStatus latencyTimer(uint8_t &) { return usb_status::NotSupported; }
    virtual UsbStatus bitMode(uint8_t &) { return usb_status::NotSupported; }
    virtual UsbStatus setUsbParameters(uint32_t /*inSize*/, uint32_t /*outSize*/) { return usb_status::NotSupported; }
    virtual UsbStatus eepromRead(BridgeEepromData &) { return usb_status::NotSupported; }
    virtual UsbStatus eepromProgram(const BridgeEepromData &) { return usb_status::NotSupported; }
    virtual UsbStatus eepromUserAreaSize(uint32_t &) { return usb_status::NotSupported; }
    virtual UsbStatus eepromUserAreaWrite(const uint8_t *, uint32_t) { return usb_status::NotSupported; }
    virtual UsbStatus eepromUserAreaRead(uint8_t *, uint32_t, uint32_t &) { return usb_status::NotSupported; }
    virtual UsbStatus eepromReadWord(uint32_t /*wordAddress*/, uint16_t &) { return usb_status::NotSupported; }
    virtual UsbStatus eepromWriteWord(uint32_t /*wordAddress*/, uint16_t) { return usb_status::NotSupported; }
    virtual UsbStatus eepromErase() { return usb_status::NotSupported; }
};

} // namespace linkbridge
