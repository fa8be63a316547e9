// The program window with a source of 10000 lines, the editor's limit:
// opening it (file read, editor filled) and assembling it from the window
// (both passes, the image file, the code-line colours and the reset step).
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/program_window_bench

#include "core/app_state.h"
#include "program/command_table.h"
#include "program_windows/program_editor_widget.h"
#include "program/program_files.h"
#include "program_windows/program_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// 250 parts of 40 lines, each under a label: the first 65 count a register
// down, the first 25 of those loop back to their label (a 246-byte program);
// the rest of the lines are remarks and blank lines.
QStringList bigSource()
{
    QStringList lines;
    for (int i = 0; i < seqprog::kMaxSourceLines - 1; ++i) {
        const int k = i / 40;
        if (i % 40 == 0)
            lines << QStringLiteral(":part%1").arg(k);
        else if (i % 40 == 1 && k < 65)
            lines << QStringLiteral("    REG%1  %2        # counter of part %3").arg(k % 16).arg(k + 1).arg(k);
        else if (i % 40 == 2 && k < 65)
            lines << QStringLiteral("    DEC%1").arg(k % 16);
        else if (i % 40 == 3 && k < 25)
            lines << QStringLiteral("    JNZ REG%1  part%2").arg(k % 16).arg(k);
        else
            lines << (i % 2 ? QString() : QStringLiteral("# part %1 waits here for the sensor, then goes on").arg(k));
    }
    lines << QStringLiteral("    HALT");
    return lines;
}

struct Fixture {
    QTemporaryDir dir;
    // No device work happens here: the window only assembles and colours.
    LinkbridgeDevice device;
    // The link service is never ticked here.
    AppState state{device, LinkServiceNeeds::withoutWindows(nullptr, [](int) {})};
    CommandTable commands;
    std::unique_ptr<ProgramWindow> window;

    Fixture()
    {
        loadCommandFile(TEST_SOURCE_DIR "/data/commands/VAZ_COM.kvr", &commands);
        seqprog::writeProgramSource(dir.filePath("big.vaz"), bigSource());
        window = std::make_unique<ProgramWindow>(state, commands);
        window->show();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenTenThousandLines(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.window->loadProjectProgram(f.dir.path(), "big");
        QCoreApplication::processEvents();
    }
    if (f.window->editor()->blockCount() != seqprog::kMaxSourceLines)
        state.SkipWithError("the source did not load whole");
}
BENCHMARK(BM_OpenTenThousandLines)->Unit(benchmark::kMillisecond);

void BM_AssembleAndColourFromTheWindow(benchmark::State &state)
{
    Fixture &f = fixture();
    f.window->loadProjectProgram(f.dir.path(), "big");
    for (auto _ : state) {
        f.window->assemble();
        QCoreApplication::processEvents();
    }
    if (f.window->editorState() != ProgramWindow::EditorState::Coloured)
        state.SkipWithError("the source did not assemble");
    state.counters["coloured_lines"] = double(f.window->editor()->extraSelections().size());
}
BENCHMARK(BM_AssembleAndColourFromTheWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
