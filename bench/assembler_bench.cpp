// Assembling a source of 10000 lines, the editor's limit: 256 labels, a full
// 255-byte program whose jumps use them, and comment lines in between.

#include "program/assembler.h"
#include "program/command_table.h"
#include "program/program_files.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// Builds the benchmark source line by line: a label every 39 lines while labels remain, a two-byte
// JNZ and a one-byte P command on the lines just after, blank lines on multiples of 3, and remarks
// everywhere else. For example, the first lines are ":label_0", then with label already 1 "JNZ
// REG1 label_0", then "P1", then a blank line.
QStringList fullSource()
{
    QStringList lines;
    int codeBytes = 0;
    int label = 0;
    for (int i = 0; i < seqprog::kMaxSourceLines; ++i) {
        if (i % 39 == 0 && label < seqprog::kLabelCapacity) {
            lines << QStringLiteral(":label_%1").arg(label++);
        } else if (i % 40 == 1 && codeBytes + 2 <= 254) {
            // label / 4 is below label whenever label is at least 1, so every jump targets a label
            // already defined above it.
            lines << QStringLiteral("JNZ REG%1  label_%2   # loop back").arg(label % 16).arg(label / 4);
            codeBytes += 2;
        } else if (i % 40 == 2 && codeBytes + 1 <= 254) {
            lines << QStringLiteral("P%1                # run pattern").arg(label % 32);
            codeBytes += 1;
        } else if (i % 3 == 0) {
            lines << QString();
        } else {
            lines << QStringLiteral("# step %1: the motion waits here for the sensor and then continues").arg(i);
        }
    }
    // The last line becomes HALT whatever it held, which is why the counted code bytes stop at
    // 254.
    lines.last() = QStringLiteral("HALT");
    return lines;
}

const CommandTable &commands()
{
    // Loaded on the first call only; each later call returns the same table without reading the
    // file again.
    static const CommandTable table = [] {
        CommandTable t;
        loadCommandFile(TEST_SOURCE_DIR "/data/commands/VAZ_COM.kvr", &t);
        return t;
    }();
    return table;
}

void BM_Assemble10000Lines(benchmark::State &state)
{
    const QStringList lines = fullSource();
    const auto defined = [](int) { return true; };
    seqprog::AssemblyResult r;
    for (auto _ : state) {
        r = seqprog::assemble(lines, commands(), defined);
        benchmark::DoNotOptimize(r);
    }
    // r holds the result of the final iteration, so the check and counters describe the last
    // assembly.
    if (!r.ok)
        state.SkipWithError("the benchmark source does not assemble");
    state.counters["program_bytes"] = r.image.length;
    state.counters["labels"] = double(r.labels.size());
}
BENCHMARK(BM_Assemble10000Lines)->Unit(benchmark::kMillisecond);

// What `seqtool assemble` does after reading the file: decode and split the
// bytes, assemble, format the image.
void BM_SourceBytesToImageText(benchmark::State &state)
{
    // The source is formatted to bytes once outside the loop, so each iteration pays for parsing
    // it as well as assembling it.
    const QByteArray bytes = seqprog::formatProgramSource(fullSource());
    const auto defined = [](int) { return true; };
    for (auto _ : state) {
        const seqprog::AssemblyResult r = seqprog::assemble(seqprog::parseProgramSource(bytes), commands(), defined);
        benchmark::DoNotOptimize(seqprog::formatProgramImage(r.image));
    }
}
BENCHMARK(BM_SourceBytesToImageText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
