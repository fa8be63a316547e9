// The serial-EEPROM procedures: waiting for the EEPROM, the pattern write,
// reads, and the program page write. They use the module's EEPROM at device
// address 0 with its byte-wide SPI instructions (0x02 write, 0x03 read).

#include "linkbridge/linkbridge.h"

#include "linkbridge/device_operations.h"
#include "linkbridge/frames.h"

namespace linkbridge::ops {

namespace {

constexpr int StatusReadLimit = 100;
constexpr uint8_t WriteInProgress = 0x01;
constexpr uint8_t WriteEnabled = 0x02;
constexpr int MaxReadLength = 61; // 3 instruction bytes + data fill the 64-byte receive image
constexpr int PageSize = 32;

// One EEPROM write instruction: 0x02, the two address bytes, the data.
// Nothing waits for it: the status read after it completes it.
void submitEepromWrite(LinkContext &c, uint8_t high, uint8_t low, const unsigned char *data, int count)
{
    frame::begin(c);
    frame::csLow(c);
    frame::writeBurst(c, count + 3);
    frame::add(c, 0x02);
    frame::add(c, high);
    frame::add(c, low);
    for (int i = 0; i < count; ++i)
        frame::add(c, data[i]);
    frame::csHigh(c);
    frame::submit(c);
}

// Reads the status until the EEPROM is not busy, at most StatusReadLimit
// times; the first read goes only when the frames submitted before it went
// out whole (`afterSubmitted`). 0 when ready, 1 when busy or not read.
int waitReady(LinkContext &c, bool afterSubmitted)
{
    int status = WriteInProgress;
    for (int reads = 0; reads < StatusReadLimit; ++reads) {
        int unsent = 0;
        status = reads == 0 && afterSubmitted ? spiStatusReadAfterSubmitted(c, &unsent) : spiStatusRead(c, &unsent);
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
bool stepFails(LinkContext &c, SubmitFrames submitFrames)
{
    submitFrames();
    return waitReady(c, true) != 0;
}

} // namespace

int waitRDY(LinkContext &c)
{
    return waitReady(c, false);
}

int waitWEL(LinkContext &c)
{
    for (int reads = 1;; ++reads) {
        int unsent = 0;
        const int status = spiStatusRead(c, &unsent);
        if (reads > StatusReadLimit - 1 || unsent != 0)
            return 1;
        if ((status & (WriteEnabled | WriteInProgress)) == WriteEnabled)
            return 0;
    }
}

int setRom(LinkContext &c, int pattern, const unsigned char *image, int *unsent)
{
    if (!image)
        return -5;
    const int address = (pattern & 0x1F) * 64;
    const uint8_t high = static_cast<uint8_t>(address >> 8);
    const uint8_t low = static_cast<uint8_t>(address & 0xFF);

    int &deviceAddress = c.store().deviceAddress;
    const int savedAddress = deviceAddress;
    // A frame that did not go out whole fails its step, and its unsent count
    // is the one reported (a later clean-up frame may well go out).
    c.store().submittedUnsent = 0;
    submitSetWEN(c, 0);
    deviceAddress = 0;

    int result = 0;
    if (waitRDY(c) != 0)
        result = -5;
    else if (stepFails(c, [&] { submitSetWEN(c, 0); submitSetWEN(c, 0); }))
        result = -4;
    else if (stepFails(c, [&] { submitEepromWrite(c, high, low, image, 32); }))
        result = -1;
    else if (stepFails(c, [&] { submitSetWEN(c, 0); }))
        result = -2;
    else if (stepFails(c, [&] { submitEepromWrite(c, high, static_cast<uint8_t>(low | 0x20), image + 32, 2); }))
        result = -3;
    const int firstUnsent = c.store().submittedUnsent;

    deviceAddress = savedAddress;
    submitNoCsClk(c);
    const int last = setWEN(c, 1);
    if (unsent)
        *unsent = firstUnsent != 0 ? firstUnsent : last;
    return result;
}

int readFromRom(LinkContext &c, unsigned short address, unsigned char length, unsigned char *out)
{
    if (!out || length < 1 || length > MaxReadLength)
        return -1;
    submitSetWEN(c, 0);
    if (waitRDY(c) != 0)
        return -1;

    const int clocked = length + 3;
    frame::beginAnswer(c);
    frame::csLow(c);
    frame::writeReadBurst(c, clocked);
    frame::add(c, 0x03);
    frame::add(c, static_cast<uint8_t>(address >> 8));
    frame::add(c, static_cast<uint8_t>(address & 0xFF));
    for (int i = 0; i < length; ++i)
        frame::add(c, 0x00);
    frame::csHigh(c);
    frame::sendImmediate(c);
    // A frame that did not go out, or an answer that never came, leaves `out`
    // as it was and is reported, so that stale bytes are not taken for data.
    bool complete = frame::send(c) == 0;
    if (complete)
        complete = c.readAnswer(static_cast<uint16_t>(clocked * 8)) == 0;
    if (complete)
        for (int i = 0; i < length; ++i)
            out[i] = c.store().image[3 + i];

    submitNoCsClk(c);
    setWEN(c, 1);
    return complete ? 0 : -1;
}

unsigned char writePRG(LinkContext &c, const unsigned char *data, int length, int header, unsigned char low)
{
    if (!data || length < 1 || length > PageSize)
        return 255;
    submitSetWEN(c, 0);
    if (waitWEL(c) != 0)
        return 255;
    // header 0: the program area page by page; otherwise the block at 0x0900.
    const uint8_t high = header == 0 ? 0x08 : 0x09;
    const uint8_t at = header == 0 ? low : 0x00;
    const auto next = static_cast<unsigned char>(header == 0 ? low + PageSize : low);
    if (stepFails(c, [&] { submitEepromWrite(c, high, at, data, length); }))
        return 254;
    return next;
}

int writeToRom(LinkContext &c, unsigned short address, const unsigned char *data, int length)
{
    const int last = address + length - 1;
    if (!data || length < 1 || length > PageSize || last >= LINKBRIDGE_EEPROM_SIZE ||
        address / PageSize != last / PageSize)
        return -1;
    static_assert(LINKBRIDGE_EEPROM_PAGE_SIZE == PageSize);
    // The EEPROM's own instructions at device address 0, as the pattern write
    // sends them; the chip's address comes back afterwards.
    int &deviceAddress = c.store().deviceAddress;
    const int savedAddress = deviceAddress;
    deviceAddress = 0;
    int result = 0;
    submitSetWEN(c, 0);
    if (waitWEL(c) != 0)
        result = -2;
    else if (stepFails(c, [&] {
                 submitEepromWrite(c, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), data,
                                   length);
             }))
        result = -3;
    // The latch is cleared on every way out, as after the other writes.
    submitNoCsClk(c);
    setWEN(c, 1);
    deviceAddress = savedAddress;
    return result;
}

} // namespace linkbridge::ops
