#pragma once
// The USB driver face of the simulated modules. One module: one FT2232
// bridge listed as two devices, "Dual RS232 A" (its MPSSE engine wired to the
// KVR48 module) and "Dual RS232 B" (nothing attached), both on port "sim-1".
// Numbered modules (LINKBRIDGE_SIM_MODULES): module k is listed as channel
// "Dual RS232 A" with serial "SIMk" on port "sim-k". A module with an EEPROM
// file is held with a lock on "<file>.lock" while it is open, so that another
// process sees it in use (and which one: the file names the holder) and
// cannot open it; the file is removed when the module is closed. Tests can inject faults: the
// bridge unplugged, writes accepted only in part, reads that never answer, an
// answer that comes late; and list a foreign two-channel adapter first.
//
// USB timing (off unless LINKBRIDGE_SIM_USB_TIMING is 1, or setUsbTiming):
// every USB transfer the driver makes (a bulk write, a control request such
// as a purge, the latency timer or the bit mode, a bulk read, and the queue
// status, which reads) ends at the next 1 ms frame boundary after it starts.
// Writes submitted together (submitWrite) end at the same frame boundary, as
// several bulk transfers do in one frame of a full-speed host; the engine
// works through them in order when completeWrites reaches that boundary.
// The engine works through a write when its transfer ends; its answer is
// readable from the frame after that when a "send immediate" (0x87)
// followed it or 62 bytes are waiting, otherwise when the bridge's latency
// timer (16 ms) runs out. Time is linkbridge's link clock, which tests replace.

#include "linkbridge/drivers/usb_driver.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/kvr48_module.h"
#include "linkbridge/sim/mpsse_engine.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace linkbridge {

class SimulatedDriver : public UsbDriver {
public:
    static constexpr const char *ChannelA = "Dual RS232 A";
    static constexpr const char *ChannelB = "Dual RS232 B";
    static constexpr int MaxModules = LINKBRIDGE_SIM_MODULES_MAX;

    // One module, listed as its bridge's two channels.
    explicit SimulatedDriver(std::shared_ptr<sim::Kvr48Module> module);
    // Numbered modules, each listed as its channel A ("SIMk", "sim-k").
    explicit SimulatedDriver(std::vector<std::shared_ptr<sim::Kvr48Module>> modules);
    ~SimulatedDriver() override;
    // Another driver over the same modules, for another link of this
    // process (a handle): each module is held by one driver at a time, and a
    // module another driver holds is listed in use. Faults and USB timing are
    // each driver's own; the timing starts as this driver's.
    std::shared_ptr<SimulatedDriver> sibling() const;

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
    int64_t nextArrival() const override;
    UsbStatus queueStatus(uint32_t &bytesWaiting) override;
    UsbStatus read(uint8_t *buffer, uint32_t wanted, uint32_t &got) override;
    UsbStatus write(const uint8_t *data, uint32_t count, uint32_t &accepted) override;
    bool submitsWrites() const override { return submits_; }
    void submitWrite(const uint8_t *data, uint32_t count) override;
    void completeWrites(std::vector<WriteOutcome> &outcomes) override;
    // Off: the driver says it cannot submit writes, so every write is waited
    // for, as before it could (tests compare the wire of both).
    void setSubmitsWrites(bool on) { submits_ = on; }
    UsbStatus setLatencyTimer(uint8_t milliseconds) override;
    UsbStatus setBitMode(uint8_t mask, uint8_t mode) override;
    UsbStatus latencyTimer(uint8_t &milliseconds) override;
    UsbStatus purge(uint32_t mask) override;

    // Module k (0-based) and its bridge channel's engine.
    sim::Kvr48Module &module(size_t k = 0) { return *bench_->boards[k]->module; }
    sim::MpsseEngine &engine(size_t k = 0) { return bench_->boards[k]->engine; }
    size_t moduleCount() const { return bench_->boards.size(); }
    // The module of the open channel (0-based), -1 when none.
    int openModule() const { return openBoard_; }

    // A foreign two-channel adapter ("Dual RS232-HS A" and "B", port "sim-0")
    // listed before the modules.
    void setForeignBridgeFirst(bool on) { foreignFirst_ = on; }
    // Receive purges made since the driver was created.
    uint64_t purgeCount() const { return purges_; }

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
    // One module with its bridge channel.
    struct Board {
        std::shared_ptr<sim::Kvr48Module> module;
        sim::MpsseEngine engine;
        std::string lockFile; // "" when the module keeps no file
        const SimulatedDriver *holder = nullptr; // the driver that has it open (guarded by Bench::lock)
        explicit Board(std::shared_ptr<sim::Kvr48Module> m);
    };
    // The modules, shared by a driver and its siblings.
    struct Bench {
        std::vector<std::unique_ptr<Board>> boards;
        bool numbered = false;
        std::mutex lock;
    };
    explicit SimulatedDriver(std::shared_ptr<Bench> bench, bool timing);
    // Whether another driver of this process holds board k.
    bool heldBySibling(int board) const;
    struct Channel {
        std::string description, serial, port;
        int board; // -1: nothing attached
    };
    std::vector<Channel> channels() const;
    bool usable() const { return open_ >= 0 && !handleLost_; }
    // Why a call on a handle that is not usable fails: a handle whose bridge
    // was unplugged fails as the real driver's does.
    UsbStatus unusable() const { return handleLost_ ? usb_status::Unplugged : usb_status::IoError; }
    // The engine of the open channel, or nullptr when nothing is attached to it.
    sim::MpsseEngine *openEngine();
    // Under USB timing, sleeps to the end of the USB frame the transfer
    // starting now falls in, and returns that time; else returns now.
    int64_t transfer();
    // Bytes at the head of the queue that a read ending at `time` delivers.
    uint32_t deliveredBy(int64_t time) const;
    // Takes `count` delivered bytes off the front of the queue and its parts.
    void consumeDelivered(uint32_t count);
    // Moves what the engine answered to the write just made into the
    // bridge's queue, each part with the time it reaches the host.
    void takeAnswers();
    void dropQueue();

    std::shared_ptr<Bench> bench_;
    bool foreignFirst_ = false;
    int open_ = -1;      // channel index, -1 closed
    int openBoard_ = -1; // board of the open channel, -1 none
    void releaseOpenLock();
    int lockFd_ = -1;    // lock held on the open board's file
    std::string lockPath_;
    std::string openError_;
    uint64_t purges_ = 0;
    bool handleLost_ = false;
    bool unplugged_ = false;
    bool silentReads_ = false;
    int acceptLimit_ = -1;
    uint8_t latency_ = 16;
    uint64_t writes_ = 0;
    bool submits_ = true;
    // Writes submitted and not yet worked through.
    struct Submitted {
        std::vector<uint8_t> data;
        int64_t end; // link clock: the frame boundary its transfer ends at
    };
    std::vector<Submitted> submitted_;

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
