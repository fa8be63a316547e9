#include "linkbridge/dsspi.h"

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/last_error.h"
#include "linkbridge/link_clock.h"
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

// The frames submitted since the last waited frame: those still on their way
// (their bytes kept for the wire trace only while it is on), and whether one
// of them did not go out whole.
struct SubmittedFrame {
    std::vector<uint8_t> bytes;
    uint32_t count;
};
struct Batch {
    std::vector<SubmittedFrame> onTheirWay;
    bool failed = false;
};
Batch &batch()
{
    static Batch current;
    return current;
}

bool submitting()
{
    return PortAIsOpen && Driver().submitsWrites();
}

namespace linkclock = linkbridge::link_clock;

int64_t deadline()
{
    return linkclock::now() + int64_t{WaitLimitMs} * linkclock::Millisecond;
}

void sendWholeBuffer()
{
    SendBytes_X(OutIndex);
}

// Takes the handle that Open_USB_Device just opened into use.
bool takeOpenHandle()
{
    if (Get_USB_Device_QueueStatus() == status::Ok)
        PortAIsOpen = true;
    else
        last_error::set(Failure(LINKBRIDGE_FAILURE_NO_FIRST_ANSWER));
    return PortAIsOpen;
}

bool openChannel(uint32_t index)
{
    PortAIsOpen = false;
    if (Open_USB_Device(index) != status::Ok) {
        last_error::set(Failure(LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED)
                            .onChannel(static_cast<int>(index))
                            .saying(Driver().lastOpenError()));
        return false;
    }
    return takeOpenHandle();
}

// Every channel with the description is tried in listing order: another
// adapter listed first, or a module another program holds, does not hide the
// next one.
bool openByDescription(const std::string &description)
{
    PortAIsOpen = false;
    if (GetFTDeviceCount() != status::Ok) {
        last_error::set(Failure(LINKBRIDGE_FAILURE_LISTING_FAILED));
        return false;
    }
    const uint32_t count = FT_Device_Count;
    bool matched = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (GetFTDeviceDescription(i) != status::Ok || FT_Device_String != description)
            continue;
        matched = true;
        if (openChannel(i))
            return true;
    }
    if (!matched)
        last_error::set(Failure(LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION).about(description));
    return false;
}

// After the handle is open: latency timer, MPSSE mode, synchronisation, pins
// and clock. Any step that fails releases the handle, or the next attempt
// could not open the bridge.
bool setUpEngine()
{
    if (Set_USB_Device_LatencyTimer(16) != status::Ok || Set_USB_Device_BitMode(0x00, 0) != status::Ok
        || Set_USB_Device_BitMode(0x00, 2) != status::Ok) {
        last_error::set(Failure(LINKBRIDGE_FAILURE_MODE_REFUSED));
        ClosePort();
        return false;
    }
    if (!Synchronise_MPSSE()) {
        ClosePort();
        return false;
    }
    OutIndex = 0;
    AddToBuffer_X(0x80); // low pins all high: chip select released
    AddToBuffer_X(0xFF);
    AddToBuffer_X(0x0B); // clock, data out and chip select are outputs
    AddToBuffer_X(0x82);
    AddToBuffer_X(0x0F);
    AddToBuffer_X(0x0F);
    AddToBuffer_X(0x86); // clock divisor
    AddToBuffer_X(static_cast<uint8_t>(speed & 0xFF));
    AddToBuffer_X(static_cast<uint8_t>(speed >> 8));
    AddToBuffer_X(0x85); // loop-back off
    Saved_Port_Value = 0;
    sendWholeBuffer();
    if (OutIndex != 0) {
        last_error::set(Failure(LINKBRIDGE_FAILURE_PIN_SETUP_REFUSED));
        ClosePort();
        return false;
    }
    // Answers to surplus synchronisation commands may still be on their way.
    LinkMayHoldStaleBytes = true;
    return true;
}

// Records why a frame failed, from the driver's status of the transfer.
void linkFault(linkbridge::UsbStatus s, const std::string &otherwise)
{
    switch (s) {
    case status::Unplugged:
        last_error::setLinkFault(LINKBRIDGE_LINK_UNPLUGGED, "the USB bridge was unplugged");
        break;
    case status::TimedOut:
        last_error::setLinkFault(LINKBRIDGE_LINK_NO_ANSWER, "the bridge did not answer: a USB transfer timed out");
        break;
    case status::Stalled:
        last_error::setLinkFault(LINKBRIDGE_LINK_STALLED,
                                 "the bridge stalled a USB endpoint and clearing its halt did not help");
        break;
    default:
        last_error::setLinkFault(LINKBRIDGE_LINK_TRANSFER_FAILED, otherwise);
        break;
    }
}

std::string tookOnly(uint32_t accepted, uint32_t count)
{
    return "the bridge took " + std::to_string(accepted) + " of " + std::to_string(count) + " bytes of a frame";
}

void noteFirstSubmittedFailure(int32_t unsent)
{
    batch().failed = true;
    if (SubmittedUnsent == 0)
        SubmittedUnsent = unsent;
}

void traceWithdrawn(uint32_t count)
{
    linkbridge::wire_trace::note(
        ("frame of " + std::to_string(count) + " bytes not sent: a frame submitted before it failed").c_str());
}

// Completes the frames on their way. The first one that failed records the
// link fault; `own` (when given) receives the outcome of the last frame,
// which is then the caller's own and not a submitted one. Returns the unsent
// count of the first frame that failed, 0 when all went out whole.
int settleSubmitted(linkbridge::WriteOutcome *own)
{
    auto &frames = batch().onTheirWay;
    if (frames.empty())
        return 0;
    std::vector<linkbridge::WriteOutcome> outcomes;
    Driver().completeWrites(outcomes);
    int firstUnsent = 0;
    bool failed = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        linkbridge::WriteOutcome o;
        if (i < outcomes.size()) {
            o = outcomes[i];
        } else {
            o.count = frames[i].count;
            o.status = status::IoError; // the driver lost track of it
        }
        if (o.withdrawn) {
            o.accepted = 0;
            traceWithdrawn(o.count);
        } else {
            linkbridge::wire_trace::sent(frames[i].bytes.data(), o.count, o.accepted);
        }
        const bool ownFrame = own && i + 1 == frames.size();
        if (ownFrame)
            *own = o;
        const bool whole = !o.withdrawn && o.accepted == o.count && o.status == status::Ok;
        if (whole)
            continue;
        if (!ownFrame)
            noteFirstSubmittedFailure(static_cast<int32_t>(o.count - o.accepted));
        if (!failed && !o.withdrawn) {
            failed = true;
            FT_IO_Status = o.status;
            LinkMayHoldStaleBytes = true;
            linkFault(o.status, tookOnly(o.accepted, o.count));
            firstUnsent = static_cast<int>(o.count - o.accepted);
        }
    }
    if (!failed)
        FT_IO_Status = status::Ok;
    frames.clear();
    return firstUnsent;
}

// Sleeps until more bytes are due from the driver, a short while when it
// cannot say, never past `end`.
void waitForBytes(int64_t end)
{
    constexpr int64_t ShortWhile = linkclock::Millisecond;
    const int64_t now = linkclock::now();
    const int64_t due = Driver().nextArrival();
    const int64_t wake = due > now ? due : now + ShortWhile;
    linkclock::sleepUntil(std::min(wake, end));
}

// Microwire building blocks.
void select()
{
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
    Out_Buff[1] = 0xFF;
    clockOutBits(11);
    release();
}

void addressedCommand(uint8_t opcode, uint8_t address)
{
    Out_Buff[0] = static_cast<uint8_t>(opcode | ((address >> 3) & 0x0F));
    Out_Buff[1] = static_cast<uint8_t>((address & 0x07) << 5);
    clockOutBits(11);
}

} // namespace

bool IsSyncAnswer(const uint8_t *bytes, uint32_t count)
{
    for (uint32_t i = 0; i + 1 < count; ++i)
        if (bytes[i] == 0xFA && bytes[i + 1] == 0xAB)
            return true;
    return false;
}

bool Synchronise_MPSSE()
{
    if (Get_USB_Device_QueueStatus() != status::Ok)
        return false;
    if (FT_Q_Bytes > 0)
        Read_USB_Device_Buffer(FT_Q_Bytes);

    // Bogus command 0xAA until the engine answers. Each is followed by a send
    // immediate, so the answer does not wait for the latency timer.
    const int64_t end = deadline();
    for (;;) {
        OutIndex = 0;
        AddToBuffer_X(0xAA);
        AddToBuffer_X(0x87);
        sendWholeBuffer();
        if (Get_USB_Device_QueueStatus() != status::Ok) {
            last_error::set(Failure(LINKBRIDGE_FAILURE_SYNC_FAILED));
            return false;
        }
        if (FT_Q_Bytes > 0)
            break;
        if (linkclock::now() >= end) {
            last_error::set(Failure(LINKBRIDGE_FAILURE_NO_SYNC_ANSWER).saying("0xAA"));
            return false;
        }
        waitForBytes(end);
    }
    Read_USB_Device_Buffer(FT_Q_Bytes);

    OutIndex = 0;
    AddToBuffer_X(0xAB);
    AddToBuffer_X(0x87);
    sendWholeBuffer();
    // Answers to further 0xAA may still come first: collect until the answer
    // to 0xAB is among the bytes.
    std::vector<uint8_t> answer;
    const int64_t abEnd = deadline();
    for (;;) {
        if (Get_USB_Device_QueueStatus() != status::Ok)
            return false;
        const uint32_t got = FT_Q_Bytes > 0 ? Read_USB_Device_Buffer(FT_Q_Bytes) : 0;
        answer.insert(answer.end(), FT_In_Buffer, FT_In_Buffer + got);
        if (IsSyncAnswer(answer.data(), static_cast<uint32_t>(answer.size())))
            return true;
        if (got > 0)
            continue;
        if (linkclock::now() >= abEnd) {
            last_error::set(Failure(LINKBRIDGE_FAILURE_NO_SYNC_ANSWER).saying("0xAB"));
            return false;
        }
        waitForBytes(abEnd);
    }
}

bool Init_Controller(const std::string &description)
{
    return openByDescription(description) && setUpEngine();
}

bool Init_Controller_At(uint32_t index)
{
    return openChannel(index) && setUpEngine();
}

void ClosePort()
{
    if (PortAIsOpen) {
        Complete_Submitted();
        // Out of MPSSE mode first, so the channel does not keep driving the
        // module's SPI lines after we let go of it.
        Set_USB_Device_BitMode(0x00, 0);
        Close_USB_Device();
    }
    PortAIsOpen = false;
}

void Drop_Waiting_Bytes()
{
    if (!PortAIsOpen)
        return;
    // Bytes the driver still holds mean an answer came longer than awaited:
    // more of it may sit in the bridge.
    if (Driver().dropHostBytes())
        LinkMayHoldStaleBytes = true;
    // The purge must not overtake frames still on their way.
    if (LinkMayHoldStaleBytes)
        settleSubmitted(nullptr);
    // The purge is a USB control request: only when something may be stale.
    // A lost link shows in the frame that follows, so its result is not needed.
    if (LinkMayHoldStaleBytes && Purge_USB_Device_Out() == status::Ok)
        LinkMayHoldStaleBytes = false;
}

void AddToBuffer_X(uint8_t value)
{
    if (OutIndex >= 0 && static_cast<uint32_t>(OutIndex) < OutBufferSize)
        FT_Out_Buffer[OutIndex++] = value;
}

namespace {

// One driver write, waited for (the frame's transfer has ended when it
// returns): OutIndex is then the number of bytes not accepted.
void sendNow(int32_t count)
{
    // A closed port accepts nothing: the whole frame counts as unsent.
    const uint32_t accepted = PortAIsOpen ? Write_USB_Device_Buffer(static_cast<uint32_t>(count)) : 0;
    OutIndex = count - static_cast<int32_t>(accepted);
    if (!PortAIsOpen) {
        last_error::setLinkFault(LINKBRIDGE_LINK_NOT_OPEN, "no bridge is open");
        return;
    }
    // Part of a command went out: whatever the bridge makes of it may answer.
    if (OutIndex != 0 || FT_IO_Status != status::Ok) {
        LinkMayHoldStaleBytes = true;
        linkFault(FT_IO_Status, tookOnly(accepted, static_cast<uint32_t>(count)));
    }
}

// A waited frame: it ends the batch of the frames submitted before it, in
// the same USB frame as they when they are still on their way. Returns false
// when it was withdrawn (AfterFailure::Withdraw after a failed frame).
bool sendWaited(int32_t count, linkbridge::AfterFailure rule)
{
    count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(OutBufferSize));
    Batch &current = batch();
    if (submitting() && !current.onTheirWay.empty()) {
        SubmittedFrame frame{{}, static_cast<uint32_t>(count)};
        if (linkbridge::wire_trace::on())
            frame.bytes.assign(FT_Out_Buffer, FT_Out_Buffer + count);
        Driver().submitWrite(FT_Out_Buffer, static_cast<uint32_t>(count), rule);
        current.onTheirWay.push_back(std::move(frame));
        linkbridge::WriteOutcome own;
        settleSubmitted(&own);
        OutIndex = static_cast<int32_t>(own.count - own.accepted);
        current.failed = false;
        return !own.withdrawn;
    }
    // The batch's frames have all ended: whether this one goes follows from them.
    const bool withdraw = rule == linkbridge::AfterFailure::Withdraw && current.failed;
    current.failed = false;
    if (withdraw) {
        traceWithdrawn(static_cast<uint32_t>(count));
        OutIndex = count;
        return false;
    }
    sendNow(count);
    return true;
}

} // namespace

void SubmitBytes_X(int32_t count)
{
    count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(OutBufferSize));
    if (!submitting()) {
        // Written and waited for now; its failure still belongs to the batch.
        sendNow(count);
        if (OutIndex != 0)
            noteFirstSubmittedFailure(OutIndex);
        return;
    }
    SubmittedFrame frame{{}, static_cast<uint32_t>(count)};
    if (linkbridge::wire_trace::on())
        frame.bytes.assign(FT_Out_Buffer, FT_Out_Buffer + count);
    Driver().submitWrite(FT_Out_Buffer, static_cast<uint32_t>(count), linkbridge::AfterFailure::Send);
    batch().onTheirWay.push_back(std::move(frame));
    OutIndex = 0;
}

int Complete_Submitted()
{
    const int unsent = settleSubmitted(nullptr);
    batch().failed = false;
    return unsent;
}

void SendBytes_X(int32_t count)
{
    sendWaited(count, linkbridge::AfterFailure::Send);
}

bool SendBytesAfterSubmitted_X(int32_t count)
{
    return sendWaited(count, linkbridge::AfterFailure::Withdraw);
}

int Read_Data2(uint16_t bits)
{
    const int wanted = (bits + 7) / 8;
    std::vector<uint8_t> collected;
    collected.reserve(static_cast<size_t>(wanted));
    bool failed = !PortAIsOpen;
    if (failed)
        last_error::setLinkFault(LINKBRIDGE_LINK_NOT_OPEN, "no bridge is open");
    // The answer depends on every frame before it.
    if (!failed && settleSubmitted(nullptr) != 0)
        failed = true;
    const int64_t end = deadline();
    while (!failed && static_cast<int>(collected.size()) < wanted) {
        // Exactly the bytes still expected: asking a real bridge's driver for
        // more makes it wait out one more USB transfer for bytes that never come.
        const uint32_t got = Read_USB_Device_Buffer(static_cast<uint32_t>(wanted - static_cast<int>(collected.size())));
        if (FT_IO_Status != status::Ok) {
            linkFault(FT_IO_Status, "a USB transfer from the bridge failed");
            failed = true;
            break;
        }
        collected.insert(collected.end(), FT_In_Buffer, FT_In_Buffer + got);
        if (got > 0)
            continue;
        // Checked on every idle pass, also when the driver claims bytes
        // waiting but delivers none, so a confused driver cannot hold us here.
        if (linkclock::now() >= end) {
            const std::string limit = " within " + std::to_string(WaitLimitMs) + " ms";
            if (collected.empty())
                last_error::setLinkFault(LINKBRIDGE_LINK_NO_ANSWER, "the bridge did not answer" + limit + " ("
                                                                        + std::to_string(wanted) + " bytes awaited)");
            else
                last_error::setLinkFault(LINKBRIDGE_LINK_SHORT_ANSWER,
                                         "the bridge's answer came " + std::to_string(wanted - static_cast<int>(collected.size()))
                                             + " bytes short (" + std::to_string(collected.size()) + " of "
                                             + std::to_string(wanted) + limit + ")");
            failed = true;
            break;
        }
        waitForBytes(end);
    }
    // The rest of an answer not collected whole may still come.
    if (failed)
        LinkMayHoldStaleBytes = true;
    const int have = std::min<int>(static_cast<int>(collected.size()), wanted);
    const int kept = std::min(wanted, static_cast<int>(sizeof In_Buff));
    for (int i = 0; i < kept; ++i)
        In_Buff[i] = i < have ? collected[static_cast<size_t>(i)] : 0xFF;
    return wanted - have;
}

std::string List_Devs2(int n)
{
    PortAIsOpen = false;
    if (n < 1 || GetFTDeviceCount() != status::Ok)
        return {};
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
    select();
    sendWholeBuffer();
    // The EEPROM holds data-in low while it programs; poll the pins until it
    // lets go, but never longer than the wait limit.
    const int64_t end = deadline();
    bool ready = false;
    while (!ready) {
        Drop_Waiting_Bytes();
        OutIndex = 0;
        AddToBuffer_X(0x81);
        AddToBuffer_X(0x87);
        sendWholeBuffer();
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
