#pragma once
// The USB driver face of the simulated module: one FT2232 bridge listed as
// two devices, "Dual RS232 A" (its MPSSE engine wired to the KVR48 module)
// and "Dual RS232 B" (nothing attached). Tests can inject faults: the bridge
// unplugged, writes accepted only in part, reads that never answer, an answer
// that comes late.
//
// USB timing (off unless LINKBRIDGE_SIM_USB_TIMING is 1, or setUsbTiming):
// the engine's answer reaches the host at the next 1 ms USB frame after the
// frame that asked for it when a "send immediate" (0x87) followed it or 62
// bytes are waiting, otherwise when the bridge's latency timer (16 ms) runs
// out. Writes and purges cost no time (a purge is a control request: on a
// real bridge it takes some part of a USB frame). Time is linkbridge's link
// clock, which tests replace.

#include "linkbridge/drivers/usb_driver.h"
#include "linkbridge/sim/kvr48_module.h"
#include "linkbridge/sim/mpsse_engine.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace linkbridge {

class SimulatedDriver : public UsbDriver {
public:
    static constexpr const char *ChannelA = "Dual RS232 A";
    static constexpr const char *ChannelB = "Dual RS232 B";

    explicit SimulatedDriver(std::shared_ptr<sim::Kvr48Module> module);

    UsbStatus deviceCount(uint32_t &count) override;
    UsbStatus deviceDescription(uint32_t index, std::string &description) override;
    UsbStatus deviceSerialNumber(uint32_t index, std::string &serial) override;
    UsbStatus openByDescription(const std::string &description) override;
    UsbStatus openBySerialNumber(const std::string &serial) override;
    UsbStatus openByIndex(uint32_t index) override;
    UsbStatus close() override;
    UsbStatus queueStatus(uint32_t &bytesWaiting) override;
    UsbStatus read(uint8_t *buffer, uint32_t wanted, uint32_t &got) override;
    UsbStatus write(const uint8_t *data, uint32_t count, uint32_t &accepted) override;
    UsbStatus setLatencyTimer(uint8_t milliseconds) override;
    UsbStatus setBitMode(uint8_t mask, uint8_t mode) override;
    UsbStatus latencyTimer(uint8_t &milliseconds) override;
    UsbStatus purge(uint32_t mask) override;

    sim::Kvr48Module &module() { return *module_; }
    sim::MpsseEngine &engine() { return engine_; }

    // Faults.
    void setUnplugged(bool unplugged);
    bool unplugged() const { return unplugged_; }
    // Each write accepts at most this many bytes; -1 accepts everything.
    void setWriteAcceptLimit(int bytes) { acceptLimit_ = bytes; }
    // The engine's answers are lost: nothing ever arrives to be read.
    void setSilentReads(bool silent);
    // Runs `activate` just before the write that follows `afterWrites`
    // further writes (0: before the next write).
    void armFault(int afterWrites, std::function<void()> activate);
    void disarmFaults() { armed_.clear(); }
    // Writes the driver has been asked to make since it was created.
    uint64_t writeCount() const { return writes_; }

    void setUsbTiming(bool on) { timing_ = on; }
    bool usbTiming() const { return timing_; }
    // The next answer the engine gives stays in the bridge for `nanoseconds`
    // more (and what follows it waits behind it); a purge drops it. Negative:
    // no delay.
    void delayNextAnswer(int64_t nanoseconds);

private:
    bool usable() const { return open_ >= 0 && !handleLost_; }
    // Moves what the engine answered to the write just made into the
    // bridge's queue, each part with the time it reaches the host.
    void takeAnswers();
    // Bytes at the head of the queue that have reached the host.
    uint32_t arrived() const;
    void dropQueue();

    std::shared_ptr<sim::Kvr48Module> module_;
    sim::MpsseEngine engine_;
    int open_ = -1; // channel index, -1 closed
    bool handleLost_ = false;
    bool unplugged_ = false;
    bool silentReads_ = false;
    int acceptLimit_ = -1;
    uint8_t latency_ = 16;
    uint64_t writes_ = 0;

    // The bridge's queue towards the host, in parts that arrive together.
    struct Part {
        uint32_t count;
        int64_t arrival; // link clock, nanoseconds
        bool held;       // a late answer: no flush hurries it
    };
    std::deque<uint8_t> queue_;
    std::deque<Part> parts_;
    bool timing_ = false;
    int64_t delayNext_ = -1;
    struct Armed {
        int remaining;
        std::function<void()> activate;
    };
    std::vector<Armed> armed_;
};

} // namespace linkbridge
