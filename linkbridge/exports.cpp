// The device operations: opening and closing the bridge, and the chip frames
// (register reads and writes, status reads, write enable), each on one link.
// The C exports below run them on the current link.

#include "linkbridge/linkbridge.h"

#include "common/register_map.h"
#include "linkbridge/device_operations.h"
#include "linkbridge/frames.h"
#include "linkbridge/library_state.h"
#include "linkbridge/wire_trace.h"

#include <algorithm>

namespace linkbridge {

int DeviceAddress = 0;
int OpenFlag = 0;
std::string DeviceList[21];
int32_t RegisterCopy[21] = {};

namespace ops {

namespace {

uint8_t commandByte(LinkContext &c, uint8_t operation)
{
    return regmap::spi::commandByte(c.store().deviceAddress, operation);
}

// A register block write from the operation image: `count` image bytes from
// `first`, to chip addresses from `address`.
int blockWrite(LinkContext &c, const unsigned char *image, uint8_t address, int first, int count)
{
    if (!image)
        return -1;
    frame::begin(c);
    frame::csLow(c);
    frame::writeBurst(c, count + 2);
    frame::add(c, commandByte(c, regmap::spi::Write));
    frame::add(c, address);
    for (int i = 0; i < count; ++i)
        frame::add(c, image[first + i]);
    frame::csHigh(c);
    return frame::send(c);
}

// The two-byte status exchange shared by SpiStatusRead and ReadStatus. The
// bytes are collected even when the frame did not go out whole; *unsent gets
// the unsent count, or the number of bytes that never came when the frame
// went out but the answer did not. A withdrawn frame (afterSubmitted) has no
// answer to wait for: its two bytes read as 0xFF, as an undriven line.
void statusExchange(LinkContext &c, uint8_t command, int *unsent, bool afterSubmitted = false)
{
    frame::beginAnswer(c);
    frame::csLow(c);
    frame::writeReadBurst(c, 2);
    frame::add(c, command);
    frame::add(c, 0x00);
    frame::csHigh(c);
    frame::sendImmediate(c);
    bool withdrawn = false;
    const int notSent = afterSubmitted ? frame::sendAfterSubmitted(c, withdrawn) : frame::send(c);
    int missing = 2;
    if (withdrawn)
        c.store().image[0] = c.store().image[1] = 0xFF;
    else
        missing = c.readAnswer(16);
    if (unsent)
        *unsent = notSent != 0 ? notSent : missing;
}

void assembleNoCsClk(LinkContext &c)
{
    frame::begin(c);
    frame::csHigh(c);
    frame::writeBurst(c, 1);
    frame::add(c, 0x00);
    frame::csHigh(c);
}

void assembleSetWEN(LinkContext &c, int disable)
{
    frame::begin(c);
    frame::csLow(c);
    frame::writeBurst(c, 1);
    frame::add(c, commandByte(c, disable == 0 ? regmap::spi::WriteEnable : regmap::spi::WriteDisable));
    frame::csHigh(c);
}

} // namespace

void submitNoCsClk(LinkContext &c)
{
    assembleNoCsClk(c);
    frame::submit(c);
}

void submitSetWEN(LinkContext &c, int disable)
{
    assembleSetWEN(c, disable);
    frame::submit(c);
}

int spiStatusReadAfterSubmitted(LinkContext &c, int *unsent)
{
    statusExchange(c, commandByte(c, regmap::spi::Status), unsent, true);
    return c.store().image[1];
}

int initUsb(LinkContext &c, const char *description)
{
    LinkStore &s = c.store();
    wire_trace::configure();
    c.clearOpenFailure();
    c.clearFault();
    // A second InitUsb (reconnect) must not leave the old handle open, or the
    // bridge could not be opened again.
    if (s.openFlag == 1 || s.portOpen) {
        c.close();
        s.openFlag = 0;
    }
    // Every listed channel, not only the first two: another adapter listed
    // before the module must not hide it.
    for (int i = 0; i < 21; ++i)
        s.deviceList[i].clear();
    s.portOpen = false;
    bool any = false;
    uint32_t count = 0;
    if (c.driver().deviceCount(count) == usb_status::Ok) {
        count = std::min<uint32_t>(count, 20);
        for (uint32_t i = 0; i < count; ++i) {
            std::string text;
            if (c.driver().deviceDescription(i, text) == usb_status::Ok) {
                s.deviceList[i + 1] = text.substr(0, 49);
                any = any || !s.deviceList[i + 1].empty();
            }
        }
    }
    if (!any) {
        c.openFailed(last_error::Failure(LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED));
        return LINKBRIDGE_NO_BRIDGE;
    }
    s.speed = 3;
    const std::string wanted = description ? description : "";
    // Every channel with the description is tried in turn, so a module that
    // another program holds does not hide the next one.
    if (wanted.empty() || !c.openByDescription(wanted)) {
        c.openFailed(last_error::Failure(LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION).about(wanted), true);
        return LINKBRIDGE_NOT_OPENED;
    }
    s.openFlag = 1;
    c.clearOpenFailure();
    return LINKBRIDGE_OPENED;
}

int closeUsb(LinkContext &c)
{
    if (c.store().openFlag != 1)
        return 1;
    c.close();
    c.store().openFlag = 0;
    return 0;
}

int noCsClk(LinkContext &c)
{
    assembleNoCsClk(c);
    return frame::send(c);
}

// The idle poll: NoCsClk's frame is submitted and AllRegRead's frame, which
// goes whatever became of it, completes it; both end in one USB frame.
int noCsClkAllRegRead(LinkContext &c, int *values, int *clockUnsent)
{
    if (!values)
        return -1;
    c.store().submittedUnsent = 0;
    submitNoCsClk(c);
    const int result = allRegRead(c, values);
    if (clockUnsent)
        *clockUnsent = c.store().submittedUnsent;
    return result;
}

int allRegRead(LinkContext &c, int *values)
{
    if (!values)
        return -1;
    constexpr int clocked = 2 + regmap::kAllRegisterBytes; // command, address, 52 data bytes
    frame::beginAnswer(c);
    frame::csLow(c);
    frame::writeReadBurst(c, clocked);
    frame::add(c, commandByte(c, regmap::spi::Read));
    frame::add(c, regmap::kFirstAddress);
    for (int i = 0; i < regmap::kAllRegisterBytes; ++i)
        frame::add(c, 0x00);
    frame::csHigh(c);
    frame::sendImmediate(c);
    const int unsent = frame::send(c);
    if (unsent != 0)
        return unsent;
    if (const int missing = c.readAnswer(clocked * 8); missing != 0)
        return missing; // the values keep their old contents
    // Bytes 0 and 1 came in while the command and the address went out.
    int32_t parsed[regmap::kRegisterCount + 1] = {};
    regmap::unpackAllRegisters(c.store().image + 2, parsed);
    for (int j = 1; j <= regmap::kRegisterCount; ++j) {
        values[j] = parsed[j];
        c.store().registerCopy[j] = parsed[j];
    }
    return 0;
}

int setRegVal(LinkContext &c, unsigned char addr, unsigned short count, unsigned char b1, unsigned char b2,
              unsigned char b3, unsigned char b4)
{
    if (count < 3 || count > 6)
        return -1;
    frame::begin(c);
    frame::csLow(c);
    frame::writeBurst(c, count);
    frame::add(c, commandByte(c, regmap::spi::Write));
    frame::add(c, addr);
    frame::add(c, b1);
    if (count >= 4)
        frame::add(c, b2);
    if (count >= 5)
        frame::add(c, b3);
    if (count == 6)
        frame::add(c, b4);
    frame::csHigh(c);
    return frame::send(c);
}

int setComVal(LinkContext &c, unsigned char code)
{
    submitNoCsClk(c); // its result is not SetComVal's: it goes with the register write
    return setRegVal(c, 0x25, 3, code, 0, 0, 0);
}

int getRegs(LinkContext &c, int index)
{
    if (index < 1 || index > regmap::kRegisterCount)
        return 0;
    return c.store().registerCopy[index];
}

int setDevAdd(LinkContext &c, int address)
{
    c.store().deviceAddress = address & 3;
    return c.store().deviceAddress;
}

int getDevAdd(LinkContext &c)
{
    return c.store().deviceAddress;
}

namespace {
int plainInstruction(LinkContext &c, uint8_t instruction)
{
    frame::begin(c);
    frame::csLow(c);
    frame::writeBurst(c, 1);
    frame::add(c, instruction);
    frame::csHigh(c);
    return frame::send(c);
}
} // namespace

int writeEnable(LinkContext &c)
{
    return plainInstruction(c, 0x06);
}

int writeDisabl(LinkContext &c)
{
    return plainInstruction(c, 0x04);
}

int readStatus(LinkContext &c, int *unsent)
{
    statusExchange(c, regmap::spi::Status, unsent); // the plain EEPROM instruction, no address
    return c.store().image[0] * 16 + c.store().image[1];
}

int setWEN(LinkContext &c, int disable)
{
    assembleSetWEN(c, disable);
    return frame::send(c);
}

int spiStatusRead(LinkContext &c, int *unsent)
{
    statusExchange(c, commandByte(c, regmap::spi::Status), unsent);
    return c.store().image[1];
}

int setFileData4Reg(LinkContext &c, const unsigned char *image)
{
    return blockWrite(c, image, 0x04, 0, 33); // RENV2..RMD, RCOM left alone
}

int allOperation(LinkContext &c, const unsigned char *image)
{
    return blockWrite(c, image, 0x04, 0, 34); // RENV2..RCOM, command last
}

int orgOperation(LinkContext &c, const unsigned char *image)
{
    return blockWrite(c, image, 0x08, 4, 30); // RENV1..RCOM
}

int startOperation(LinkContext &c, const unsigned char *image)
{
    return blockWrite(c, image, 0x10, 12, 22); // RDR..RCOM
}

} // namespace ops
} // namespace linkbridge

using namespace linkbridge;

namespace {
LinkContext &link()
{
    return currentContext();
}
} // namespace

extern "C" {

int InitUsb(const char *description) { return ops::initUsb(link(), description); }
int CloseUsb(void) { return ops::closeUsb(link()); }
int NoCsClk(void) { return ops::noCsClk(link()); }
int NoCsClkAllRegRead(int *values, int *clockUnsent) { return ops::noCsClkAllRegRead(link(), values, clockUnsent); }
int AllRegRead(int *values) { return ops::allRegRead(link(), values); }
int SetRegVal(unsigned char addr, unsigned short count, unsigned char b1, unsigned char b2, unsigned char b3,
              unsigned char b4)
{
    return ops::setRegVal(link(), addr, count, b1, b2, b3, b4);
}
int SetComVal(unsigned char code) { return ops::setComVal(link(), code); }
int GetRegs(int index) { return ops::getRegs(link(), index); }
int SetDevAdd(int address) { return ops::setDevAdd(link(), address); }
int GetDevAdd(void) { return ops::getDevAdd(link()); }
int WriteEnable(void) { return ops::writeEnable(link()); }
int WriteDisabl(void) { return ops::writeDisabl(link()); }
int ReadStatus(int *unsent) { return ops::readStatus(link(), unsent); }
int SetWEN(int disable) { return ops::setWEN(link(), disable); }
int SpiStatusRead(int *unsent) { return ops::spiStatusRead(link(), unsent); }
int SetFileData4Reg(const unsigned char *image) { return ops::setFileData4Reg(link(), image); }
int AllOperation(const unsigned char *image) { return ops::allOperation(link(), image); }
int OrgOperation(const unsigned char *image) { return ops::orgOperation(link(), image); }
int StartOperation(const unsigned char *image) { return ops::startOperation(link(), image); }
int WaitRDY(void) { return ops::waitRDY(link()); }
int WaitWEL(void) { return ops::waitWEL(link()); }
int SetRom(int pattern, const unsigned char *image, int *unsent) { return ops::setRom(link(), pattern, image, unsent); }
int ReadFromRom(unsigned short address, unsigned char length, unsigned char *out)
{
    return ops::readFromRom(link(), address, length, out);
}
unsigned char WritePRG(const unsigned char *data, int length, int header, unsigned char low)
{
    return ops::writePRG(link(), data, length, header, low);
}
int WriteToRom(unsigned short address, const unsigned char *data, int length)
{
    return ops::writeToRom(link(), address, data, length);
}
int LinkBridgeLinkFault(void) { return link().fault(); }

} // extern "C"
