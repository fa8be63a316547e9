/*
 * Runs one SPI transaction at a time: select clears the transaction state, exchange decodes the
 * command byte at index 0 and then collects addresses and data or answers reads byte by byte, and
 * deselect applies writes and latch changes once the transaction ends. Chip register reads take
 * one snapshot when the register address arrives, EEPROM reads fetch each byte as it is clocked,
 * and written bytes wait in data_ until deselect.
 */
#include "linkbridge/sim/kvr48_module.h"

namespace sim {

namespace {
constexpr uint8_t OpWrite = 2, OpRead = 3, OpWriteDisable = 4, OpStatus = 5, OpWriteEnable = 6;
}

Kvr48Module::Kvr48Module(int chipAddress, std::string eepromFile, Hxm5847Chip::Clock clock)
    : chipAddress_(chipAddress), chip_(clock), eeprom_(std::move(eepromFile), clock)
{
    data_.reserve(64);
}

void Kvr48Module::select()
{
    selected_ = true;
    index_ = 0;
    command_ = 0;
    toEeprom_ = toChip_ = false;
    address_ = 0;
    data_.clear();
}

uint8_t Kvr48Module::exchange(uint8_t mosi)
{
    if (!selected_)
        return 0xFF;
    const int i = index_++;
    if (i == 0) {
        command_ = mosi;
        const int device = command_ >> 4;
        // With the chip also at address 0 and the EEPROM latch clear, device 0 goes to the chip
        // instead.
        toEeprom_ = device == 0 && (chipAddress_ != 0 || (eeprom_.statusBits() & SerialEeprom::WriteEnabled));
        // A command for any other address sets neither flag, so its reads answer 0 and its writes
        // go nowhere.
        toChip_ = device == chipAddress_ && !toEeprom_;
        return 0x00;
    }
    const int operation = command_ & 0x0F;
    const bool isEeprom = toEeprom_;
    const bool isChip = toChip_;

    switch (operation) {
    case OpStatus: {
        const uint8_t eepromBits = eeprom_.readStatus();
        const bool chipThere = (command_ >> 4) == chipAddress_;
        return static_cast<uint8_t>((chipThere ? chip_.statusByte() : 0x00) | eepromBits);
    }
    case OpRead:
        if (isEeprom) {
            if (i <= 2) {
                // Bytes 1 and 2 shift in high byte first, so 0x01 then 0x20 gives address 0x0120.
                address_ = static_cast<uint16_t>((address_ << 8) | mosi);
                return 0x00;
            }
            // Byte 3 reads address_, byte 4 the next address, and so on; the 16-bit sum wraps past
            // 0xFFFF.
            return eeprom_.read(static_cast<uint16_t>(address_ + (i - 3)));
        }
        if (isChip) {
            if (i == 1) {
                // One snapshot for the whole burst, so a multi-byte value is consistent.
                address_ = mosi;
                chip_.readBytes(mosi, readBack_.data(), static_cast<int>(readBack_.size()));
                return 0x00;
            }
            const int offset = i - 2;
            return offset < static_cast<int>(readBack_.size()) ? readBack_[offset] : 0x00;
        }
        return 0x00;
    case OpWrite:
        if (isEeprom && i <= 2)
            address_ = static_cast<uint16_t>((address_ << 8) | mosi);
        else if (isChip && i == 1)
            address_ = mosi;
        else if (data_.size() < 4096)
            data_.push_back(mosi);
        return 0x00;
    default:
        return 0x00;
    }
}

void Kvr48Module::deselect()
{
    if (!selected_)
        return;
    selected_ = false;
    // A select with no byte exchanged carries no command, so nothing happens.
    if (index_ == 0)
        return;
    switch (command_ & 0x0F) {
    case OpWriteEnable:
        eeprom_.setWriteEnable(true);
        break;
    case OpWriteDisable:
        eeprom_.setWriteEnable(false);
        break;
    case OpWrite:
        if (toEeprom_ && index_ >= 3)
            eeprom_.write(address_, data_.data(), static_cast<int>(data_.size()));
        else if (toChip_ && index_ >= 2 && !data_.empty())
            chip_.writeBytes(static_cast<uint8_t>(address_), data_.data(), static_cast<int>(data_.size()));
        break;
    default:
        break;
    }
}

} // namespace sim
