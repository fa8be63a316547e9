#pragma once
// What hangs on the simulated bridge's SPI lines: it sees chip select and
// exchanges one byte for every byte clocked while selected.

#include <cstdint>

namespace sim {

class SpiSlave {
public:
    virtual ~SpiSlave() = default;
    virtual void select() = 0;
    // The byte sent back while `mosi` is clocked out.
    virtual uint8_t exchange(uint8_t mosi) = 0;
    virtual void deselect() = 0;
};

} // namespace sim
