#pragma once
// The simulated bridge channel's MPSSE engine. It takes the byte stream the
// host writes (commands may be split across writes, as on the real engine),
// drives the pins, clocks bytes through the SPI slave while chip select (bit 3
// of the low pin byte) is low, and queues what it clocks in for the host.
// An unknown command byte x is answered with 0xFA x.

#include "linkbridge/sim/spi_slave.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sim {

class MpsseEngine {
public:
    explicit MpsseEngine(SpiSlave &slave) : slave_(slave) {}

    // Bit mode 2 turns the engine on; mode 0 resets the channel.
    void setBitMode(uint8_t mode);
    bool enabled() const { return enabled_; }
    void write(const uint8_t *data, uint32_t count);

    // Bytes waiting for the host.
    std::deque<uint8_t> &output() { return output_; }
    // Where the last "send immediate" (0x87) of the latest write came: the
    // size output() had then; empty when that write had none.
    std::optional<std::size_t> sendImmediateAt() const { return sendImmediateAt_; }

    uint8_t lowPins() const { return lowValue_; }
    uint16_t clockDivisor() const { return divisor_; }

private:
    // Runs the command at the head of `input_`; false when it is incomplete.
    bool runOne();
    void setLowPins(uint8_t value, uint8_t direction);
    bool selected() const;
    uint8_t clockByte(uint8_t mosi, bool lsbFirst);

    SpiSlave &slave_;
    bool enabled_ = false;
    std::vector<uint8_t> input_;
    std::size_t head_ = 0;
    std::deque<uint8_t> output_;
    uint8_t lowValue_ = 0xFF, lowDirection_ = 0x00;
    uint8_t highValue_ = 0xFF, highDirection_ = 0x00;
    uint16_t divisor_ = 0;
    bool loopBack_ = false;
    std::optional<std::size_t> sendImmediateAt_;
};

} // namespace sim
