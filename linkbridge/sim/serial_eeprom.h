#pragma once
// The module's serial EEPROM as the simulated module presents it: 4 KiB,
// 32-byte pages, status bit 0 write in progress and bit 1 write enabled.
// A write needs the enable latch, clears it, and starts a write cycle that
// keeps the busy bit for the next few status reads: counting reads keeps the
// status-read limits of the EEPROM procedures meaningful however fast the
// simulated link answers. As on the real part, the cycle is also over once its
// time (5 ms) has passed, so a link that stopped polling finds it ready later.
// The contents can live in a file.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

class SerialEeprom {
public:
    static constexpr int Size = 4096;
    static constexpr int PageSize = 32;
    static constexpr int CpuVersionAddress = 0x0910;
    // The module controller's firmware version, stored at power-up.
    static constexpr uint8_t CpuVersion = 0x21;
    // Status reads that still show the busy bit after a write.
    static constexpr int BusyStatusReads = 3;
    static constexpr uint8_t WriteInProgress = 0x01;
    static constexpr uint8_t WriteEnabled = 0x02;
    static constexpr int64_t WriteCycleNanoseconds = 5'000'000;

    // Monotonic time in nanoseconds; tests may freeze it.
    using Clock = std::function<int64_t()>;

    // Powers up from `file` (a missing or short file leaves the rest erased,
    // 0xFF); an empty name keeps the contents in memory only. Something at
    // `file` that is not a regular file, or cannot be read, is never written:
    // the contents then stay in memory and every save reports failure.
    explicit SerialEeprom(std::string file = {}, Clock clock = {});

    // SPI side, called by the module for frames addressed to the EEPROM.
    // Status byte as a status read sees it; counts down a write cycle.
    uint8_t readStatus();
    // Status bits without counting a read.
    uint8_t statusBits() const;
    bool busy() const { return stuckBusy_ || (busyReads_ > 0 && clock_() < cycleEnd_); }
    void setWriteEnable(bool enabled);
    // A write instruction ended: stores `data` from `address` wrapping within
    // the page, when the latch was set and no write cycle is running.
    void write(uint16_t address, const uint8_t *data, int count);
    // The byte at `address` (wraps at 4 KiB); 0xFF while a write cycle runs.
    uint8_t read(uint16_t address) const;

    // Test access.
    const std::array<uint8_t, Size> &contents() const { return bytes_; }
    void setContents(const std::vector<uint8_t> &bytes); // also saved to the file
    void setStuckBusy(bool stuck) { stuckBusy_ = stuck; }
    const std::string &file() const { return file_; }
    // Reads the file again, as at power-up: another process may have written
    // it while this one did not hold the module.
    void reloadFromFile();
    // False when the last save to the file failed.
    bool lastSaveOk() const { return lastSaveOk_; }

private:
    void load();
    void save();

    std::string file_;
    Clock clock_;
    int64_t cycleEnd_ = 0;
    std::array<uint8_t, Size> bytes_{};
    bool writeEnabled_ = false;
    int busyReads_ = 0;
    bool stuckBusy_ = false;
    bool lastSaveOk_ = true;
    bool fileUsable_ = true; // false: what is at file_ is left alone
};

} // namespace sim
