// seqstudio's run from its arguments to its exit status.

#include "app/application_entry_ui.h"

#include "app/main_window.h"
#include "base/app_info.h"
#include "base/termination_requests.h"
#include "core/data_locations.h"
#include "linkbridge/linkbridge.h"
#include "service/link_status.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char *const kUsage =
    "Usage: seqstudio [--simulate[=ADDRESS]] [--bridge SELECTOR] [--user-folder]\n"
    "\n"
    "KVR48 program development: connects to the module over USB, shows and\n"
    "writes the HXM5847 registers, designs patterns and sequencer programs.\n"
    "\n"
    "  --simulate[=ADDRESS]  use the simulated module instead of USB, with the\n"
    "                        chip at device address ADDRESS (0..3, default 1;\n"
    "                        at 0 it shares the address with the EEPROM);\n"
    "                        its EEPROM is kept in simulated-module.eeprom in\n"
    "                        the start folder\n"
    "  --bridge SELECTOR     connect to the module with this serial number or\n"
    "                        USB port path (as `seqtool list` shows them);\n"
    "                        without it and with several modules attached, the\n"
    "                        program asks which one and remembers the choice\n"
    "  --user-folder         work in the per-user folder $XDG_DATA_HOME/seqstudio\n"
    "                        (created when missing) instead of the start folder:\n"
    "                        it keeps the settings, the simulated EEPROM and new\n"
    "                        projects; the desktop menu entry starts this way\n"
    "  --report-startup-time print the time from start to the first shown\n"
    "                        window and to the end of the start-up, then quit\n"
    "  --help                show this text\n"
    "  --version             show the version\n";

struct Options {
    int simulateAddress = -1; // -1 = real USB
    bool reportStartup = false;
    bool userFolder = false;
    std::string bridge;
};

// Returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("seqstudio %s\n", appinfo::kPcVersion);
            return 0;
        }
        if (std::strcmp(arg, "--simulate") == 0) {
            options->simulateAddress = 1;
            continue;
        }
        if (std::strncmp(arg, "--simulate=", 11) == 0) {
            const char *value = arg + 11;
            if (std::strlen(value) != 1 || value[0] < '0' || value[0] > '3') {
                std::fprintf(stderr, "seqstudio: --simulate takes a chip address 0, 1, 2 or 3, not '%s'\n",
                             value);
                return 2;
            }
            options->simulateAddress = value[0] - '0';
            continue;
        }
        if (std::strcmp(arg, "--bridge") == 0 || std::strncmp(arg, "--bridge=", 9) == 0) {
            const char *value = arg[8] == '=' ? arg + 9 : (i + 1 < argc ? argv[++i] : "");
            if (value[0] == '\0') {
                std::fprintf(stderr, "seqstudio: --bridge takes a serial number or a USB port path\n");
                return 2;
            }
            options->bridge = value;
            continue;
        }
        if (std::strcmp(arg, "--user-folder") == 0) {
            options->userFolder = true;
            continue;
        }
        if (std::strcmp(arg, "--report-startup-time") == 0) {
            options->reportStartup = true;
            continue;
        }
        // Qt's own options (-platform, -style ...) are left to QApplication.
        if (arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "seqstudio: unknown option '%s'\n%s", arg, kUsage);
            return 2;
        }
    }
    return -1;
}

} // namespace

int runSeqstudio(int argc, char **argv, const MainWindowShown &onShown)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    Options options;
    const int early = parseArguments(argc, argv, &options);
    if (early >= 0)
        return early;

    // A desktop start has no meaningful current folder (often the home
    // folder): keep the user's files in a folder of their own.
    if (options.userFolder) {
        QString error;
        if (!datalocations::EnterUserFolder(&error)) {
            std::fprintf(stderr, "seqstudio: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("seqstudio"));
    // From here on Ctrl+C and a polite kill wait for the event loop.
    TerminationRequests termination;

    if (options.simulateAddress >= 0) {
        const QByteArray eeprom =
            QDir::current().filePath(QStringLiteral("simulated-module.eeprom")).toLocal8Bit();
        // A LINKBRIDGE_SIM_MODULES out of range would leave real USB selected.
        if (UseSimulatedModule(options.simulateAddress, eeprom.constData()) != 0) {
            std::fprintf(stderr, "seqstudio: %s\n", LinkBridgeLastError());
            return 2;
        }
        // The status line says so.
        app.setProperty(kSimulatedModuleProperty, true);
    }

    MainWindow window;
    if (window.FatalExitCode != 0)
        return window.FatalExitCode;
    window.setRequestedBridge(options.bridge);
    if (window.StartupState == MainWindow::Startup::SecondInstance ||
        window.StartupState == MainWindow::Startup::NoLanguageFile) {
        // Nothing to show: say why and end. Without language files the
        // program cannot run, which the exit status tells a script too.
        window.Activate();
        return window.StartupState == MainWindow::Startup::NoLanguageFile ? 1 : 0;
    }
    // The event loop runs until the main window closes, whatever other
    // window is still open.
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Ctrl+C or a polite kill closes as File > Exit does: the module is reset
    // and unsaved work is offered for saving before the program ends.
    QObject::connect(&termination, &TerminationRequests::requested, &window, [&window] {
        window.ClosingFlag = MainWindow::Closing::WithoutQuestion;
        window.close();
    });
    window.show();
    // A test program's driver starts from here; a user's start has none.
    if (onShown)
        onShown(window);
    if (options.reportStartup) {
        std::printf("first window shown: %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
        // The activation (USB and chip search) is queued by the first show;
        // this runs after it.
        QTimer::singleShot(0, &window, [&] {
            std::printf("start-up complete (chip search, CPU version, polling): %lld ms\n",
                        static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            window.ClosingFlag = MainWindow::Closing::WithoutQuestion;
            window.close();
        });
    }
    return app.exec();
}
