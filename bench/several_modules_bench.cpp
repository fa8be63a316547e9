// Several simulated modules from one process, with the simulated bridge's
// USB timing (1 ms frames, answers after "send immediate"):
//
//   poll N      N modules (8 and 32), one thread and one handle each, every
//               thread polling its module (NoCsClkAllRegRead) as the service
//               timer does: the wall time of one poll, in USB frames.
//   every-module   the demo project written into 1, 8 and 32 modules:
//               processes: `seqtool eeprom write --every-module --simulate`
//               (one process per module, as seqtool does it);
//               threads: the same transfers (patterns in use, program) from
//               one process, a thread and a handle per module, each thread
//               lending its handle to the transfer code (LinkBridgeMakeCurrent).
//
// Run from the build folder: build/bin/several_modules_bench [repetitions].
// It reads the staged data and seqtool beside itself.

#include "eeprom/eeprom_transfers.h"
#include "eeprom/project_image.h"
#include "linkbridge/linkbridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

class SilentUi : public eeprom::TransferUi {
public:
    void showMessage(const QString &text) override { last = text; }
    void showProgress(const QString &) override {}
    void hideProgress() override {}
    void letEventsRun() override {}
    QString languageText(int n) const override { return QStringLiteral("(message %1)").arg(n); }
    QString last;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void selectModules(int count)
{
    setenv("LINKBRIDGE_SIM_MODULES", std::to_string(count).c_str(), 1);
    setenv("LINKBRIDGE_SIM_USB_TIMING", "1", 1);
    if (UseSimulatedModule(1, nullptr) != 0) {
        std::fprintf(stderr, "the simulated modules could not be selected: %s\n", LinkBridgeLastError());
        std::exit(1);
    }
}

std::vector<LinkBridgeHandle *> openAll(int count)
{
    std::vector<LinkBridgeHandle *> handles;
    for (int k = 1; k <= count; ++k) {
        LinkBridgeHandle *h = nullptr;
        if (LinkBridgeOpen(("SIM" + std::to_string(k)).c_str(), &h, nullptr) != LINKBRIDGE_OPENED) {
            std::fprintf(stderr, "SIM%d: %s\n", k, LinkBridgeOpenError());
            std::exit(1);
        }
        handles.push_back(h);
    }
    return handles;
}

// Median wall time of one poll over every thread's polls, in milliseconds.
double pollFrames(int count, int polls)
{
    selectModules(count);
    std::vector<LinkBridgeHandle *> handles = openAll(count);
    std::vector<std::vector<double>> times(static_cast<size_t>(count));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < count; ++k)
        threads.emplace_back([&, k] {
            LinkBridgeHandle *h = handles[static_cast<size_t>(k)];
            LinkBridgeSetDevAdd(h, 1);
            int values[21];
            for (int i = 0; i < polls; ++i) {
                QElapsedTimer t;
                t.start();
                if (LinkBridgeNoCsClkAllRegRead(h, values, nullptr) != 0)
                    ++failures;
                times[static_cast<size_t>(k)].push_back(double(t.nsecsElapsed()) / 1e6);
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (LinkBridgeHandle *h : handles)
        LinkBridgeClose(h);
    if (failures > 0)
        std::fprintf(stderr, "%d polls failed\n", int(failures));
    std::vector<double> all;
    for (const auto &v : times)
        all.insert(all.end(), v.begin(), v.end());
    return median(all);
}

// The staged data beside this program, copied into a scratch folder (the
// simulated modules' EEPROM files are made there).
QString scratchWithData(QTemporaryDir &dir)
{
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString &item : {QStringLiteral("Language"), QStringLiteral("commands"), QStringLiteral("demo")}) {
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), bin + "/" + item, dir.path() + "/"});
    }
    return dir.path();
}

double everyModuleProcesses(int count, const QString &folder)
{
    QProcess seqtool;
    seqtool.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LINKBRIDGE_SIM_MODULES"), QString::number(count));
    env.insert(QStringLiteral("LINKBRIDGE_SIM_USB_TIMING"), QStringLiteral("1"));
    seqtool.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    seqtool.start(QCoreApplication::applicationDirPath() + "/seqtool",
                  {QStringLiteral("eeprom"), QStringLiteral("write"), QStringLiteral("demo/demo1.vxj"),
                   QStringLiteral("--every-module"), QStringLiteral("--simulate")});
    seqtool.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (seqtool.exitCode() != 0)
        std::fprintf(stderr, "seqtool exited %d: %s\n", seqtool.exitCode(),
                     seqtool.readAllStandardError().constData());
    return ms;
}

double everyModuleThreads(int count, const QString &folder)
{
    eeprom::EepromImage project;
    QString error;
    if (!eeprom::loadProjectImage(folder + "/demo/demo1.vxj", &project, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    QElapsedTimer t;
    t.start();
    selectModules(count);
    std::vector<LinkBridgeHandle *> handles = openAll(count);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < count; ++k)
        threads.emplace_back([&, k] {
            LinkBridgeMakeCurrent(handles[static_cast<size_t>(k)]);
            SetDevAdd(0);
            SilentUi ui;
            if ((project.patterns && eeprom::writeDefinedPatterns(ui, project.table, false) != 0)
                || (project.program && eeprom::writeProgramBytes(ui, project.image) != eeprom::ProgramWritten))
                ++failures;
            LinkBridgeMakeCurrent(nullptr);
        });
    for (std::thread &th : threads)
        th.join();
    for (LinkBridgeHandle *h : handles)
        LinkBridgeClose(h);
    if (failures > 0)
        std::fprintf(stderr, "%d modules failed\n", int(failures));
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::printf("poll from one process, one thread per module, USB timing (1 ms frames):\n");
    for (const int count : {1, 8, 32}) {
        std::vector<double> runs;
        for (int r = 0; r < repetitions; ++r)
            runs.push_back(pollFrames(count, 200));
        std::printf("  %2d modules: %.2f ms per poll (median of %d x 200 polls per module)\n", count, median(runs),
                    repetitions);
    }

    QTemporaryDir dir;
    const QString folder = scratchWithData(dir);
    std::printf("seqtool eeprom write demo/demo1.vxj into every module, USB timing:\n");
    double oneProcess = 0, oneThread = 0;
    for (const int count : {1, 8, 32}) {
        std::vector<double> processes, threads;
        for (int r = 0; r < repetitions; ++r) {
            processes.push_back(everyModuleProcesses(count, folder));
            threads.push_back(everyModuleThreads(count, folder));
        }
        const double p = median(processes), t = median(threads);
        if (count == 1) {
            oneProcess = p;
            oneThread = t;
        }
        std::printf("  %2d modules: processes %7.0f ms (%.2f x one), threads %7.0f ms (%.2f x one)\n", count, p,
                    p / oneProcess, t, t / oneThread);
    }
    return 0;
}
