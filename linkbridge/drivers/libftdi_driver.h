#pragma once
// The real USB bridge through libftdi1, presented as the vendor driver sees
// it: every channel of a multi-channel bridge is a device of its own,
// described by the USB product string, a blank and the channel letter
// ("Dual RS232 A"), and the queue status is emulated by reading whatever is
// waiting into the driver's own buffer.

#include "linkbridge/drivers/usb_driver.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct ftdi_context;
struct libusb_transfer;

namespace linkbridge {

// What USB tells about one attached bridge.
struct UsbBridgeInfo {
    std::string product;     // empty when the strings could not be read
    std::string serialNumber;
    int channels = 1;        // interfaces of the bridge
    bool stringsReadable = true;
    std::string port;        // USB port path, "1-4.2"
};

// One device in the vendor driver's list.
struct ChannelEntry {
    std::string description; // "" when it cannot be read
    std::string serialNumber;
    size_t bridge = 0;       // index into the bridge list
    int channel = 0;         // 0 = A, 1 = B, ...
    bool readable = true;
    std::string port;        // the bridge's USB port path
};

// What the listing asks USB about each attached bridge, behind an interface
// so that tests can stand in for libftdi1 (a bridge without a serial number
// string, a bridge the user may not open).
class BridgeStringSource {
public:
    virtual ~BridgeStringSource() = default;
    virtual size_t count() const = 0;
    // "0403:6010 on bus 1 address 7", for the wire trace.
    virtual std::string name(size_t bridge) const = 0;
    // false with libftdi1's error text when the string cannot be read.
    virtual bool product(size_t bridge, std::string &text, std::string &error) = 0;
    virtual bool serialNumber(size_t bridge, std::string &text, std::string &error) = 0;
    virtual int channels(size_t bridge) = 0;
    // Bus and port chain, "1-4.2": the same for a socket whatever is plugged in.
    virtual std::string port(size_t bridge) const = 0;
};

// The listing's view of every bridge. The product string alone decides
// whether a bridge can be used; a serial number string that cannot be read
// counts as empty (libftdi1 fails on a bridge that has none). Every string
// that cannot be read is noted in the wire trace with libftdi1's error text,
// so a missing permission and a missing string can be told apart.
std::vector<UsbBridgeInfo> readBridges(BridgeStringSource &usb);

// Expands bridges into the vendor driver's device list: a multi-channel
// bridge gives one entry per channel, "<product> <letter>" and
// "<serial><letter>"; a single-channel bridge keeps its own strings.
std::vector<ChannelEntry> channelEntries(const std::vector<UsbBridgeInfo> &bridges);

class LibftdiDriver : public UsbDriver {
public:
    LibftdiDriver();
    ~LibftdiDriver() override;

    UsbStatus deviceCount(uint32_t &count) override;
    UsbStatus deviceDescription(uint32_t index, std::string &description) override;
    UsbStatus deviceSerialNumber(uint32_t index, std::string &serial) override;
    UsbStatus listChannels(std::vector<ChannelListing> &channels) override;
    UsbStatus openByDescription(const std::string &description) override;
    UsbStatus openBySerialNumber(const std::string &serial) override;
    UsbStatus openByIndex(uint32_t index) override;
    UsbStatus close() override;
    std::string lastOpenError() const override { return openError_; }
    bool dropHostBytes() override;
    UsbStatus queueStatus(uint32_t &bytesWaiting) override;
    UsbStatus read(uint8_t *buffer, uint32_t wanted, uint32_t &got) override;
    UsbStatus write(const uint8_t *data, uint32_t count, uint32_t &accepted) override;
    // libusb's asynchronous bulk transfers: several writes in one USB frame.
    bool submitsWrites() const override { return true; }
    void submitWrite(const uint8_t *data, uint32_t count) override;
    void completeWrites(std::vector<WriteOutcome> &outcomes) override;
    UsbStatus setLatencyTimer(uint8_t milliseconds) override;
    UsbStatus setBitMode(uint8_t mask, uint8_t mode) override;

    UsbStatus resetDevice() override;
    UsbStatus purge(uint32_t mask) override;
    UsbStatus setRts(bool on) override;
    UsbStatus setDtr(bool on) override;
    UsbStatus setBaudRate(uint32_t baud) override;
    UsbStatus setDataCharacteristics(uint8_t bits, uint8_t stopBits, uint8_t parity) override;
    UsbStatus setFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) override;
    UsbStatus modemStatus(uint32_t &status) override;
    UsbStatus setChars(uint8_t eventChar, bool eventOn, uint8_t errorChar, bool errorOn) override;
    UsbStatus setTimeouts(uint32_t readMs, uint32_t writeMs) override;
    UsbStatus latencyTimer(uint8_t &milliseconds) override;
    UsbStatus bitMode(uint8_t &pins) override;
    UsbStatus setUsbParameters(uint32_t inSize, uint32_t outSize) override;
    UsbStatus eepromRead(BridgeEepromData &data) override;
    UsbStatus eepromReadWord(uint32_t wordAddress, uint16_t &value) override;
    UsbStatus eepromWriteWord(uint32_t wordAddress, uint16_t value) override;
    UsbStatus eepromErase() override;

    // Stalled endpoints whose halt this driver cleared since it was made.
    uint64_t haltsCleared() const { return haltsCleared_; }

private:
    // Lists the attached bridges again; false when USB cannot be reached.
    bool refresh();
    UsbStatus openEntry(size_t entry);
    UsbStatus openEntryOn(ftdi_context *context, size_t entry);
    // Pulls up to `most` bytes the bridge has for us into pending_. libftdi1
    // returns as soon as it has them all, or after one USB transfer without data.
    UsbStatus fill(uint32_t most);
    // A libusb result as a status; a stall clears the endpoint's halt first
    // (libftdi1 never does, and every later transfer would fail).
    UsbStatus transferStatus(int result, unsigned char endpoint);

    std::vector<ChannelEntry> entries_;
    ftdi_context *handle_ = nullptr;
    std::deque<uint8_t> pending_;
    std::string openError_;
    // Port path and channel of the open handle (listed as not in use).
    std::string openPort_;
    int openChannel_ = -1;
    uint64_t haltsCleared_ = 0;

    // A write submitted and not yet completed.
    struct Submitted {
        std::vector<uint8_t> data;
        libusb_transfer *transfer = nullptr; // nullptr: not submitted, written in completeWrites
        bool done = false;
        bool timedOut = false; // the batch's time-out passed while it was on its way
    };
    std::vector<std::unique_ptr<Submitted>> submitted_;
    bool haltClearedInBatch_ = false;
    // Transfers whose cancellation never completed; kept, never freed, so
    // that a late callback finds its memory.
    std::vector<std::unique_ptr<Submitted>> abandoned_;
    // Lets libusb complete transfers until `entry` is done or `end` (steady
    // clock, ns) passes; false on time-out.
    bool awaitDone(const Submitted &entry, int64_t end);
    // Cancels the transfers from `first` on that are still on their way.
    void takeBackFrom(size_t first);
    // How `s` ended: whole, failed, or taken back with the part its
    // transfer took (the link writes the rest again or withdraws it).
    WriteOutcome outcomeOf(Submitted &s);
};

} // namespace linkbridge
