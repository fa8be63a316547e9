#pragma once
// The USB driver calls that D2xxunit makes, behind one interface so that the
// real bridge (libftdi1) and the simulated module can stand in for each other.
//
// The view is the vendor driver's: devices are listed by index, every channel
// of a multi-channel bridge is a device of its own, and a status of 0 means
// success. Calls that an implementation cannot serve return NotSupported.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
// What went wrong with a transfer, beside the vendor's IoError, so that the
// link can say it.
inline constexpr UsbStatus Unplugged = 32; // the bridge left the bus
inline constexpr UsbStatus TimedOut = 33;  // a transfer got no answer within its time-out
inline constexpr UsbStatus Stalled = 34;   // an endpoint stalled and clearing the halt did not help
} // namespace usb_status

// The identity fields of a bridge's own configuration EEPROM.
struct BridgeEepromData {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string manufacturer;
    std::string description;
    std::string serialNumber;
};

// How one write submitted without waiting ended (UsbDriver::completeWrites).
struct WriteOutcome {
    uint32_t count = 0;
    uint32_t accepted = 0;
    UsbStatus status = usb_status::Ok;
    // Not sent, or not whole: a write submitted before it in the same batch
    // failed and the driver took it back (or a stalled endpoint's halt was
    // cleared); `accepted` bytes went out, the rest may be written again.
    bool takenBack = false;
    bool withdrawn = false; // set by the link, never by a driver: it was not sent at all
};

// One channel as the bridge listing shows it.
struct ChannelListing {
    std::string description;  // "" when it cannot be read
    std::string serialNumber; // may be empty
    std::string port;         // USB port path of its bridge ("1-4.2"); "" when unknown
    bool inUse = false;       // another program, or another link of this program, holds it
    std::string holder{};     // with inUse: who ("seqtool, process 1234"), "" when the system cannot tell
    bool heldHere = false;    // with inUse: the holder is another link of this program
};

class UsbDriver {
public:
    virtual ~UsbDriver() = default;

    // Listing (allowed while nothing is open).
    virtual UsbStatus deviceCount(uint32_t &count) = 0;
    virtual UsbStatus deviceDescription(uint32_t index, std::string &description) = 0;
    virtual UsbStatus deviceSerialNumber(uint32_t index, std::string &serial) = 0;

    // Every channel with its port path and whether another program holds it.
    // Drivers that know no ports list descriptions and serial numbers only.
    virtual UsbStatus listChannels(std::vector<ChannelListing> &channels)
    {
        channels.clear();
        uint32_t count = 0;
        if (const UsbStatus s = deviceCount(count); s != usb_status::Ok)
            return s;
        for (uint32_t i = 0; i < count; ++i) {
            ChannelListing c;
            if (deviceDescription(i, c.description) == usb_status::Ok)
                deviceSerialNumber(i, c.serialNumber);
            channels.push_back(std::move(c));
        }
        return usb_status::Ok;
    }

    // Opening and closing the one handle this driver keeps.
    virtual UsbStatus openByDescription(const std::string &description) = 0;
    virtual UsbStatus openBySerialNumber(const std::string &serial) = 0;
    virtual UsbStatus openByIndex(uint32_t index) = 0;
    virtual UsbStatus close() = 0;
    // Why the last open failed, in English ("" when the driver cannot say).
    virtual std::string lastOpenError() const { return {}; }

    // Data path.
    virtual UsbStatus queueStatus(uint32_t &bytesWaiting) = 0;
    virtual UsbStatus read(uint8_t *buffer, uint32_t wanted, uint32_t &got) = 0;
    virtual UsbStatus write(const uint8_t *data, uint32_t count, uint32_t &accepted) = 0;
    virtual UsbStatus setLatencyTimer(uint8_t milliseconds) = 0;
    virtual UsbStatus setBitMode(uint8_t mask, uint8_t mode) = 0;
    // Writes submitted without waiting for their transfers, so that several
    // end in one USB frame as on a full-speed host. completeWrites waits for
    // every submitted write and gives one outcome each, in submission order.
    // A write that fails stops the batch there: the writes submitted after it
    // are taken back (WriteOutcome::takenBack), as a halted endpoint would
    // leave them; the link decides which of them go again. A driver that
    // cannot submit says so, and its callers write and wait. The defaults
    // write each frame at once and hand its outcome out at completion.
    virtual bool submitsWrites() const { return false; }
    virtual void submitWrite(const uint8_t *data, uint32_t count)
    {
        WriteOutcome o;
        o.count = count;
        if (batchFailed_)
            o.takenBack = true;
        else
            o.status = write(data, count, o.accepted);
        batchFailed_ = batchFailed_ || o.takenBack || o.status != usb_status::Ok || o.accepted < o.count;
        writtenAtSubmit_.push_back(o);
    }
    virtual void completeWrites(std::vector<WriteOutcome> &outcomes)
    {
        outcomes = std::move(writtenAtSubmit_);
        writtenAtSubmit_.clear();
        batchFailed_ = false;
    }
    // Drops received bytes the driver holds on the host side and has not
    // handed out yet (no USB transfer); true when there were any.
    virtual bool dropHostBytes() { return false; }
    // Link-clock time (nanoseconds) at which more received bytes are due, or
    // -1 when the driver cannot tell (a waiting reader then sleeps briefly).
    virtual int64_t nextArrival() const { return -1; }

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

private:
    std::vector<WriteOutcome> writtenAtSubmit_; // the default submission's batch
    bool batchFailed_ = false;
};

} // namespace linkbridge
