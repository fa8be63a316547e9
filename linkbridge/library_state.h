#pragma once
// The state the exported device operations keep for the life of the process.

#include <cstdint>
#include <string>

namespace linkbridge {

// Module device address 0..3, the upper nibble of every chip command byte.
extern int DeviceAddress;
// 1 after InitUsb succeeded, 0 after CloseUsb.
extern int OpenFlag;
// Bridge descriptions gathered by InitUsb, index 1..20 (only 1 and 2 are filled).
extern std::string DeviceList[21];
// Values of the last AllRegRead, index 1..20; read back by GetRegs.
extern int32_t RegisterCopy[21];

} // namespace linkbridge
