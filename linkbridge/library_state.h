#pragma once
// The state the exported device operations keep for the life of the process.

#include <cstdint>
#include <string>

namespace linkbridge {

// Module device address 0..3, the upper nibble of every chip command byte.
extern int DeviceAddress;
// 1 after InitUsb succeeded, 0 after CloseUsb.
extern int OpenFlag;
// Descriptions of the listed bridge channels, index 1..20 in listing order:
// InitUsb and InitUsbBySelector clear all twenty and fill one entry per
// channel listed (at most 20), so an adapter listed before the module
// cannot hide it.
extern std::string DeviceList[21];
// Values of the last AllRegRead, index 1..20; read back by GetRegs.
extern int32_t RegisterCopy[21];

} // namespace linkbridge
