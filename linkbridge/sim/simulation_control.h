#pragma once
// C++ control of the simulated module for tests and tools: select it (with a
// test clock for the chip if wanted), reach its chip and EEPROM, and inject
// faults into the link. The C export UseSimulatedModule does the selection for
// C callers.

#include "linkbridge/sim/hxm5847_chip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace linkbridge {
class SimulatedDriver;
}

namespace sim {

class Kvr48Module;

// Selects a fresh simulated module for the next InitUsb: chip at chipAddress
// (0..3; at 0 it shares the address with the EEPROM, see Kvr48Module),
// EEPROM kept in eepromFile (in memory when null or empty). An open link is
// closed first. False for a chip address outside 0..3, and for a
// LINKBRIDGE_SIM_MODULES that is not a whole number 1..32 (the reason kept as
// the last failure); nothing changes then.
// LINKBRIDGE_SIM_MODULES=N (1..32) lists N numbered modules instead, each
// with its own chip and EEPROM; with N > 1 module k keeps its EEPROM in
// eepromFile with "-SIMk" before the extension.
bool useSimulatedModule(int chipAddress, const char *eepromFile, Hxm5847Chip::Clock clock = {});
// Goes back to real USB (closes an open link first).
void useRealUsb();

// N of LINKBRIDGE_SIM_MODULES: 0 when unset or empty, -1 when it is not a
// whole number 1..32.
int simulatedModuleCount();
// The EEPROM file of module `number` (1-based) of `count`.
std::string moduleEepromFile(const std::string &file, int number, int count);

// The selected simulated driver (all its modules), or nullptr.
linkbridge::SimulatedDriver *simulatedDriver();

// The selected module, or nullptr when real USB is in use.
Kvr48Module *simulatedModule();
// Its chip (e.g. to set input lines), or nullptr.
Hxm5847Chip *simulatedChip();
// EEPROM contents (4096 bytes; empty without a simulated module).
std::vector<uint8_t> eepromContents();
// Replaces the EEPROM contents (missing bytes erased, 0xFF) and saves them.
void setEepromContents(const std::vector<uint8_t> &bytes);

enum class Fault {
    Unplugged,       // the bridge disappears: listing finds nothing, the open handle fails
    PartialWrites,   // each write accepts only part of its bytes (see partialWriteLimit)
    SilentReads,     // the engine's answers never arrive
    EepromStuckBusy, // the EEPROM never leaves its write cycle
    LateAnswer,      // the next answer arrives 5 ms after the link's wait limit ran out
};

// Turns a fault on now, or after that many further driver writes have gone
// through normally (to hit the middle of a procedure).
void injectFault(Fault fault, int afterWrites = 0);
// Turns every fault off (a lost handle stays lost until the next InitUsb).
void clearFaults();
// Bytes a write accepts while PartialWrites is on (default 1).
void setPartialWriteLimit(int bytes);
// Driver writes made so far: count a procedure's writes to aim a fault.
uint64_t driverWriteCount();

// The simulated bridge's USB timing (see SimulatedDriver), for the selected
// module; it starts as LINKBRIDGE_SIM_USB_TIMING says.
void setUsbTiming(bool on);

} // namespace sim
