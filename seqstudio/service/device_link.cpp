/*
 * Implements LinkbridgeDevice by forwarding each operation to the liblinkbridge function of the
 * same name, with arguments and results passed through unchanged. The two exceptions are
 * listBridges, which uses the bridge chooser's listing helper, and linkFault, which reads
 * LinkBridgeLinkFault.
 */
#include "service/device_link.h"

#include "linkbridge/linkbridge.h"
#include "service/bridge_choice.h"

// The leading :: selects the library's free function; without it, each call would resolve to the
// member itself and recurse.
int LinkbridgeDevice::InitUsb(const char *description) { return ::InitUsb(description); }
int LinkbridgeDevice::InitUsbBySelector(const char *selector) { return ::InitUsbBySelector(selector); }
// Delegates so that the listing and its failure reason come from the same helper the bridge
// chooser uses.
bool LinkbridgeDevice::listBridges(std::vector<LinkBridgeInfo> *listing, std::string *reason)
{
    return bridgechoice::listBridges(listing, reason);
}
int LinkbridgeDevice::CloseUsb() { return ::CloseUsb(); }
int LinkbridgeDevice::linkFault() { return ::LinkBridgeLinkFault(); }
int LinkbridgeDevice::NoCsClk() { return ::NoCsClk(); }
int LinkbridgeDevice::AllRegRead(int *values) { return ::AllRegRead(values); }
// Overrides the base class's two-call default, so the real device goes through the library's
// combined call; *clockUnsent gets whatever the library writes there.
int LinkbridgeDevice::NoCsClkAllRegRead(int *values, int *clockUnsent)
{
    return ::NoCsClkAllRegRead(values, clockUnsent);
}
int LinkbridgeDevice::SetRegVal(uint8_t addr, uint16_t count, uint8_t b1, uint8_t b2, uint8_t b3,
                                uint8_t b4)
{
    return ::SetRegVal(addr, count, b1, b2, b3, b4);
}
int LinkbridgeDevice::SetComVal(uint8_t code) { return ::SetComVal(code); }
int LinkbridgeDevice::SetDevAdd(int address) { return ::SetDevAdd(address); }
int LinkbridgeDevice::SetWEN(int disable) { return ::SetWEN(disable); }
int LinkbridgeDevice::SpiStatusRead(int *unsent) { return ::SpiStatusRead(unsent); }
int LinkbridgeDevice::AllOperation(const uint8_t *image) { return ::AllOperation(image); }
int LinkbridgeDevice::SetFileData4Reg(const uint8_t *image) { return ::SetFileData4Reg(image); }
int LinkbridgeDevice::ReadFromRom(uint16_t address, uint8_t length, uint8_t *out)
{
    return ::ReadFromRom(address, length, out);
}
