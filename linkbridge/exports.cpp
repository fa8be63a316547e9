// The exported device operations: opening and closing the bridge, and the chip
// frames (register reads and writes, status reads, write enable).

#include "linkbridge/linkbridge.h"

#include "common/register_map.h"
#include "linkbridge/d2xx_unit.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/frames.h"
#include "linkbridge/last_error.h"
#include "linkbridge/library_state.h"
#include "linkbridge/submitted_frames.h"
#include "linkbridge/wire_trace.h"

#include <algorithm>

namespace linkbridge {

int DeviceAddress = 0;
int OpenFlag = 0;
std::string DeviceList[21];
int32_t RegisterCopy[21] = {};

namespace {

uint8_t commandByte(uint8_t operation)
{
    return regmap::spi::commandByte(DeviceAddress, operation);
}

// A register block write from the operation image: `count` image bytes from
// `first`, to chip addresses from `address`.
int blockWrite(const unsigned char *image, uint8_t address, int first, int count)
{
    if (!image)
        return -1;
    frame::begin();
    frame::csLow();
    frame::writeBurst(count + 2);
    frame::add(commandByte(regmap::spi::Write));
    frame::add(address);
    for (int i = 0; i < count; ++i)
        frame::add(image[first + i]);
    frame::csHigh();
    return frame::send();
}

// The two-byte status exchange shared by SpiStatusRead and ReadStatus. The
// bytes are collected even when the frame did not go out whole; *unsent gets
// the unsent count, or the number of bytes that never came when the frame
// went out but the answer did not. A withdrawn frame (afterSubmitted) has no
// answer to wait for: its two bytes read as 0xFF, as an undriven line.
void statusExchange(uint8_t command, int *unsent, bool afterSubmitted = false)
{
    frame::beginAnswer();
    frame::csLow();
    frame::writeReadBurst(2);
    frame::add(command);
    frame::add(0x00);
    frame::csHigh();
    frame::sendImmediate();
    bool withdrawn = false;
    const int notSent = afterSubmitted ? frame::sendAfterSubmitted(withdrawn) : frame::send();
    int missing = 2;
    if (withdrawn)
        Dsspi::In_Buff[0] = Dsspi::In_Buff[1] = 0xFF;
    else
        missing = Dsspi::Read_Data2(16);
    if (unsent)
        *unsent = notSent != 0 ? notSent : missing;
}

void assembleNoCsClk()
{
    frame::begin();
    frame::csHigh();
    frame::writeBurst(1);
    frame::add(0x00);
    frame::csHigh();
}

void assembleSetWEN(int disable)
{
    frame::begin();
    frame::csLow();
    frame::writeBurst(1);
    frame::add(commandByte(disable == 0 ? regmap::spi::WriteEnable : regmap::spi::WriteDisable));
    frame::csHigh();
}

} // namespace

void submitNoCsClk()
{
    assembleNoCsClk();
    frame::submit();
}

void submitSetWEN(int disable)
{
    assembleSetWEN(disable);
    frame::submit();
}

int spiStatusReadAfterSubmitted(int *unsent)
{
    statusExchange(commandByte(regmap::spi::Status), unsent, true);
    return Dsspi::In_Buff[1];
}

} // namespace linkbridge

using namespace linkbridge;

extern "C" {

int InitUsb(const char *description)
{
    wire_trace::configure();
    last_error::clear();
    last_error::clearLinkFault();
    // A second InitUsb (reconnect) must not leave the old handle open, or the
    // bridge could not be opened again.
    if (OpenFlag == 1 || Dsspi::PortAIsOpen) {
        Dsspi::ClosePort();
        OpenFlag = 0;
    }
    // Every listed channel, not only the first two: another adapter listed
    // before the module must not hide it.
    for (auto &entry : DeviceList)
        entry.clear();
    Dsspi::PortAIsOpen = false;
    bool any = false;
    if (D2xxunit::GetFTDeviceCount() == usb_status::Ok) {
        const uint32_t count = std::min<uint32_t>(D2xxunit::FT_Device_Count, 20);
        for (uint32_t i = 0; i < count; ++i)
            if (D2xxunit::GetFTDeviceDescription(i) == usb_status::Ok) {
                DeviceList[i + 1] = D2xxunit::FT_Device_String;
                any = any || !DeviceList[i + 1].empty();
            }
    }
    if (!any) {
        last_error::set(last_error::Failure(LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED));
        return LINKBRIDGE_NO_BRIDGE;
    }
    Dsspi::speed = 3;
    const std::string wanted = description ? description : "";
    // Every channel with the description is tried in turn (Init_Controller),
    // so a module that another program holds does not hide the next one.
    if (wanted.empty() || !Dsspi::Init_Controller(wanted)) {
        last_error::setIfEmpty(last_error::Failure(LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION).about(wanted));
        return LINKBRIDGE_NOT_OPENED;
    }
    OpenFlag = 1;
    last_error::clear();
    return LINKBRIDGE_OPENED;
}

int CloseUsb(void)
{
    if (OpenFlag != 1)
        return 1;
    Dsspi::ClosePort();
    OpenFlag = 0;
    return 0;
}

int NoCsClk(void)
{
    assembleNoCsClk();
    return frame::send();
}

// The idle poll: NoCsClk's frame is submitted and AllRegRead's frame, which
// goes whatever became of it, completes it; both end in one USB frame.
int NoCsClkAllRegRead(int *values, int *clockUnsent)
{
    if (!values)
        return -1;
    Dsspi::SubmittedUnsent = 0;
    submitNoCsClk();
    const int result = AllRegRead(values);
    if (clockUnsent)
        *clockUnsent = Dsspi::SubmittedUnsent;
    return result;
}

int AllRegRead(int *values)
{
    if (!values)
        return -1;
    constexpr int clocked = 2 + regmap::kAllRegisterBytes; // command, address, 52 data bytes
    frame::beginAnswer();
    frame::csLow();
    frame::writeReadBurst(clocked);
    frame::add(commandByte(regmap::spi::Read));
    frame::add(regmap::kFirstAddress);
    for (int i = 0; i < regmap::kAllRegisterBytes; ++i)
        frame::add(0x00);
    frame::csHigh();
    frame::sendImmediate();
    const int unsent = frame::send();
    if (unsent != 0)
        return unsent;
    if (const int missing = Dsspi::Read_Data2(clocked * 8); missing != 0)
        return missing; // the values keep their old contents
    // Bytes 0 and 1 came in while the command and the address went out.
    int32_t parsed[regmap::kRegisterCount + 1] = {};
    regmap::unpackAllRegisters(Dsspi::In_Buff + 2, parsed);
    for (int j = 1; j <= regmap::kRegisterCount; ++j) {
        values[j] = parsed[j];
        RegisterCopy[j] = parsed[j];
    }
    return 0;
}

int SetRegVal(unsigned char addr, unsigned short count, unsigned char b1, unsigned char b2,
              unsigned char b3, unsigned char b4)
{
    if (count < 3 || count > 6)
        return -1;
    frame::begin();
    frame::csLow();
    frame::writeBurst(count);
    frame::add(commandByte(regmap::spi::Write));
    frame::add(addr);
    frame::add(b1);
    if (count >= 4)
        frame::add(b2);
    if (count >= 5)
        frame::add(b3);
    if (count == 6)
        frame::add(b4);
    frame::csHigh();
    return frame::send();
}

int SetComVal(unsigned char code)
{
    submitNoCsClk(); // its result is not SetComVal's: it goes with the register write
    return SetRegVal(0x25, 3, code, 0, 0, 0);
}

int GetRegs(int index)
{
    if (index < 1 || index > regmap::kRegisterCount)
        return 0;
    return RegisterCopy[index];
}

int SetDevAdd(int address)
{
    DeviceAddress = address & 3;
    return DeviceAddress;
}

int GetDevAdd(void)
{
    return DeviceAddress;
}

int WriteEnable(void)
{
    frame::begin();
    frame::csLow();
    frame::writeBurst(1);
    frame::add(0x06);
    frame::csHigh();
    return frame::send();
}

int WriteDisabl(void)
{
    frame::begin();
    frame::csLow();
    frame::writeBurst(1);
    frame::add(0x04);
    frame::csHigh();
    return frame::send();
}

int ReadStatus(int *unsent)
{
    statusExchange(regmap::spi::Status, unsent); // the plain EEPROM instruction, no address
    return Dsspi::In_Buff[0] * 16 + Dsspi::In_Buff[1];
}

int SetWEN(int disable)
{
    assembleSetWEN(disable);
    return frame::send();
}

int SpiStatusRead(int *unsent)
{
    statusExchange(commandByte(regmap::spi::Status), unsent);
    return Dsspi::In_Buff[1];
}

int SetFileData4Reg(const unsigned char *image)
{
    return blockWrite(image, 0x04, 0, 33); // RENV2..RMD, RCOM left alone
}

int AllOperation(const unsigned char *image)
{
    return blockWrite(image, 0x04, 0, 34); // RENV2..RCOM, command last
}

int OrgOperation(const unsigned char *image)
{
    return blockWrite(image, 0x08, 4, 30); // RENV1..RCOM
}

int StartOperation(const unsigned char *image)
{
    return blockWrite(image, 0x10, 12, 22); // RDR..RCOM
}

} // extern "C"
