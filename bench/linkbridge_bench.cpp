// CPU time of the link library on the simulated module: one idle poll of the
// service timer (NoCsClk + AllRegRead, 73 bytes on the wire) and one whole
// pattern write (SetRom).

#include "linkbridge/linkbridge.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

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
    for (auto _ : state) {
        NoCsClk();
        benchmark::DoNotOptimize(AllRegRead(values));
    }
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

} // namespace

BENCHMARK_MAIN();
