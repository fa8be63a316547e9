// Wall time of the EEPROM transfers on the simulated module: a whole project
// (32 patterns and a 256-byte program), the read-back of everything, and how
// long a transfer takes to give up when the module fails in the middle
// (the driver's own one-second waits included).

#include "eeprom/eeprom_transfers.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

class QuietUi : public eeprom::TransferUi {
public:
    void showMessage(const QString &) override {}
    void showProgress(const QString &) override {}
    void hideProgress() override {}
    void letEventsRun() override {}
    QString languageText(int) const override { return {}; }
};

bool open()
{
    sim::clearFaults();
    if (UseSimulatedModule(1, nullptr) != 0 || InitUsb("Dual RS232 A") != 20)
        return false;
    SetDevAdd(1);
    return true;
}

pattern::PatternTable fullTable()
{
    pattern::PatternTable t = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    for (auto &r : t)
        r.setWord(regmap::RCOM, 0x43);
    return t;
}

void ProjectWrite(benchmark::State &state)
{
    if (!open())
        return state.SkipWithError("simulated module did not open");
    QuietUi ui;
    const pattern::PatternTable table = fullTable();
    const QByteArray program(256, '\x11');
    for (auto _ : state) {
        benchmark::DoNotOptimize(eeprom::writeDefinedPatterns(ui, table, false));
        benchmark::DoNotOptimize(eeprom::writeProgramBytes(ui, program));
    }
}
BENCHMARK(ProjectWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

void ReadBack(benchmark::State &state)
{
    if (!open())
        return state.SkipWithError("simulated module did not open");
    QuietUi ui;
    QTemporaryDir dir;
    const eeprom::ReadBackNames names = eeprom::readBackNames(dir.filePath("back"));
    for (auto _ : state)
        benchmark::DoNotOptimize(eeprom::readEepromToFiles(ui, names, "v"));
}
BENCHMARK(ReadBack)->UseRealTime()->Unit(benchmark::kMillisecond);

// Arg: the fault; a project write that meets it after 40 driver writes.
void GiveUpAfterFault(benchmark::State &state)
{
    QuietUi ui;
    const pattern::PatternTable table = fullTable();
    const auto fault = static_cast<sim::Fault>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (!open())
            return state.SkipWithError("simulated module did not open");
        sim::injectFault(fault, 40);
        state.ResumeTiming();
        benchmark::DoNotOptimize(eeprom::writeDefinedPatterns(ui, table, false));
    }
    sim::clearFaults();
}
BENCHMARK(GiveUpAfterFault)
    ->ArgName("fault")
    ->Arg(int(sim::Fault::Unplugged))
    ->Arg(int(sim::Fault::PartialWrites))
    ->Arg(int(sim::Fault::SilentReads))
    ->Arg(int(sim::Fault::EepromStuckBusy))
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
