// The link through the real stack (LibftdiDriver, libftdi1, libusb) on an
// emulated FT2232 bridge with USB timing, beside the simulated driver with
// its USB timing model: the service timer's idle poll (wall time, 1 ms USB
// frames, CPU of the calling thread), a register write and a whole project
// EEPROM write (32 patterns, eight program pages and the marker).
//
//   build/bin/emulated_link_bench [POLLS]
//
// Re-executes itself under umockdev's preload. The emulated bridge's own
// work (umockdev's thread) is not in the calling thread's CPU; the process
// CPU column includes it.

#include "emulated/emulated_usb.h"

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/drivers/libftdi_driver.h"
#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/linkbridge.h"
#include "project_write_steps.h"
#include "linkbridge/sim/simulation_control.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int Chip = 2;

double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figures {
    double wallMs = 0, threadCpuUs = 0, processCpuUs = 0;
};

// Mean of `runs` calls of `step`, each after `pause` of quiet on the link.
Figures measure(int runs, std::chrono::milliseconds pause, const std::function<bool()> &step)
{
    Figures f;
    for (int i = 0; i < runs; ++i) {
        std::this_thread::sleep_for(pause);
        const double w0 = seconds(CLOCK_MONOTONIC), t0 = seconds(CLOCK_THREAD_CPUTIME_ID),
                     p0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        if (!step()) {
            std::printf("a step failed: %s\n", LinkBridgeLastError());
            std::exit(1);
        }
        f.wallMs += (seconds(CLOCK_MONOTONIC) - w0) * 1e3;
        f.threadCpuUs += (seconds(CLOCK_THREAD_CPUTIME_ID) - t0) * 1e6;
        f.processCpuUs += (seconds(CLOCK_PROCESS_CPUTIME_ID) - p0) * 1e6;
    }
    f.wallMs /= runs;
    f.threadCpuUs /= runs;
    f.processCpuUs /= runs;
    return f;
}

// The service timer's idle poll: both frames in one USB frame.
bool poll()
{
    int values[21];
    int clockUnsent = 0;
    return NoCsClkAllRegRead(values, &clockUnsent) == 0 && clockUnsent == 0;
}

bool registerWrite()
{
    NoCsClk();
    return SetRegVal(0x14, 4, 0x12, 0x34, 0, 0) == 0;
}


void run(const char *name, int polls)
{
    SetDevAdd(Chip);
    const Figures p = measure(polls, std::chrono::milliseconds(100), poll);
    const Figures r = measure(polls, std::chrono::milliseconds(20), registerWrite);
    const Figures e = measure(2, std::chrono::milliseconds(100), benchsteps::writeWholeProject);
    std::printf("%-34s | %6.2f ms %4.1f frames %6.0f us %6.0f us | %6.2f ms %6.0f us | %7.0f ms %7.0f ms\n", name,
                p.wallMs, p.wallMs, p.threadCpuUs, p.processCpuUs, r.wallMs, r.threadCpuUs, e.wallMs,
                e.processCpuUs / 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    if (!emulated::ensurePreloaded(argv)) {
        std::printf("umockdev's preload library is not installed\n");
        return 77;
    }
    const int polls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    static emulated::EmulatedUsb usb;
    emulated::BridgeSetup setup;
    setup.chipAddress = Chip;
    usb.addBridge(setup);
    if (!usb.available() || !usb.reason().empty()) {
        std::printf("umockdev cannot run here: %s\n", usb.reason().c_str());
        return 77;
    }
    std::printf("%-34s | %-44s | %-16s | %s\n", "", "idle poll: wall, frames, CPU thread, process",
                "register write", "project write: wall, CPU");

    usb.setUsbTiming(true);
    D2xxunit::UseDriver(std::make_shared<linkbridge::LibftdiDriver>());
    if (InitUsb("Dual RS232 A") != LINKBRIDGE_OPENED) {
        std::printf("the emulated bridge did not open: %s\n", LinkBridgeLastError());
        return 1;
    }
    run("real stack, emulated USB timing", polls);
    CloseUsb();

    usb.setUsbTiming(false);
    if (InitUsb("Dual RS232 A") == LINKBRIDGE_OPENED)
        run("real stack, emulated, no USB timing", polls);
    CloseUsb();

    auto module = std::make_shared<sim::Kvr48Module>(Chip, "");
    auto driver = std::make_shared<linkbridge::SimulatedDriver>(module);
    driver->setUsbTiming(true);
    D2xxunit::UseDriver(driver);
    if (InitUsb("Dual RS232 A") == LINKBRIDGE_OPENED)
        run("simulated driver, USB timing model", polls);
    CloseUsb();
    const auto c = usb.counters();
    std::printf("usbfs: %llu URBs, %llu empty reaps held\n", static_cast<unsigned long long>(c.submits),
                static_cast<unsigned long long>(c.emptyReaps));
    return 0;
}
