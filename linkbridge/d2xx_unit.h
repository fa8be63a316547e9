#pragma once
// D2xxunit: the thin layer over the USB driver. It owns the driver's transmit
// and receive buffers and the last status, and gives every driver call a
// named operation. Which driver answers (libftdi1 or the simulated module) is
// chosen with UseDriver.

#include "linkbridge/drivers/usb_driver.h"

#include <cstdint>
#include <memory>
#include <string>

// Exported from liblinkbridge.so with the C interface (the library is built
// with hidden visibility).
#pragma GCC visibility push(default)
namespace D2xxunit {

using linkbridge::UsbStatus;

inline constexpr uint32_t OutBufferSize = 32768;
inline constexpr uint32_t InBufferSize = 1048576;
inline constexpr int DeviceStringSize = 50; // byte 49 is always 0

// Nonzero while the driver holds an open device.
extern uintptr_t FT_HANDLE;
extern uint8_t FT_Out_Buffer[OutBufferSize];
extern uint8_t FT_In_Buffer[InBufferSize];
extern uint32_t FT_Q_Bytes;
extern uint32_t FT_Device_Count;
extern char FT_Device_String_Buffer[DeviceStringSize];
extern std::string FT_Device_String;
extern UsbStatus FT_IO_Status;

// The driver that every call below goes to. Without one installed, the
// libftdi1 driver is created on first use. Installing a driver forgets the
// handle of the previous one (close it first).
void UseDriver(std::shared_ptr<linkbridge::UsbDriver> driver);
linkbridge::UsbDriver &Driver();

// Listing.
UsbStatus GetFTDeviceCount();
UsbStatus GetFTDeviceDescription(uint32_t index);
UsbStatus GetFTDeviceSerialNo(uint32_t index);

// Opening and closing.
UsbStatus Open_USB_Device(uint32_t index = 0);
UsbStatus Open_USB_Device_By_Device_Description(const std::string &description);
UsbStatus Open_USB_Device_By_Serial_Number(const std::string &serial);
UsbStatus Close_USB_Device();

// Data path.
UsbStatus Get_USB_Device_QueueStatus();
// Reads up to n bytes into FT_In_Buffer; returns the number actually read.
uint32_t Read_USB_Device_Buffer(uint32_t n);
// Writes the first n bytes of FT_Out_Buffer; returns the number accepted.
uint32_t Write_USB_Device_Buffer(uint32_t n);
UsbStatus Set_USB_Device_LatencyTimer(uint8_t milliseconds);
UsbStatus Set_USB_Device_BitMode(uint8_t mask, uint8_t mode);

// Wrappers no device operation uses; each returns the driver's status.
UsbStatus Reset_USB_Device();
UsbStatus Purge_USB_Device_Out();
UsbStatus Purge_USB_Device_In();
UsbStatus Set_USB_Device_RTS();
UsbStatus Clr_USB_Device_RTS();
UsbStatus Set_USB_Device_DTR();
UsbStatus Clr_USB_Device_DTR();
UsbStatus Set_USB_Device_BaudRate(uint32_t baud);
UsbStatus Set_USB_Device_DataCharacteristics(uint8_t bits, uint8_t stopBits, uint8_t parity);
UsbStatus Set_USB_Device_FlowControl(uint16_t mode, uint8_t xon, uint8_t xoff);
UsbStatus Get_USB_Device_ModemStatus(uint32_t &status);
UsbStatus Set_USB_Device_Chars(uint8_t eventChar, bool eventOn, uint8_t errorChar, bool errorOn);
UsbStatus Set_USB_Device_TimeOuts(uint32_t readMs, uint32_t writeMs);
UsbStatus Get_USB_Device_LatencyTimer(uint8_t &milliseconds);
UsbStatus Get_USB_Device_BitMode(uint8_t &pins);
UsbStatus Set_USB_Parameters(uint32_t inSize, uint32_t outSize);
UsbStatus USB_FT_EE_Read(linkbridge::BridgeEepromData &data);
UsbStatus USB_FT_EE_Program(const linkbridge::BridgeEepromData &data);
UsbStatus USB_FT_EE_UASize(uint32_t &size);
UsbStatus USB_FT_EE_UAWrite(const uint8_t *data, uint32_t count);
UsbStatus USB_FT_EE_UARead(uint8_t *data, uint32_t count, uint32_t &got);
UsbStatus USB_FT_ReadEE(uint32_t wordAddress, uint16_t &value);
UsbStatus USB_FT_WriteEE(uint32_t wordAddress, uint16_t value);
UsbStatus USB_FT_EraseEE();

} // namespace D2xxunit
#pragma GCC visibility pop
