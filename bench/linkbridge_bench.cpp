// The link library on the simulated module.
//
// CPU time (the simulated bridge answering at once): one idle poll of the
// service timer (NoCsClk + AllRegRead) and one pattern write (SetRom).
//
// Wall time with the simulated bridge's USB timing on (every USB transfer
// ends at a 1 ms frame boundary, the 16 ms latency timer, "send immediate"):
// the idle poll and a full project EEPROM write (32 patterns, eight program
// pages and the marker), each as the library does it now (/2), as it did
// while it purged before every answer frame (/1), and as it did before its
// read frames ended with "send immediate" and its reads asked for exactly the
// bytes expected (/0): then every answer waited for the latency timer, and
// every read for one more USB transfer that brought nothing. The CPU column
// of the USB benchmarks is the processor time the waits cost.

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/link_clock.h"
#include "linkbridge/linkbridge.h"
#include "project_write_steps.h"
#include "linkbridge/sim/kvr48_module.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

namespace linkclock = linkbridge::link_clock;
using linkbridge::UsbStatus;

bool openSimulatedModule()
{
    static const bool open = UseSimulatedModule(1, nullptr) == 0 && InitUsb("Dual RS232 A") == 20;
    SetDevAdd(1);
    return open;
}

void IdlePoll(benchmark::State &state)
{
    if (!openSimulatedModule()) {
        state.SkipWithError("simulated module did not open");
        return;
    }
    int values[21] = {};
    int clockUnsent = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(NoCsClkAllRegRead(values, &clockUnsent));
}
BENCHMARK(IdlePoll)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void PatternWrite(benchmark::State &state)
{
    if (!openSimulatedModule()) {
        state.SkipWithError("simulated module did not open");
        return;
    }
    std::array<unsigned char, LINKBRIDGE_OPERATION_IMAGE_SIZE> image{};
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(i + 1);
    int pattern = 0;
    for (auto _ : state) {
        int unsent = 0;
        const int result = SetRom(pattern++ & 31, image.data(), &unsent);
        if (result != 0) {
            state.SkipWithError("SetRom failed");
            break;
        }
    }
}
BENCHMARK(PatternWrite)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The bridge as the library used it before: the trailing send immediate of
// each read frame never reaches the bridge, nothing is purged, and a read
// waits for the answer and then for one more latency period, as libftdi1
// does when asked for 4096 bytes (its second USB transfer brings only the
// bridge's status bytes, when the latency timer runs out).
class BeforeSendImmediate : public linkbridge::UsbDriver {
public:
    explicit BeforeSendImmediate(std::shared_ptr<linkbridge::SimulatedDriver> inner) : inner_(std::move(inner)) {}

    UsbStatus write(const uint8_t *data, uint32_t count, uint32_t &accepted) override
    {
        static const uint8_t answerEnd[] = {0x80, 0x18, 0xFB, 0x87};
        const bool strip = (count >= 4 && std::equal(answerEnd, answerEnd + 4, data + count - 4))
            || (count == 2 && (data[0] == 0xAA || data[0] == 0xAB) && data[1] == 0x87);
        const UsbStatus s = inner_->write(data, strip ? count - 1 : count, accepted);
        if (strip && accepted == count - 1)
            accepted = count;
        return s;
    }
    UsbStatus read(uint8_t *buffer, uint32_t wanted, uint32_t &got) override
    {
        const int64_t giveUp = linkclock::now() + 1000 * linkclock::Millisecond;
        uint32_t waiting = 0;
        while (inner_->queueStatus(waiting) == 0 && waiting == 0 && linkclock::now() < giveUp)
            linkclock::idle();
        if (waiting > 0)
            linkclock::sleepUntil(linkclock::now() + 16 * linkclock::Millisecond);
        return inner_->read(buffer, wanted, got);
    }
    UsbStatus purge(uint32_t) override { return 0; }

    UsbStatus deviceCount(uint32_t &count) override { return inner_->deviceCount(count); }
    UsbStatus deviceDescription(uint32_t i, std::string &d) override { return inner_->deviceDescription(i, d); }
    UsbStatus deviceSerialNumber(uint32_t i, std::string &s) override { return inner_->deviceSerialNumber(i, s); }
    UsbStatus openByDescription(const std::string &d) override { return inner_->openByDescription(d); }
    UsbStatus openBySerialNumber(const std::string &s) override { return inner_->openBySerialNumber(s); }
    UsbStatus openByIndex(uint32_t i) override { return inner_->openByIndex(i); }
    UsbStatus close() override { return inner_->close(); }
    UsbStatus queueStatus(uint32_t &bytes) override { return inner_->queueStatus(bytes); }
    UsbStatus setLatencyTimer(uint8_t ms) override { return inner_->setLatencyTimer(ms); }
    UsbStatus setBitMode(uint8_t mask, uint8_t mode) override { return inner_->setBitMode(mask, mode); }

private:
    std::shared_ptr<linkbridge::SimulatedDriver> inner_;
};

// The link as it was before it purged only when dirty: the driver reports
// bytes on the host side before every answer frame, so every one purges.
class PurgeEveryFrame : public linkbridge::SimulatedDriver {
public:
    using SimulatedDriver::SimulatedDriver;
    bool dropHostBytes() override
    {
        SimulatedDriver::dropHostBytes();
        return true;
    }
};

// A fresh simulated module with USB timing, opened as now (3: writes that
// nothing waits for submitted together), with every write waited for (2),
// with a purge before every answer frame (1), or as before "send
// immediate" (0).
bool openTimedModule(int64_t how)
{
    CloseUsb();
    auto module = std::make_shared<sim::Kvr48Module>(1, "");
    std::shared_ptr<linkbridge::SimulatedDriver> driver = how == 1
        ? std::make_shared<PurgeEveryFrame>(module)
        : std::make_shared<linkbridge::SimulatedDriver>(module);
    driver->setUsbTiming(true);
    driver->setSubmitsWrites(how == 3);
    if (how != 0)
        D2xxunit::UseDriver(driver);
    else
        D2xxunit::UseDriver(std::make_shared<BeforeSendImmediate>(driver));
    SetDevAdd(1);
    return InitUsb("Dual RS232 A") == 20;
}

void UsbIdlePoll(benchmark::State &state)
{
    if (!openTimedModule(state.range(0))) {
        state.SkipWithError("simulated module did not open");
        return;
    }
    int values[21] = {};
    int clockUnsent = 0;
    for (auto _ : state) {
        if (NoCsClkAllRegRead(values, &clockUnsent) != 0 || clockUnsent != 0) {
            state.SkipWithError("the poll failed");
            break;
        }
    }
    CloseUsb();
}
BENCHMARK(UsbIdlePoll)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);


void UsbProjectWrite(benchmark::State &state)
{
    if (!openTimedModule(state.range(0))) {
        state.SkipWithError("simulated module did not open");
        return;
    }
    for (auto _ : state) {
        if (!benchsteps::writeWholeProject()) {
            state.SkipWithError("project write failed");
            break;
        }
    }
    CloseUsb();
}
BENCHMARK(UsbProjectWrite)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// A bridge that never answers: one status read waits out the link's wait
// limit. The CPU column is the processor time that wait costs.
void UsbSilentRead(benchmark::State &state)
{
    CloseUsb();
    auto module = std::make_shared<sim::Kvr48Module>(1, "");
    auto driver = std::make_shared<linkbridge::SimulatedDriver>(module);
    driver->setUsbTiming(true);
    D2xxunit::UseDriver(driver);
    SetDevAdd(1);
    if (InitUsb("Dual RS232 A") != 20) {
        state.SkipWithError("simulated module did not open");
        return;
    }
    driver->setSilentReads(true);
    for (auto _ : state) {
        int unsent = 0;
        SpiStatusRead(&unsent);
        if (unsent == 0) {
            state.SkipWithError("the silent bridge answered");
            break;
        }
    }
    driver->setSilentReads(false);
    CloseUsb();
}
BENCHMARK(UsbSilentRead)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
