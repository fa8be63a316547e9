// CPU time of one idle link-service tick on the simulated module: the
// NoCsClk frame, the all-register read and the panel's twenty value texts.

#include "service/device_link.h"
#include "service/link_service.h"
#include "service/register_editor.h"
#include "common/register_map.h"
#include "linkbridge/sim/simulation_control.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

void BM_IdleServiceTick(benchmark::State &state)
{
    sim::useSimulatedModule(1, nullptr);
    LinkbridgeDevice device;
    LinkService service(device, LinkServiceNeeds::withoutWindows([](int) { return std::array<int64_t, 14>{}; }, [](int) {}),
                        LinkService::Ticks::ByCaller);
    // Does what the register panel does with each read: formats the value texts.
    QString texts[regmap::kRegisterCount + 1];
    QObject::connect(&service, &LinkService::registersRead, [&] {
        for (int i = 1; i <= regmap::kRegisterCount; ++i)
            texts[i] = regedit::valueText(i, service.registerValue(i), false);
    });
    service.usbSearch(false);
    service.chipSearch();
    if (service.chipAddress() != 1) {
        state.SkipWithError("simulated chip not found");
        return;
    }
    for (auto _ : state) {
        service.tick();
        benchmark::DoNotOptimize(service.registerValue(regmap::RSTS));
    }
    if (service.linkFault() != 0)
        state.SkipWithError("link fault during the ticks");
    device.CloseUsb();
}
BENCHMARK(BM_IdleServiceTick)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
