#pragma once
// One FT2232 bridge as USB sees it: its descriptors and strings, the vendor
// requests of its two channels, its configuration EEPROM, and the bulk
// endpoints 0x02/0x81 (channel A) and 0x04/0x83 (channel B). Channel A's
// MPSSE engine is wired to the same module model the simulated driver uses
// (sim::MpsseEngine and sim::Kvr48Module); channel B has nothing attached.
//
// Every IN packet starts with the two modem-status bytes; a packet shorter
// than 64 bytes ends a transfer. With USB timing on, transfers end at 1 ms
// frame boundaries and an answer is readable from the frame after the engine
// worked through a "send immediate" (0x87), or 62 bytes wait, or the latency
// timer runs out; off, everything completes at once.
//
// Not thread-safe: the usbfs layer calls it under its own lock.

#include "linkbridge/sim/kvr48_module.h"
#include "linkbridge/sim/mpsse_engine.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace emulated {

inline constexpr int64_t Millisecond = 1'000'000;
// Monotonic nanoseconds, the same clock in every process.
int64_t now();
// End of the 1 ms frame `time` falls in.
inline int64_t nextFrame(int64_t time) { return (time / Millisecond + 1) * Millisecond; }

struct BridgeSetup {
    std::string serial = "EMU1";       // the bridge's; channels add "A" and "B"
    std::string product = "Dual RS232";
    std::string manufacturer = "FTDI";
    int chipAddress = 2;
    std::string eepromFile;            // the module's serial EEPROM; "" in memory
    sim::Hxm5847Chip::Clock clock;     // the module's time; empty: the steady clock
};

class Ft2232Bridge {
public:
    static constexpr int PacketSize = 64;
    static constexpr int PacketData = 62;
    static constexpr uint8_t ModemStatus0 = 0x01, ModemStatus1 = 0x60; // as an idle chip sends them

    explicit Ft2232Bridge(BridgeSetup setup);

    const BridgeSetup &setup() const { return setup_; }
    sim::Kvr48Module &module() { return *module_; }
    // Device and configuration descriptors, as sysfs "descriptors" holds them.
    std::vector<uint8_t> descriptors() const;
    // The configuration EEPROM image (64 words of a 93C46), checksum included.
    const std::vector<uint16_t> &configurationEeprom() const { return eeprom_; }

    void setUsbTiming(bool on) { timing_ = on; }
    bool usbTiming() const { return timing_; }

    // A control transfer: `setup` is the 8-byte setup packet, `data` its data
    // stage (filled for IN). Returns the IN length, 0, or -errno (-EPIPE: the
    // request stalled).
    int control(const uint8_t *setup, uint8_t *data, int length);

    // A bulk OUT transfer on endpoint 0x02 or 0x04 ending at `time`: the
    // engine works through it. Returns the bytes taken or -EPIPE.
    int bulkOut(uint8_t endpoint, const uint8_t *data, int length, int64_t time);
    // Whether an IN transfer on 0x81/0x83 submitted at `submitted` has ended
    // by `time`, and if so its bytes (status bytes included) or -EPIPE.
    bool inDone(uint8_t endpoint, int64_t submitted, int64_t time) const;
    int bulkIn(uint8_t endpoint, uint8_t *buffer, int length, int64_t time);
    // The earliest time an IN transfer submitted at `submitted` may end; -1: never.
    int64_t inDue(uint8_t endpoint, int64_t submitted) const;

    // Faults. The endpoint halts at its next transfer and stays halted until
    // the host clears it (USBDEVFS_CLEAR_HALT); `always`: it halts again at
    // the transfer after each clear, until stopHalting.
    void haltAtNextTransfer(uint8_t endpoint, bool always = false);
    void stopHalting(uint8_t endpoint);
    void clearHalt(uint8_t endpoint);
    // The next answer of channel A loses its last `bytes` bytes.
    void shortenNextAnswer(int bytes) { shortenNext_ = bytes; }
    // Channel A's IN endpoint stops answering (not even status packets).
    void setSilent(bool on);
    bool silent() const { return silent_; }

    // Counters for the bench and the tests.
    uint64_t purges() const { return purges_; }
    uint64_t controlRequests() const { return controls_; }

private:
    struct Part {
        uint32_t count;
        int64_t arrival;
    };
    struct Channel {
        uint8_t latency = 16;
        uint8_t bitMode = 0;
        uint8_t bitMask = 0;
        std::unique_ptr<sim::MpsseEngine> engine; // channel A only
        std::deque<uint8_t> toHost;
        std::deque<Part> parts;
        bool haltIn = false, haltOut = false;
        bool haltInNext = false, haltOutNext = false;
        bool haltInAlways = false, haltOutAlways = false;
    };
    Channel *channelOf(uint8_t endpoint);
    const Channel *channelOf(uint8_t endpoint) const;
    // Moves what the engine answered into the queue towards the host.
    void takeAnswers(Channel &c, int64_t time);
    // Data bytes a transfer ending at `time` can carry.
    uint32_t readyBy(const Channel &c, int64_t time) const;
    void buildEeprom();

    BridgeSetup setup_;
    std::shared_ptr<sim::Kvr48Module> module_;
    std::array<Channel, 2> channels_;
    std::vector<uint16_t> eeprom_;
    bool timing_ = false;
    bool silent_ = false;
    int shortenNext_ = 0;
    uint64_t purges_ = 0;
    uint64_t controls_ = 0;
};

} // namespace emulated
