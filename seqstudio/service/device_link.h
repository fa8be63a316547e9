#pragma once
// The device operations the main window and its service timer use, as one
// interface. LinkbridgeDevice forwards each call to liblinkbridge; tests put a
// recorder in front of it to see the order of the calls on the wire.

#include "linkbridge/linkbridge.h"

#include <cstdint>
#include <string>
#include <vector>

class DeviceLink {
public:
    virtual ~DeviceLink() = default;
    virtual int InitUsb(const char *description) = 0;
    // Opens the bridge with this serial number or USB port path.
    virtual int InitUsbBySelector(const char *selector) = 0;
    // Every bridge channel attached; false with the reason when listing failed.
    virtual bool listBridges(std::vector<LinkBridgeInfo> *listing, std::string *reason) = 0;
    virtual int CloseUsb() = 0;
    virtual int NoCsClk() = 0;
    virtual int AllRegRead(int *values) = 0;
    // NoCsClk then AllRegRead; *clockUnsent gets NoCsClk's result. The library
    // sends both frames in one USB frame; here, as two calls.
    virtual int NoCsClkAllRegRead(int *values, int *clockUnsent)
    {
        *clockUnsent = NoCsClk();
        return AllRegRead(values);
    }
    virtual int SetRegVal(uint8_t addr, uint16_t count, uint8_t b1, uint8_t b2, uint8_t b3,
                          uint8_t b4) = 0;
    virtual int SetComVal(uint8_t code) = 0;
    virtual int SetDevAdd(int address) = 0;
    virtual int SetWEN(int disable) = 0;
    virtual int SpiStatusRead(int *unsent) = 0;
    virtual int AllOperation(const uint8_t *image) = 0;
    virtual int SetFileData4Reg(const uint8_t *image) = 0;
    virtual int ReadFromRom(uint16_t address, uint8_t length, uint8_t *out) = 0;
    // Why the last frame that failed since the open did so (LINKBRIDGE_LINK_*).
    virtual int linkFault() { return LINKBRIDGE_LINK_OK; }
};

class LinkbridgeDevice final : public DeviceLink {
public:
    int InitUsb(const char *description) override;
    int InitUsbBySelector(const char *selector) override;
    bool listBridges(std::vector<LinkBridgeInfo> *listing, std::string *reason) override;
    int CloseUsb() override;
    int NoCsClk() override;
    int AllRegRead(int *values) override;
    int NoCsClkAllRegRead(int *values, int *clockUnsent) override;
    int SetRegVal(uint8_t addr, uint16_t count, uint8_t b1, uint8_t b2, uint8_t b3,
                  uint8_t b4) override;
    int SetComVal(uint8_t code) override;
    int SetDevAdd(int address) override;
    int SetWEN(int disable) override;
    int SpiStatusRead(int *unsent) override;
    int AllOperation(const uint8_t *image) override;
    int SetFileData4Reg(const uint8_t *image) override;
    int ReadFromRom(uint16_t address, uint8_t length, uint8_t *out) override;
    int linkFault() override;
};
