#pragma once
// The request mailbox between the windows and the hardware service, and the
// state of the link. Windows leave requests here; the service tick serves
// them in a fixed order.

#include "common/register_map.h"
#include "pattern/pattern_table.h"

#include <array>
#include <cstdint>

// The request mailbox and the link state, owned by the main window and read
// and written by every window.
struct ServiceRequests {
    // Request codes acted on: 1, 2, 3, 16, 17, 20, 60, 97, 98; 0 = none.
    int ServiceState = 0;
    int PendingCommand = 0;       // chip command code; 0 = none
    int RunPatternNumber = 0;     // pattern record that request 97 starts
    int PendingPatternWrite = -1; // pattern number to write into the EEPROM; -1 = none
    int RegisterWriteRequest = 0; // 1 = dialog confirmed; 999 = write the panel's bytes
    int StopProgramTimer = 0;     // 1 = stop the program window's run timer
    int ServiceBusy = 0;          // 1 while the tick carries out an action
    int LinkFault = 0;            // unsent bytes of the last device operation
    regmap::RegisterImage RegisterImage{};
    std::array<int64_t, 15> WorkingRegisters{}; // 1..14
    double RiopValue = 0;
    int AiFlag = 0;
    int RiFlag = 0;
    // The pattern designer's computed register values (request 1).
    pattern::DesignRegisters DesignRegisters = pattern::defaultDesignRegisters();

    // Link state.
    int LinkUp = 0;
    int PollInterval = 0;
    int ChipAddress = -1;
};
