// Soak run of the link, not a test: one hour of 100 ms hardware-service
// ticks on the simulated module, on a fast-forwarded link clock, with the
// pattern designer's default profile started every ten seconds; then 10000
// InitUsb/CloseUsb cycles. Prints resident memory and open file descriptors
// along the way; what counts is the growth after the warm-up (goal: none).
//
// Usage: soak_bench [HOURS] [CYCLES]   (defaults 1 and 10000)

#include "service/device_link.h"
#include "service/link_service.h"
#include "common/register_map.h"
#include "linkbridge/link_clock.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"
#include "pattern/designer_rules.h"
#include "pattern/speed_profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace link_clock = linkbridge::link_clock;

// Resident set size in KiB, from /proc/self/status.
long residentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

int openDescriptors()
{
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

struct Sample {
    long rss;
    int fds;
};

Sample sample(const char *when)
{
    const Sample s{residentKib(), openDescriptors()};
    std::printf("%-34s RSS %7ld KiB   open fds %3d\n", when, s.rss, s.fds);
    std::fflush(stdout);
    return s;
}

// Time stands still unless a wait lets it pass; ticks move it 100 ms.
int64_t virtualNs = 0;

// The designer's execute on the form defaults: positioning, STAUD1.
pattern::DesignRegisters defaultExecute()
{
    pattern::ProfileState state;
    state = pattern::computeSpeedProfile(pattern::ProfileInputs{}, state);
    pattern::DesignRegisters r = state.registers;
    r.RCOM = pattern::commandCode(pattern::CommandSTAUD1);
    r.RMD = pattern::composeRmd(r.RMD, 4, false, false);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const double hours = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 10000;
    const long ticks = long(hours * 3600 * 10);
    constexpr long kWarmUpTicks = 600; // one minute
    constexpr long kExecuteEveryTicks = 100;

    link_clock::install([] { return virtualNs; }, [] { virtualNs += 10'000; });
    sim::useSimulatedModule(1, nullptr, [] { return virtualNs; });
    LinkbridgeDevice device;
    LinkService service(device,
                        LinkServiceNeeds::withoutWindows(
                            [](int) { return std::array<int64_t, 14>{}; }, [](int ms) { virtualNs += int64_t{ms} * link_clock::Millisecond; }),
                        LinkService::Ticks::ByCaller);

    const Sample start = sample("start");
    service.usbSearch(false);
    service.chipSearch();
    if (service.chipAddress() != 1) {
        std::fprintf(stderr, "soak_bench: simulated chip not found\n");
        return 1;
    }
    // The main window starts polling at the period the chip search chose.
    service.setPollPeriod(service.pollInterval());
    const pattern::DesignRegisters execute = defaultExecute();
    const auto wallStart = std::chrono::steady_clock::now();
    Sample warm{};
    long movingTicks = 0, executes = 0, finished = 0;
    bool wasMoving = false;
    for (long t = 1; t <= ticks; ++t) {
        if (t % kExecuteEveryTicks == 1) {
            // AI on: the start does not wait for the STA input.
            service.setAiFlag(true);
            service.designRegisters() = execute;
            service.runDesignedOperation();
            ++executes;
        }
        service.tick();
        virtualNs += int64_t{LinkService::kPollPeriodMs} * link_clock::Millisecond;
        if (service.linkFault() != 0 || service.pollPeriod() != LinkService::kPollPeriodMs) {
            std::fprintf(stderr, "soak_bench: link fault %d (poll period %d) at tick %ld\n", service.linkFault(),
                         service.pollPeriod(), t);
            return 1;
        }
        const bool moving = (uint32_t(service.registerValue(regmap::RSTS)) & 0x0F000000u) != 0;
        movingTicks += moving;
        finished += wasMoving && !moving;
        wasMoving = moving;
        if (t == kWarmUpTicks)
            warm = sample("after 1 min of ticks (warm-up)");
        if (t % 6000 == 0)
            sample((std::to_string(t / 600) + " min of ticks").c_str());
    }
    const double tickSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const Sample afterTicks = sample("after the ticks");
    std::printf("%ld ticks (%ld executes, %ld ran to the end, chip moving in %ld ticks) in %.1f s wall time\n",
                ticks, executes, finished, movingTicks, tickSeconds);
    device.CloseUsb();

    // The C interface, as a program that connects and disconnects over and
    // over would use it.
    const Sample beforeCycles = sample("before InitUsb/CloseUsb cycles");
    Sample cyclesWarm = beforeCycles;
    int failures = 0;
    for (int i = 1; i <= cycles; ++i) {
        if (InitUsb(LinkService::kBridgeDescription) != 20)
            ++failures;
        CloseUsb();
        if (i == 100)
            cyclesWarm = sample("after 100 cycles (warm-up)");
    }
    const Sample afterCycles = sample("after the cycles");
    std::printf("%d InitUsb/CloseUsb cycles, %d failed\n", cycles, failures);

    std::printf("\nticks:  RSS growth after warm-up %+ld KiB (from start %+ld KiB), fds %+d\n",
                afterTicks.rss - warm.rss, afterTicks.rss - start.rss, afterTicks.fds - start.fds);
    std::printf("cycles: RSS growth after warm-up %+ld KiB (whole run %+ld KiB), fds %+d\n",
                afterCycles.rss - cyclesWarm.rss, afterCycles.rss - beforeCycles.rss,
                afterCycles.fds - beforeCycles.fds);
    return failures ? 1 : 0;
}
