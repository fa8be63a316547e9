// CPU time of one idle hardware-service tick on the simulated module: the
// NoCsClk frame, the all-register read and the panel's twenty value texts.

#include "service/device_link.h"
#include "service/hardware_service.h"
#include "service/register_editor.h"
#include "common/register_map.h"
#include "linkbridge/sim/simulation_control.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// Does what the register panel does with each read: formats the value texts.
class PanelTextHost : public ServiceHost {
public:
    const ServiceRequests *requests = nullptr;
    void setPollTimerPeriod(int ms) override { period_ = ms; }
    int pollTimerPeriod() const override { return period_; }
    void refreshRegisterPanel() override
    {
        for (int i = 1; i <= regmap::kRegisterCount; ++i)
            texts_[i] = regedit::valueText(i, requests->RegisterImage[i], false);
    }

private:
    int period_ = 100;
    QString texts_[regmap::kRegisterCount + 1];
};

void BM_IdleServiceTick(benchmark::State &state)
{
    sim::useSimulatedModule(1, nullptr);
    LinkbridgeDevice device;
    PanelTextHost host;
    HardwareService service(device, host);
    host.requests = &service.requests();
    service.waitMs = [](int) {};
    service.usbSearch(false);
    service.chipSearch();
    if (service.requests().ChipAddress != 1) {
        state.SkipWithError("simulated chip not found");
        return;
    }
    for (auto _ : state) {
        service.tick();
        benchmark::DoNotOptimize(service.requests().RegisterImage[regmap::RSTS]);
    }
    if (service.requests().LinkFault != 0)
        state.SkipWithError("link fault during the ticks");
    device.CloseUsb();
}
BENCHMARK(BM_IdleServiceTick)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
