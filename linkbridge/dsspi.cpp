/*
 * Drives a Microwire serial EEPROM through the bridge's MPSSE engine, plus thin wrappers that hand
 * each call to the process's one link context. The namespace's globals are the state that
 * processContext passes to that context, so the link and these functions share them. Every command
 * sequence starts with OutIndex = 0, is built with AddToBuffer_X (select, clock bits out or in,
 * release), ends in 0x87 when an answer is wanted so the engine sends it at once, and goes out
 * whole through sendWholeBuffer. The answer lands in In_Buff.
 */
#include "linkbridge/dsspi.h"

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/last_error.h"
#include "linkbridge/library_state.h"
#include "linkbridge/link_clock.h"
#include "linkbridge/link_context.h"
#include "linkbridge/wire_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Dsspi {

using namespace D2xxunit;
namespace status = linkbridge::usb_status;
namespace last_error = linkbridge::last_error;
using last_error::Failure;

bool PortAIsOpen = false;
int32_t OutIndex = 0;
uint8_t In_Buff[64];
uint8_t Out_Buff[64];
uint8_t Saved_Port_Value = 0;
uint16_t speed = 0;
int WaitLimitMs = 1000;
bool LinkMayHoldStaleBytes = false;
int32_t SubmittedUnsent = 0;

namespace {

linkbridge::LinkContext &link()
{
    return linkbridge::processContext();
}

int64_t deadline()
{
    namespace linkclock = linkbridge::link_clock;
    // With WaitLimitMs at 1000, the deadline is one second after now on the link clock.
    return linkclock::now() + int64_t{WaitLimitMs} * linkclock::Millisecond;
}

void sendWholeBuffer()
{
    SendBytes_X(OutIndex);
}

// Microwire building blocks.
void select()
{
    // Bit 3 of the low port byte is chip select; 0x80 writes the whole byte, so the other bits
    // keep their saved values, with 0x0B as the direction mask.
    Saved_Port_Value |= 0x08;
    AddToBuffer_X(0x80);
    AddToBuffer_X(Saved_Port_Value);
    AddToBuffer_X(0x0B);
}

void release()
{
    Saved_Port_Value &= static_cast<uint8_t>(~0x08);
    AddToBuffer_X(0x80);
    AddToBuffer_X(Saved_Port_Value);
    AddToBuffer_X(0x0B);
}

// Clocks out `bits` bits of Out_Buff, whole bytes with 0x11 and the remaining
// 1..8 bits with 0x13.
void clockOutBits(int bits)
{
    // The last command always carries 1..8 bits. For 11 bits, whole = 1 and rest = 3: 0x11 0x00
    // 0x00 Out_Buff[0], then 0x13 0x02 Out_Buff[1]. For 16 bits it is one byte plus an 8-bit tail.
    // The length high byte is always 0, so up to 256 whole bytes.
    const int whole = (bits - 1) / 8;
    const int rest = bits - whole * 8;
    if (whole > 0) {
        AddToBuffer_X(0x11);
        AddToBuffer_X(static_cast<uint8_t>(whole - 1));
        AddToBuffer_X(0x00);
        for (int i = 0; i < whole; ++i)
            AddToBuffer_X(Out_Buff[i]);
    }
    AddToBuffer_X(0x13);
    AddToBuffer_X(static_cast<uint8_t>(rest - 1));
    AddToBuffer_X(Out_Buff[whole]);
}

void clockInBits(int bits)
{
    const int whole = (bits - 1) / 8;
    const int rest = bits - whole * 8;
    if (whole > 0) {
        AddToBuffer_X(0x25);
        AddToBuffer_X(static_cast<uint8_t>(whole - 1));
        AddToBuffer_X(0x00);
    }
    AddToBuffer_X(0x27);
    AddToBuffer_X(static_cast<uint8_t>(rest - 1));
}

void shortCommand(uint8_t first)
{
    select();
    Out_Buff[0] = first;
    // Only the top 3 bits of this byte go out, all ones.
    Out_Buff[1] = 0xFF;
    clockOutBits(11);
    release();
}

void addressedCommand(uint8_t opcode, uint8_t address)
{
    // The 11 bits are the opcode's top bits, then address bits 6..0; bit 7 is not sent. For
    // address 0x2A this gives 0xC5 then 0x40.
    Out_Buff[0] = static_cast<uint8_t>(opcode | ((address >> 3) & 0x0F));
    Out_Buff[1] = static_cast<uint8_t>((address & 0x07) << 5);
    clockOutBits(11);
}

} // namespace

bool IsSyncAnswer(const uint8_t *bytes, uint32_t count)
{
    // True for the pair 0xFA 0xAB anywhere in the answer, which is how an MPSSE engine answers the
    // invalid command 0xAB. Fewer than two bytes give false.
    for (uint32_t i = 0; i + 1 < count; ++i)
        if (bytes[i] == 0xFA && bytes[i + 1] == 0xAB)
            return true;
    return false;
}

bool Synchronise_MPSSE()
{
    return link().synchronise();
}

bool Init_Controller(const std::string &description)
{
    return link().openByDescription(description);
}

bool Init_Controller_At(uint32_t index)
{
    return link().openAt(index);
}

void ClosePort()
{
    link().close();
}

void Drop_Waiting_Bytes()
{
    link().dropWaitingBytes();
}

void AddToBuffer_X(uint8_t value)
{
    link().add(value);
}

void SubmitBytes_X(int32_t count)
{
    link().submit(count);
}

int Complete_Submitted()
{
    return link().completeSubmitted();
}

void SendBytes_X(int32_t count)
{
    link().send(count);
}

bool SendBytesAfterSubmitted_X(int32_t count)
{
    bool withdrawn = false;
    link().sendAfterSubmitted(count, withdrawn);
    // False when the link withdrew the write rather than sending it.
    return !withdrawn;
}

int Read_Data2(uint16_t bits)
{
    return link().readAnswer(bits);
}

std::string List_Devs2(int n)
{
    PortAIsOpen = false;
    if (n < 1 || GetFTDeviceCount() != status::Ok)
        return {};
    // n is 1-based; a position past the listed devices gives "".
    if (static_cast<uint32_t>(n - 1) >= FT_Device_Count)
        return {};
    if (GetFTDeviceDescription(static_cast<uint32_t>(n - 1)) != status::Ok)
        return {};
    return FT_Device_String;
}

void List_Devs(std::string (&list)[21])
{
    PortAIsOpen = false;
    if (GetFTDeviceCount() != status::Ok)
        return;
    // Fills list[1..20] in order, leaving list[0] as it was. A device whose description fails
    // leaves no gap.
    int next = 1;
    for (uint32_t i = 0; i < FT_Device_Count && next <= 20; ++i)
        if (GetFTDeviceDescription(i) == status::Ok)
            list[next++] = FT_Device_String;
}

std::string HexWrdToStr(uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

std::string HexByteToStr(uint32_t value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

uint16_t Read_Location(uint8_t address)
{
    Drop_Waiting_Bytes();
    OutIndex = 0;
    select();
    addressedCommand(0xC0, address);
    clockInBits(16);
    release();
    AddToBuffer_X(0x87);
    sendWholeBuffer();
    Read_Data2(16);
    // The first byte read is the low byte.
    return static_cast<uint16_t>(In_Buff[0] + In_Buff[1] * 256);
}

bool Write_Location(uint8_t address, uint16_t value)
{
    OutIndex = 0;
    shortCommand(0x9F); // write enable
    select();
    addressedCommand(0xA0, address);
    Out_Buff[0] = static_cast<uint8_t>(value & 0xFF);
    Out_Buff[1] = static_cast<uint8_t>(value >> 8);
    clockOutBits(16);
    release();
    // Raised again so the chip shows its programming status on data-in while the loop polls.
    select();
    sendWholeBuffer();
    // The EEPROM holds data-in low while it programs; poll the pins until it
    // lets go, but never longer than the wait limit.
    const int64_t end = deadline();
    namespace linkclock = linkbridge::link_clock;
    bool ready = false;
    while (!ready) {
        Drop_Waiting_Bytes();
        OutIndex = 0;
        // 0x81 reads the low port byte, and bit 2 is data-in.
        AddToBuffer_X(0x81);
        AddToBuffer_X(0x87);
        sendWholeBuffer();
        // The loop stops early when the send left bytes in the buffer or the read reports nonzero.
        if (OutIndex != 0 || Read_Data2(8) != 0)
            break;
        ready = (In_Buff[0] & 0x04) != 0;
        if (!ready && linkclock::now() >= end)
            break;
    }
    OutIndex = 0;
    release();
    shortCommand(0x87); // write disable
    sendWholeBuffer();
    return true;
}

bool Erase_93C56(const std::string &description)
{
    if (!Init_Controller(description))
        return false;
    OutIndex = 0;
    shortCommand(0x9F);
    shortCommand(0x97);
    shortCommand(0x87);
    sendWholeBuffer();
    ClosePort();
    return true;
}

} // namespace Dsspi

namespace linkbridge {

LinkContext &processContext()
{
    // Built on the first call only (a function-local static), so every wrapper above works on the
    // same context. The callback clears the last error on null, and with onlyIfFirst it keeps an
    // earlier error.
    static LinkContext context(
        LinkStore{D2xxunit::FT_Out_Buffer, D2xxunit::OutBufferSize, Dsspi::OutIndex, D2xxunit::FT_In_Buffer,
                  D2xxunit::InBufferSize, Dsspi::In_Buff, D2xxunit::FT_IO_Status, D2xxunit::FT_Q_Bytes,
                  Dsspi::PortAIsOpen, Dsspi::speed, Dsspi::LinkMayHoldStaleBytes, Dsspi::SubmittedUnsent,
                  Dsspi::WaitLimitMs, DeviceAddress, OpenFlag, DeviceList, RegisterCopy},
        [] () -> UsbDriver & { return D2xxunit::Driver(); }, std::string(),
        [](const last_error::Failure *f, bool onlyIfFirst) {
            if (!f)
                last_error::clear();
            else if (onlyIfFirst)
                last_error::setIfEmpty(*f);
            else
                last_error::set(*f);
        });
    // The comma expression registers the fault handler exactly once, as part of the static's
    // one-time initialisation.
    static const bool hooked = (context.onFault([](const std::string &why) { last_error::showLinkFault(why); }), true);
    (void)hooked;
    return context;
}

} // namespace linkbridge
