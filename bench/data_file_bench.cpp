// Reading and writing a full EEPROM data file (32 patterns), the way the
// designer's import and save and project loading do it.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "pattern/eeprom_data_file.h"
#include "base/text_file.h"

namespace {

pattern::PatternTable fullTable()
{
    using namespace pattern;
    // Starts from the initial table for the default design registers, so any field not set below
    // keeps its initial value.
    PatternTable table = initialPatternTable(defaultDesignRegisters());
    for (int n = 0; n < kPatternCount; ++n) {
        PatternRecord &r = table[n];
        // The comment mixes non-ASCII text with the number, so writing and reading it involve more
        // than plain ASCII; n=3 gives "送り パターン 3".
        r.comment = QString::fromUtf8("送り パターン %1").arg(n);
        r.workValues = {"20000", "100000", "9.8304", "1000", "200", "300"};
        r.commandIndex = CommandSTAUD1;
        r.modeIndex = 4;
        // Even pattern numbers get 'P' and odd ones 'M', so both directions appear in the file.
        r.direction = n % 2 ? 'M' : 'P';
        r.words = {0, 0x008862C4, 0, 0, 387, 258, 239, 3149, 200, 4000, 0, 100000, 0x1085, 0x43};
    }
    return table;
}

// Each iteration rewrites the same path; the temporary directory and the file go away when the
// function returns.
void BM_DataFileWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.edt");
    const pattern::PatternTable table = fullTable();
    for (auto _ : state) {
        if (!pattern::writeEepromDataFile(path, table, "PCver 1.04"))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_DataFileWrite)->Unit(benchmark::kMicrosecond);

void BM_DataFileRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.edt");
    // The file is written once before the loop, so only reading is timed.
    pattern::writeEepromDataFile(path, fullTable(), "PCver 1.04");
    // A single table is reused, so each read overwrites what the previous iteration loaded.
    pattern::PatternTable table = pattern::initialPatternTable(pattern::defaultDesignRegisters());
    for (auto _ : state) {
        if (!pattern::readEepromDataFile(path, table))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_DataFileRead)->Unit(benchmark::kMicrosecond);

// The floor of every save: the atomic write (QSaveFile, flushed to disk) of
// the same bytes, without producing them.
void BM_AtomicWriteOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.edt");
    // The bytes are formatted once before the loop, so each iteration times only the atomic write.
    const QByteArray bytes = pattern::formatEepromDataFile(fullTable(), "PCver 1.04");
    for (auto _ : state) {
        if (!textfile::writeAtomically(path, bytes))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_AtomicWriteOnly)->Unit(benchmark::kMicrosecond);

// The text work alone, without the file system.
void BM_DataFileFormat(benchmark::State &state)
{
    const pattern::PatternTable table = fullTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern::formatEepromDataFile(table, "PCver 1.04"));
}
BENCHMARK(BM_DataFileFormat)->Unit(benchmark::kMicrosecond);

void BM_DataFileParse(benchmark::State &state)
{
    // Formatted once, then parsed repeatedly into the same table; the parse result is not checked.
    const QByteArray bytes = pattern::formatEepromDataFile(fullTable(), "PCver 1.04");
    pattern::PatternTable table = pattern::initialPatternTable(pattern::defaultDesignRegisters());
    for (auto _ : state) {
        pattern::parseEepromDataFile(bytes, table);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_DataFileParse)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
