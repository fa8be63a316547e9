// Selecting the simulated module, the UseSimulatedModule export, and the
// fault switches tests use.

#include "linkbridge/sim/simulation_control.h"

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/drivers/libftdi_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/link_clock.h"
#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/kvr48_module.h"

namespace sim {

namespace {
std::shared_ptr<linkbridge::SimulatedDriver> &current()
{
    static std::shared_ptr<linkbridge::SimulatedDriver> driver;
    return driver;
}

int partialLimit = 1;

// The old driver's handle would otherwise outlive the switch.
void closeOpenLink()
{
    CloseUsb();
}
} // namespace

bool useSimulatedModule(int chipAddress, const char *eepromFile, Hxm5847Chip::Clock clock)
{
    if (chipAddress < 1 || chipAddress > 3)
        return false;
    closeOpenLink();
    auto module = std::make_shared<Kvr48Module>(chipAddress, eepromFile ? eepromFile : "", std::move(clock));
    current() = std::make_shared<linkbridge::SimulatedDriver>(std::move(module));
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
        driver->delayNextAnswer(-1);
        driver->module().eeprom().setStuckBusy(false);
    }
}

void setPartialWriteLimit(int bytes)
{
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

} // namespace sim

extern "C" int UseSimulatedModule(int chipAddress, const char *eepromFile)
{
    if (chipAddress == -1) {
        sim::useRealUsb();
        return 0;
    }
    return sim::useSimulatedModule(chipAddress, eepromFile) ? 0 : -1;
}
