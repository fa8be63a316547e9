// The serial-EEPROM procedures: waiting for the EEPROM, the pattern write,
// reads, and the program page write. They use the module's EEPROM at device
// address 0 with its byte-wide SPI instructions (0x02 write, 0x03 read).

#include "linkbridge/linkbridge.h"

#include "linkbridge/dsspi.h"
#include "linkbridge/frames.h"
#include "linkbridge/library_state.h"
#include "linkbridge/submitted_frames.h"

namespace {

constexpr int StatusReadLimit = 100;
constexpr uint8_t WriteInProgress = 0x01;
constexpr uint8_t WriteEnabled = 0x02;
constexpr int MaxReadLength = 61; // 3 instruction bytes + data fill the 64-byte receive image
constexpr int PageSize = 32;

// One EEPROM write instruction: 0x02, the two address bytes, the data.
// Nothing waits for it: the status read after it completes it.
void submitEepromWrite(uint8_t high, uint8_t low, const unsigned char *data, int count)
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
}

// Reads the status until the EEPROM is not busy, at most StatusReadLimit
// times; the first read goes only when the frames submitted before it went
// out whole (`afterSubmitted`). 0 when ready, 1 when busy or not read.
int waitReady(bool afterSubmitted)
{
    int status = WriteInProgress;
    for (int reads = 0; reads < StatusReadLimit; ++reads) {
        int unsent = 0;
        status = reads == 0 && afterSubmitted ? linkbridge::spiStatusReadAfterSubmitted(&unsent)
                                              : SpiStatusRead(&unsent);
        // A lost link cannot report ready: stop instead of waiting out every read.
        if (unsent != 0)
            return 1;
        if ((status & WriteInProgress) == 0)
            return 0;
    }
    return status & WriteInProgress;
}

// One step of a write: its frames go without waiting, and the status read
// after them completes them. True when one of them did not go out whole (the
// status read is then not sent) or the EEPROM stayed busy.
template <typename SubmitFrames>
bool stepFails(SubmitFrames submitFrames)
{
    submitFrames();
    return waitReady(true) != 0;
}

} // namespace

extern "C" {

int WaitRDY(void)
{
    return waitReady(false);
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

    using linkbridge::submitSetWEN;
    const int savedAddress = DeviceAddress;
    // A frame that did not go out whole fails its step, and its unsent count
    // is the one reported (a later clean-up frame may well go out).
    Dsspi::SubmittedUnsent = 0;
    submitSetWEN(0);
    DeviceAddress = 0;

    int result = 0;
    if (WaitRDY() != 0)
        result = -5;
    else if (stepFails([] { submitSetWEN(0); submitSetWEN(0); }))
        result = -4;
    else if (stepFails([&] { submitEepromWrite(high, low, image, 32); }))
        result = -1;
    else if (stepFails([] { submitSetWEN(0); }))
        result = -2;
    else if (stepFails([&] { submitEepromWrite(high, static_cast<uint8_t>(low | 0x20), image + 32, 2); }))
        result = -3;
    const int firstUnsent = Dsspi::SubmittedUnsent;

    DeviceAddress = savedAddress;
    linkbridge::submitNoCsClk();
    const int last = SetWEN(1);
    if (unsent)
        *unsent = firstUnsent != 0 ? firstUnsent : last;
    return result;
}

int ReadFromRom(unsigned short address, unsigned char length, unsigned char *out)
{
    if (!out || length < 1 || length > MaxReadLength)
        return -1;
    linkbridge::submitSetWEN(0);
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

    linkbridge::submitNoCsClk();
    SetWEN(1);
    return complete ? 0 : -1;
}

unsigned char WritePRG(const unsigned char *data, int length, int header, unsigned char low)
{
    if (!data || length < 1 || length > PageSize)
        return 255;
    linkbridge::submitSetWEN(0);
    if (WaitWEL() != 0)
        return 255;
    // header 0: the program area page by page; otherwise the block at 0x0900.
    const uint8_t high = header == 0 ? 0x08 : 0x09;
    const uint8_t at = header == 0 ? low : 0x00;
    const auto next = static_cast<unsigned char>(header == 0 ? low + PageSize : low);
    if (stepFails([&] { submitEepromWrite(high, at, data, length); }))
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
    linkbridge::submitSetWEN(0);
    if (WaitWEL() != 0)
        result = -2;
    else if (stepFails([&] {
                 submitEepromWrite(static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), data,
                                   length);
             }))
        result = -3;
    // The latch is cleared on every way out, as after the other writes.
    linkbridge::submitNoCsClk();
    SetWEN(1);
    linkbridge::DeviceAddress = savedAddress;
    return result;
}

} // extern "C"
