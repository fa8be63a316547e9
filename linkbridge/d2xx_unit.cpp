/*
 * Routes every named USB operation to one installed driver, creating the libftdi1 driver on first
 * use when none was installed. The shared globals carry results between calls. FT_HANDLE is set to
 * 1 only after a successful open and is cleared by closing or by installing a driver. Listing and
 * opening by string leave their text in FT_Device_String_Buffer and FT_Device_String. Callers fill
 * FT_Out_Buffer before a write and read FT_In_Buffer after a read; both calls leave the driver's
 * status in FT_IO_Status.
 */
#include "linkbridge/d2xx_unit.h"

#include "linkbridge/drivers/libftdi_driver.h"
#include "linkbridge/wire_trace.h"

#include <algorithm>
#include <cstring>

namespace D2xxunit {

namespace status = linkbridge::usb_status;

uintptr_t FT_HANDLE = 0;
uint8_t FT_Out_Buffer[OutBufferSize];
uint8_t FT_In_Buffer[InBufferSize];
uint32_t FT_Q_Bytes = 0;
uint32_t FT_Device_Count = 0;
char FT_Device_String_Buffer[DeviceStringSize];
std::string FT_Device_String;
UsbStatus FT_IO_Status = status::Ok;

namespace {
std::shared_ptr<linkbridge::UsbDriver> &installed()
{
    // A function-local static, so the slot exists on first call whatever order the globals of
    // other files are initialised in.
    static std::shared_ptr<linkbridge::UsbDriver> driver;
    return driver;
}

// Copies a text into the 50-byte string buffer: at most 49 characters, the
// rest zero, then reads it back as a text up to the first zero byte.
void storeDeviceString(const std::string &text)
{
    std::memset(FT_Device_String_Buffer, 0, DeviceStringSize);
    std::memcpy(FT_Device_String_Buffer, text.data(), std::min<size_t>(text.size(), DeviceStringSize - 1));
    FT_Device_String_Buffer[DeviceStringSize - 1] = 0;
    FT_Device_String = FT_Device_String_Buffer;
}

// Passes the open status through unchanged; on any failure FT_HANDLE keeps whatever value it had
// before the call.
UsbStatus opened(UsbStatus s)
{
    if (s == status::Ok)
        FT_HANDLE = 1;
    return s;
}
} // namespace

void UseDriver(std::shared_ptr<linkbridge::UsbDriver> driver)
{
    installed() = std::move(driver);
    FT_HANDLE = 0;
}

linkbridge::UsbDriver &Driver()
{
    auto &driver = installed();
    // Created lazily, so a driver installed with UseDriver before the first call is used instead
    // and the libftdi1 driver is never built.
    if (!driver)
        driver = std::make_shared<linkbridge::LibftdiDriver>();
    return *driver;
}

UsbStatus GetFTDeviceCount()
{
    return Driver().deviceCount(FT_Device_Count);
}

UsbStatus GetFTDeviceDescription(uint32_t index)
{
    std::string text;
    const UsbStatus s = Driver().deviceDescription(index, text);
    // On failure the buffer is cleared to zeros, so no name from an earlier lookup stays readable
    // in FT_Device_String.
    storeDeviceString(s == status::Ok ? text : std::string());
    return s;
}

UsbStatus GetFTDeviceSerialNo(uint32_t index)
{
    std::string text;
    const UsbStatus s = Driver().deviceSerialNumber(index, text);
    storeDeviceString(s == status::Ok ? text : std::string());
    return s;
}

UsbStatus Open_USB_Device(uint32_t index)
{
    return opened(Driver().openByIndex(index));
}

UsbStatus Open_USB_Device_By_Device_Description(const std::string &description)
{
    // The driver matches against the stored copy, not the argument: a 60-character description is
    // looked up by its first 49 characters.
    storeDeviceString(description);
    return opened(Driver().openByDescription(FT_Device_String));
}

UsbStatus Open_USB_Device_By_Serial_Number(const std::string &serial)
{
    storeDeviceString(serial);
    return opened(Driver().openBySerialNumber(FT_Device_String));
}

UsbStatus Close_USB_Device()
{
    // Cleared before the driver closes, so FT_HANDLE reads 0 even when the close fails or nothing
    // was open.
    FT_HANDLE = 0;
    return Driver().close();
}

UsbStatus Get_USB_Device_QueueStatus()
{
    // Zeroed first, so a driver that fails before setting the count leaves 0 waiting.
    FT_Q_Bytes = 0;
    return Driver().queueStatus(FT_Q_Bytes);
}

uint32_t Read_USB_Device_Buffer(uint32_t n)
{
    uint32_t got = 0;
    // The request is capped at InBufferSize: asking for 2,000,000 bytes reads at most 1,048,576.
    // The result is capped again at n so a driver reporting more never overstates it. Failure
    // shows only in FT_IO_Status.
    FT_IO_Status = Driver().read(FT_In_Buffer, std::min(n, InBufferSize), got);
    got = std::min(got, n);
    linkbridge::wire_trace::received(FT_In_Buffer, got);
    return got;
}

uint32_t Write_USB_Device_Buffer(uint32_t n)
{
    uint32_t accepted = 0;
    // Capped at OutBufferSize: a request of 40,000 sends at most the first 32,768 bytes. The trace
    // gets both the count tried and the count accepted.
    n = std::min(n, OutBufferSize);
    FT_IO_Status = Driver().write(FT_Out_Buffer, n, accepted);
    accepted = std::min(accepted, n);
    linkbridge::wire_trace::sent(FT_Out_Buffer, n, accepted);
    return accepted;
}

// From here on, each operation makes one driver call and returns its status; none touches
// FT_HANDLE, the buffers or FT_IO_Status.
UsbStatus Set_USB_Device_LatencyTimer(uint8_t milliseconds) { return Driver().setLatencyTimer(milliseconds); }
UsbStatus Set_USB_Device_BitMode(uint8_t mask, uint8_t mode) { return Driver().setBitMode(mask, mode); }

UsbStatus Reset_USB_Device() { return Driver().resetDevice(); }
UsbStatus Purge_USB_Device_Out() { return Driver().purge(1); }
UsbStatus Purge_USB_Device_In() { return Driver().purge(2); }
UsbStatus Set_USB_Device_RTS() { return Driver().setRts(true); }
UsbStatus Clr_USB_Device_RTS() { return Driver().setRts(false); }
UsbStatus Set_USB_Device_DTR() { return Driver().setDtr(true); }
UsbStatus Clr_USB_Device_DTR() { return Driver().setDtr(false); }
UsbStatus Set_USB_Device_BaudRate(uint32_t baud) { return Driver().setBaudRate(baud); }
UsbStatus Set_USB_Device_DataCharacteristics(uint8_t bits, uint8_t stopBits, uint8_t parity)
{
    return Driver().setDataCharacteristics(bits, stopBits, parity);
}
UsbStatus Set_USB_Device_FlowControl(uint16_t mode, uint8_t xon, uint8_t xoff)
{
    return Driver().setFlowControl(mode, xon, xoff);
}
UsbStatus Get_USB_Device_ModemStatus(uint32_t &s) { return Driver().modemStatus(s); }
UsbStatus Set_USB_Device_Chars(uint8_t eventChar, bool eventOn, uint8_t errorChar, bool errorOn)
{
    return Driver().setChars(eventChar, eventOn, errorChar, errorOn);
}
UsbStatus Set_USB_Device_TimeOuts(uint32_t readMs, uint32_t writeMs) { return Driver().setTimeouts(readMs, writeMs); }
UsbStatus Get_USB_Device_LatencyTimer(uint8_t &milliseconds) { return Driver().latencyTimer(milliseconds); }
UsbStatus Get_USB_Device_BitMode(uint8_t &pins) { return Driver().bitMode(pins); }
UsbStatus Set_USB_Parameters(uint32_t inSize, uint32_t outSize) { return Driver().setUsbParameters(inSize, outSize); }
UsbStatus USB_FT_EE_Read(linkbridge::BridgeEepromData &data) { return Driver().eepromRead(data); }
UsbStatus USB_FT_EE_Program(const linkbridge::BridgeEepromData &data) { return Driver().eepromProgram(data); }
UsbStatus USB_FT_EE_UASize(uint32_t &size) { return Driver().eepromUserAreaSize(size); }
UsbStatus USB_FT_EE_UAWrite(const uint8_t *data, uint32_t count) { return Driver().eepromUserAreaWrite(data, count); }
UsbStatus USB_FT_EE_UARead(uint8_t *data, uint32_t count, uint32_t &got)
{
    return Driver().eepromUserAreaRead(data, count, got);
}
UsbStatus USB_FT_ReadEE(uint32_t wordAddress, uint16_t &value) { return Driver().eepromReadWord(wordAddress, value); }
UsbStatus USB_FT_WriteEE(uint32_t wordAddress, uint16_t value) { return Driver().eepromWriteWord(wordAddress, value); }
UsbStatus USB_FT_EraseEE() { return Driver().eepromErase(); }

} // namespace D2xxunit
