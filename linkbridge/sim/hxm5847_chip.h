#pragma once
// The simulated HXM5847 inside the simulated module: its 52 register bytes
// (chip addresses 0x04..0x37) as seen over SPI.
//
// The simulated module calls writeBytes/readBytes for every register write or
// read frame addressed to the chip. The chip has no thread of its own; it
// brings its state up to date from the clock whenever it is accessed.

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

class Hxm5847Chip {
public:
    // Monotonic time in nanoseconds. Tests inject their own clock.
    using Clock = std::function<int64_t()>;

    // Input lines the simulated module exposes to tests.
    enum class Input { STA, ORG, PEL, MEL, SD, INP };

    explicit Hxm5847Chip(Clock clock = {});

    // Stores `count` bytes starting at register address `address`; bytes
    // outside 0x04..0x37 are ignored. A write that covers RCOM (0x25) runs
    // the command after the other bytes are stored.
    void writeBytes(uint8_t address, const uint8_t *data, int count);
    // Reads `count` bytes starting at `address`; addresses outside
    // 0x04..0x37 read as 0x00.
    void readBytes(uint8_t address, uint8_t *out, int count);
    // What the chip answers to a status read.
    uint8_t statusByte() const { return 0x70; }

    void setInput(Input line, bool level);
    bool input(Input line) const;

private:
    Clock clock_;
    std::array<uint8_t, 0x38> bytes_{};
    std::array<bool, 6> inputs_{};
};

} // namespace sim
