#include "linkbridge/sim/serial_eeprom.h"

#include "linkbridge/sim/eeprom_file.h"

#include <algorithm>
#include <chrono>

namespace sim {

namespace {
int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SerialEeprom::SerialEeprom(std::string file, Clock clock)
    : file_(std::move(file)), clock_(clock ? std::move(clock) : Clock(steadyNanoseconds))
{
    bytes_.fill(0xFF);
    load();
    bytes_[CpuVersionAddress] = CpuVersion;
}

void SerialEeprom::reloadFromFile()
{
    if (file_.empty() || !fileUsable_)
        return;
    load();
    bytes_[CpuVersionAddress] = CpuVersion;
}

void SerialEeprom::load()
{
    if (file_.empty())
        return;
    // Only a regular file is read: opening a FIFO or a device could block for
    // good. Anything there that cannot be read whole is left as it is rather
    // than replaced by an erased image at the first write.
    std::array<uint8_t, Size> data;
    data.fill(0xFF);
    switch (eeprom_file::read(file_, data.data(), Size)) {
    case eeprom_file::Load::Missing:
        return; // no file yet: an erased EEPROM
    case eeprom_file::Load::Unusable:
        fileUsable_ = false;
        return;
    case eeprom_file::Load::Read:
        bytes_ = data;
        return;
    }
}

void SerialEeprom::save()
{
    if (file_.empty())
        return;
    if (!fileUsable_) {
        lastSaveOk_ = false;
        return;
    }
    // Written whole or not at all: a full disk or a crash mid-save keeps the
    // previous file.
    lastSaveOk_ = eeprom_file::replace(file_, bytes_.data(), Size);
}

uint8_t SerialEeprom::statusBits() const
{
    return static_cast<uint8_t>((writeEnabled_ ? WriteEnabled : 0) | (busy() ? WriteInProgress : 0));
}

uint8_t SerialEeprom::readStatus()
{
    const uint8_t status = statusBits();
    if (busyReads_ > 0 && (status & WriteInProgress))
        --busyReads_;
    return status;
}

void SerialEeprom::setWriteEnable(bool enabled)
{
    if (!busy())
        writeEnabled_ = enabled;
}

void SerialEeprom::write(uint16_t address, const uint8_t *data, int count)
{
    if (busy() || !writeEnabled_ || count <= 0)
        return;
    const int start = address % Size;
    const int page = start - start % PageSize;
    for (int i = 0; i < count; ++i)
        bytes_[page + (start - page + i) % PageSize] = data[i];
    writeEnabled_ = false;
    busyReads_ = BusyStatusReads;
    cycleEnd_ = clock_() + WriteCycleNanoseconds;
    save();
}

uint8_t SerialEeprom::read(uint16_t address) const
{
    return busy() ? 0xFF : bytes_[address % Size];
}

void SerialEeprom::setContents(const std::vector<uint8_t> &bytes)
{
    bytes_.fill(0xFF);
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), Size), bytes_.begin());
    save();
}

} // namespace sim
