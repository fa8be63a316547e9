// The serial-EEPROM procedures: waiting for the EEPROM, the pattern write,
// reads, and the program page write. They use the module's EEPROM at device
// address 0 with its byte-wide SPI instructions (0x02 write, 0x03 read).

#include "linkbridge/linkbridge.h"

#include "linkbridge/dsspi.h"
#include "linkbridge/frames.h"
#include "linkbridge/library_state.h"

namespace {

constexpr int StatusReadLimit = 100;
constexpr uint8_t WriteInProgress = 0x01;
constexpr uint8_t WriteEnabled = 0x02;
constexpr int MaxReadLength = 61; // 3 instruction bytes + data fill the 64-byte receive image
constexpr int PageSize = 32;

// One EEPROM write instruction: 0x02, the two address bytes, the data.
// Submitted without waiting: the status read that follows it completes it.
int eepromWrite(uint8_t high, uint8_t low, const unsigned char *data, int count)
{
    using namespace linkbridge;
    frame::begin();
    frame::csLow();
    frame::writeBurst(count + 3);
    frame::add(0x02);
    frame::add(high);
    frame::add(low);
    for (int i = 0; i < count; ++i)
        frame::add(data[i]);
    frame::csHigh();
    frame::submit();
    return Dsspi::OutIndex;
}

// Step 4 of the pattern write sends the enable twice, both always, in order.
template <typename Check>
bool twoWriteEnables(Check &failed)
{
    const bool first = failed(linkbridge::SubmitSetWEN(0));
    const bool second = failed(linkbridge::SubmitSetWEN(0));
    return !first && !second;
}

} // namespace

extern "C" {

int WaitRDY(void)
{
    int status = WriteInProgress;
    for (int reads = 0; reads < StatusReadLimit; ++reads) {
        int unsent = 0;
        status = SpiStatusRead(&unsent);
        // A lost link cannot report ready: stop instead of waiting out every read.
        if (unsent != 0)
            return 1;
        if ((status & WriteInProgress) == 0)
            return 0;
    }
    return status & WriteInProgress;
}

int WaitWEL(void)
{
    for (int reads = 1;; ++reads) {
        int unsent = 0;
        const int status = SpiStatusRead(&unsent);
        if (reads > StatusReadLimit - 1 || unsent != 0)
            return 1;
        if ((status & (WriteEnabled | WriteInProgress)) == WriteEnabled)
            return 0;
    }
}

int SetRom(int pattern, const unsigned char *image, int *unsent)
{
    using linkbridge::DeviceAddress;
    if (!image)
        return -5;
    const int address = (pattern & 0x1F) * 64;
    const uint8_t high = static_cast<uint8_t>(address >> 8);
    const uint8_t low = static_cast<uint8_t>(address & 0xFF);

    const int savedAddress = DeviceAddress;
    // A frame that did not go out whole fails its step, and its unsent count
    // is the one reported (a later clean-up frame may well go out). Frames
    // submitted without waiting are found failed by the status read after
    // them, which then fails its wait: the same step's code.
    Dsspi::SubmittedUnsent = 0;
    int firstUnsent = linkbridge::SubmitSetWEN(0);
    auto failed = [&firstUnsent](int sent) {
        if (sent != 0 && firstUnsent == 0)
            firstUnsent = sent;
        return sent != 0;
    };
    DeviceAddress = 0;

    int result = 0;
    if (WaitRDY() != 0) {
        result = -5;
    } else if (!twoWriteEnables(failed) || WaitRDY() != 0) {
        result = -4;
    } else if (failed(eepromWrite(high, low, image, 32)) || WaitRDY() != 0) {
        result = -1;
    } else if (failed(linkbridge::SubmitSetWEN(0)) || WaitRDY() != 0) {
        result = -2;
    } else if (failed(eepromWrite(high, static_cast<uint8_t>(low | 0x20), image + 32, 2)) || WaitRDY() != 0) {
        result = -3;
    }

    if (firstUnsent == 0)
        firstUnsent = Dsspi::SubmittedUnsent;
    DeviceAddress = savedAddress;
    NoCsClk();
    const int last = SetWEN(1);
    if (unsent)
        *unsent = firstUnsent != 0 ? firstUnsent : last;
    return result;
}

int ReadFromRom(unsigned short address, unsigned char length, unsigned char *out)
{
    if (!out || length < 1 || length > MaxReadLength)
        return -1;
    linkbridge::SubmitSetWEN(0);
    if (WaitRDY() != 0)
        return -1;

    using namespace linkbridge;
    const int clocked = length + 3;
    frame::beginAnswer();
    frame::csLow();
    frame::writeReadBurst(clocked);
    frame::add(0x03);
    frame::add(static_cast<uint8_t>(address >> 8));
    frame::add(static_cast<uint8_t>(address & 0xFF));
    for (int i = 0; i < length; ++i)
        frame::add(0x00);
    frame::csHigh();
    frame::sendImmediate();
    // A frame that did not go out, or an answer that never came, leaves `out`
    // as it was and is reported, so that stale bytes are not taken for data.
    bool complete = frame::send() == 0;
    if (complete)
        complete = Dsspi::Read_Data2(static_cast<uint16_t>(clocked * 8)) == 0;
    if (complete)
        for (int i = 0; i < length; ++i)
            out[i] = Dsspi::In_Buff[3 + i];

    NoCsClk();
    SetWEN(1);
    return complete ? 0 : -1;
}

unsigned char WritePRG(const unsigned char *data, int length, int header, unsigned char low)
{
    if (!data || length < 1 || length > PageSize)
        return 255;
    linkbridge::SubmitSetWEN(0);
    if (WaitWEL() != 0)
        return 255;
    unsigned char next;
    int sent;
    if (header == 0) {
        sent = eepromWrite(0x08, low, data, length);
        next = static_cast<unsigned char>(low + PageSize);
    } else {
        sent = eepromWrite(0x09, 0x00, data, length);
        next = low;
    }
    if (sent != 0 || WaitRDY() != 0)
        return 254;
    return next;
}

int WriteToRom(unsigned short address, const unsigned char *data, int length)
{
    const int last = address + length - 1;
    if (!data || length < 1 || length > PageSize || last >= LINKBRIDGE_EEPROM_SIZE ||
        address / PageSize != last / PageSize)
        return -1;
    static_assert(LINKBRIDGE_EEPROM_PAGE_SIZE == PageSize);
    // The EEPROM's own instructions at device address 0, as the pattern write
    // sends them; the chip's address comes back afterwards.
    const int savedAddress = linkbridge::DeviceAddress;
    linkbridge::DeviceAddress = 0;
    int result = 0;
    linkbridge::SubmitSetWEN(0);
    if (WaitWEL() != 0)
        result = -2;
    else if (eepromWrite(static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF),
                         data, length) != 0 ||
             WaitRDY() != 0)
        result = -3;
    // The latch is cleared on every way out, as after the other writes.
    NoCsClk();
    SetWEN(1);
    linkbridge::DeviceAddress = savedAddress;
    return result;
}

} // extern "C"
