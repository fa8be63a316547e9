// Selecting the simulated module, the UseSimulatedModule export, and the
// fault switches tests use.

#include "linkbridge/sim/simulation_control.h"

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/drivers/libftdi_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/last_error.h"
#include "linkbridge/link_clock.h"
#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/kvr48_module.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace sim {

namespace {
// Keeps the selected simulated driver in a function-local static, so it exists from first use;
// null means real USB or nothing selected yet, and every accessor below checks that before
// reaching a module.
std::shared_ptr<linkbridge::SimulatedDriver> &current()
{
    static std::shared_ptr<linkbridge::SimulatedDriver> driver;
    return driver;
}

// Read when a PartialWrites fault activates, not when it is injected, so a setPartialWriteLimit
// call between injectFault and an armed activation still takes effect.
int partialLimit = 1;

// The old driver's handle would otherwise outlive the switch.
void closeOpenLink()
{
    CloseUsb();
}
} // namespace

int simulatedModuleCount()
{
    const char *value = std::getenv("LINKBRIDGE_SIM_MODULES");
    if (!value || !*value)
        return 0;
    // Digits only: no sign, blank or exponent slips through strtol.
    const std::string text = value;
    // At most three digits keeps stoi from overflowing and from throwing; "007" passes as 7, while
    // "0" passes this test and is then rejected by the range check.
    if (text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int n = std::stoi(text);
    return n >= 1 && n <= linkbridge::SimulatedDriver::MaxModules ? n : -1;
}

std::string moduleEepromFile(const std::string &file, int number, int count)
{
    if (file.empty() || count <= 1)
        return file;
    // "dir/simulated-module.eeprom" -> "dir/simulated-module-SIM2.eeprom"
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    // A dot counts as an extension only after the last slash: "a.d/mod" gives "a.d/mod-SIM2", and
    // "dir/m.eeprom" gives "dir/m-SIM2.eeprom".
    const size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : file.size();
    return file.substr(0, cut) + "-SIM" + std::to_string(number) + file.substr(cut);
}

bool useSimulatedModule(int chipAddress, const char *eepromFile, Hxm5847Chip::Clock clock)
{
    if (chipAddress < 0 || chipAddress > 3)
        return false;
    const int count = simulatedModuleCount();
    // The bad value is recorded as the last failure before anything is closed, so the current
    // driver and link stay as they were.
    if (count < 0) {
        linkbridge::last_error::set(linkbridge::last_error::Failure(LINKBRIDGE_FAILURE_BAD_SIM_MODULES)
                                        .saying(std::getenv("LINKBRIDGE_SIM_MODULES")));
        return false;
    }
    linkbridge::last_error::clear();
    closeOpenLink();
    const std::string file = eepromFile ? eepromFile : "";
    // With one module the clock is moved in; in the loop below each module gets its own copy of
    // the clock, since it is used again for the next module.
    if (count == 0) {
        auto module = std::make_shared<Kvr48Module>(chipAddress, file, std::move(clock));
        current() = std::make_shared<linkbridge::SimulatedDriver>(std::move(module));
    } else {
        std::vector<std::shared_ptr<Kvr48Module>> modules;
        for (int k = 1; k <= count; ++k)
            modules.push_back(std::make_shared<Kvr48Module>(chipAddress, moduleEepromFile(file, k, count), clock));
        current() = std::make_shared<linkbridge::SimulatedDriver>(std::move(modules));
    }
    // current() keeps its own reference, so simulatedModule and the fault switches reach the same
    // driver the link now uses.
    D2xxunit::UseDriver(current());
    return true;
}

void useRealUsb()
{
    closeOpenLink();
    current().reset();
    D2xxunit::UseDriver(std::make_shared<linkbridge::LibftdiDriver>());
}

Kvr48Module *simulatedModule()
{
    return current() ? &current()->module() : nullptr;
}

Hxm5847Chip *simulatedChip()
{
    return current() ? &current()->module().chip() : nullptr;
}

std::vector<uint8_t> eepromContents()
{
    if (!current())
        return {};
    const auto &bytes = current()->module().eeprom().contents();
    return {bytes.begin(), bytes.end()};
}

void setEepromContents(const std::vector<uint8_t> &bytes)
{
    if (current())
        current()->module().eeprom().setContents(bytes);
}

void injectFault(Fault fault, int afterWrites)
{
    auto driver = current();
    if (!driver)
        return;
    // The lambdas capture a plain pointer to the driver, and an armed one is handed to that same
    // driver's armFault.
    linkbridge::SimulatedDriver *d = driver.get();
    std::function<void()> activate;
    switch (fault) {
    case Fault::Unplugged:
        activate = [d] { d->setUnplugged(true); };
        break;
    case Fault::PartialWrites:
        activate = [d] { d->setWriteAcceptLimit(partialLimit); };
        break;
    case Fault::SilentReads:
        activate = [d] { d->setSilentReads(true); };
        break;
    case Fault::EepromStuckBusy:
        activate = [d] { d->module().eeprom().setStuckBusy(true); };
        break;
    case Fault::LateAnswer:
        activate = [d] {
            d->delayNextAnswer(int64_t{Dsspi::WaitLimitMs + 5} * linkbridge::link_clock::Millisecond);
        };
        break;
    }
    // Zero or a negative count activates the fault at once; otherwise the driver runs it after
    // that many more writes.
    if (afterWrites <= 0)
        activate();
    else
        driver->armFault(afterWrites, std::move(activate));
}

void clearFaults()
{
    if (auto driver = current()) {
        driver->disarmFaults();
        driver->setUnplugged(false);
        driver->setWriteAcceptLimit(-1);
        driver->setSilentReads(false);
        // -1 is the value this switch-off passes for the write limit and the answer delay.
        driver->delayNextAnswer(-1);
        driver->module().eeprom().setStuckBusy(false);
    }
}

void setPartialWriteLimit(int bytes)
{
    // A negative limit is clamped to 0.
    partialLimit = bytes < 0 ? 0 : bytes;
}

uint64_t driverWriteCount()
{
    return current() ? current()->writeCount() : 0;
}

void setUsbTiming(bool on)
{
    if (current())
        current()->setUsbTiming(on);
}

linkbridge::SimulatedDriver *simulatedDriver()
{
    return current().get();
}

} // namespace sim

extern "C" int UseSimulatedModule(int chipAddress, const char *eepromFile)
{
    // -1 always succeeds and returns to real USB; any other value outside 0..3 fails inside
    // useSimulatedModule and returns -1.
    if (chipAddress == -1) {
        sim::useRealUsb();
        return 0;
    }
    return sim::useSimulatedModule(chipAddress, eepromFile) ? 0 : -1;
}
