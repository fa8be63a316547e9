/*
 * Interprets the MPSSE command stream written to the channel: write appends to input_, and runOne
 * executes complete commands from head_ until one is incomplete, which waits for the next write.
 * Low pin writes track chip select and call the slave's select and deselect on its edges;
 * data-shift commands clock whole bytes through the slave and queue what they read in output_.
 * setBitMode enables the engine only for mode 2 and, when disabling it, resets the pins and
 * releases a selected slave.
 */
#include "linkbridge/sim/mpsse_engine.h"

namespace sim {

namespace {
constexpr uint8_t ChipSelect = 0x08;

// Swaps nibbles, then bit pairs, then neighbouring bits, reversing the order: 0x01 becomes 0x80.
uint8_t reversed(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
} // namespace

void MpsseEngine::setBitMode(uint8_t mode)
{
    // Taken before enabled_ changes, so a select made in MPSSE mode is released on leaving it.
    const bool wasSelected = enabled_ && selected();
    enabled_ = mode == 2;
    input_.clear();
    head_ = 0;
    if (!enabled_) {
        output_.clear();
        lowValue_ = 0xFF;
        lowDirection_ = 0x00;
        loopBack_ = false;
        if (wasSelected)
            slave_.deselect();
    }
}

bool MpsseEngine::selected() const
{
    // Undriven, chip select is pulled up: released.
    return (lowDirection_ & ChipSelect) && !(lowValue_ & ChipSelect);
}

void MpsseEngine::setLowPins(uint8_t value, uint8_t direction)
{
    const bool before = selected();
    lowValue_ = value;
    lowDirection_ = direction;
    const bool after = selected();
    // The slave sees only edges, so rewriting the same level does not restart a transaction.
    if (!before && after)
        slave_.select();
    else if (before && !after)
        slave_.deselect();
}

uint8_t MpsseEngine::clockByte(uint8_t mosi, bool lsbFirst)
{
    if (loopBack_)
        return mosi;
    if (!selected())
        return 0xFF; // nothing drives data in
    // The slave always sees most significant bit first; LSB-first commands are reversed in and
    // out.
    const uint8_t wire = lsbFirst ? reversed(mosi) : mosi;
    const uint8_t miso = slave_.exchange(wire);
    return lsbFirst ? reversed(miso) : miso;
}

void MpsseEngine::write(const uint8_t *data, uint32_t count)
{
    // Each write clears the send-immediate mark; a 0x87 in this write sets it again.
    sendImmediateAt_.reset();
    if (!enabled_)
        return; // a channel outside MPSSE mode sends the bytes out of its serial line
    input_.insert(input_.end(), data, data + count);
    while (head_ < input_.size() && runOne()) {
    }
    // Drops the executed bytes and keeps an incomplete tail for the next write.
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
}

bool MpsseEngine::runOne()
{
    const std::size_t available = input_.size() - head_;
    const uint8_t *p = input_.data() + head_;
    const uint8_t command = p[0];

    auto consume = [this](std::size_t n) {
        head_ += n;
        return true;
    };

    // Data shifting: 0x10..0x3F (bit 4 writes, bit 5 reads, bit 1 bit mode,
    // bit 3 least significant bit first).
    if (command >= 0x10 && command <= 0x3F && (command & 0x30)) {
        const bool writes = command & 0x10;
        const bool reads = command & 0x20;
        const bool bitMode = command & 0x02;
        const bool lsbFirst = command & 0x08;
        if (bitMode) {
            // Command, bit count and, when writing, one data byte; a read yields one byte.
            const std::size_t need = 2 + (writes ? 1 : 0);
            if (available < need)
                return false;
            // A part byte never completes an SPI byte for the slaves here.
            if (reads)
                output_.push_back(loopBack_ && writes ? p[2] : 0xFF);
            return consume(need);
        }
        if (available < 3)
            return false;
        // The little-endian length counts bytes minus one: 0x00 0x00 is one byte, 0xFF 0xFF is
        // 65536.
        const std::size_t length = static_cast<std::size_t>(p[1] | p[2] << 8) + 1;
        const std::size_t need = 3 + (writes ? length : 0);
        if (available < need)
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            const uint8_t miso = clockByte(writes ? p[3 + i] : 0x00, lsbFirst);
            if (reads)
                output_.push_back(miso);
        }
        return consume(need);
    }

    switch (command) {
    case 0x80:
        if (available < 3)
            return false;
        setLowPins(p[1], p[2]);
        return consume(3);
    case 0x82:
        if (available < 3)
            return false;
        highValue_ = p[1];
        highDirection_ = p[2];
        return consume(3);
    case 0x81:
        // Inputs read high (pulled up); outputs read what they drive.
        output_.push_back(static_cast<uint8_t>((lowValue_ & lowDirection_) | ~lowDirection_));
        return consume(1);
    case 0x83:
        output_.push_back(static_cast<uint8_t>((highValue_ & highDirection_) | ~highDirection_));
        return consume(1);
    case 0x84:
        loopBack_ = true;
        return consume(1);
    case 0x85:
        loopBack_ = false;
        return consume(1);
    case 0x86:
        if (available < 3)
            return false;
        divisor_ = static_cast<uint16_t>(p[1] | p[2] << 8);
        return consume(3);
    case 0x87:
        sendImmediateAt_ = output_.size(); // the driver's USB timing model uses it
        return consume(1);
    default:
        // An unknown command answers 0xFA then the command byte, and uses up only that byte.
        output_.push_back(0xFA);
        output_.push_back(command);
        return consume(1);
    }
}

} // namespace sim
