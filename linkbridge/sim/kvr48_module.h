#pragma once
// The simulated KVR48 module behind the bridge's SPI lines: the serial EEPROM
// at device address 0 and the HXM5847 at a chosen address 0..3. The first byte
// of a transaction is the command byte (device address x 16 + operation).
//
// - status read (5): 0x70 when the address is the chip's, 0x00 otherwise,
//   OR-ed with the EEPROM's write-enabled and busy bits;
// - write enable and disable (6, 4) set and clear the EEPROM latch whatever
//   the address;
// - write (2) and read (3) at address 0 are EEPROM instructions with a
//   two-byte address, at the chip's address register accesses with a
//   one-byte register address; other addresses do not answer.
// - a chip at address 0 shares it with the EEPROM: a write or read there
//   reaches the EEPROM while the EEPROM's write-enable latch is set (every
//   EEPROM procedure sets it before its first access and clears it at the
//   end), and the chip otherwise; the status read answers for both.

#include "linkbridge/sim/hxm5847_chip.h"
#include "linkbridge/sim/serial_eeprom.h"
#include "linkbridge/sim/spi_slave.h"

#include <vector>

namespace sim {

class Kvr48Module : public SpiSlave {
public:
    Kvr48Module(int chipAddress, std::string eepromFile, Hxm5847Chip::Clock clock = {});

    void select() override;
    uint8_t exchange(uint8_t mosi) override;
    void deselect() override;

    int chipAddress() const { return chipAddress_; }
    Hxm5847Chip &chip() { return chip_; }
    SerialEeprom &eeprom() { return eeprom_; }

private:
    int chipAddress_;
    Hxm5847Chip chip_;
    SerialEeprom eeprom_;

    // The transaction in progress.
    bool selected_ = false;
    int index_ = 0;         // bytes exchanged since select
    uint8_t command_ = 0;
    bool toEeprom_ = false, toChip_ = false; // where the transaction's write or read goes
    uint16_t address_ = 0;
    std::vector<uint8_t> data_;     // bytes to write at deselect
    std::array<uint8_t, 64> readBack_{}; // chip bytes for a register read
};

} // namespace sim
