#pragma once
// The EEPROM answers at device address 0: this selects it for the life of
// the object and gives the chip's address back afterwards.

#include "linkbridge/linkbridge.h"

class EepromAddress {
public:
    EepromAddress() : saved_(GetDevAdd()) { SetDevAdd(0); }
    ~EepromAddress() { SetDevAdd(saved_); }
    EepromAddress(const EepromAddress &) = delete;
    EepromAddress &operator=(const EepromAddress &) = delete;

private:
    int saved_;
};
