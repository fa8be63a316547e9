// seqstudio: the KVR48 development and evaluation program.

#include "base/app_info.h"
#include "base/termination_requests.h"
#include "common/bit_fields.h"
#include "core/data_locations.h"
#include "app/main_window.h"
#include "service/link_status.h"
#include "common/register_map.h"
#include "pattern_windows/inching_window.h"
#include "pattern_windows/pattern_designer_window.h"
#include "program_windows/program_window.h"
#include "registers/command_window.h"
#include "registers/register_panel.h"
#include "registers/status_monitor_window.h"
#include "linkbridge/linkbridge.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kUsage =
    "Usage: seqstudio [--simulate[=ADDRESS]] [--bridge SELECTOR] [--user-folder]\n"
    "\n"
    "KVR48 program development: connects to the module over USB, shows and\n"
    "writes the HXM5847 registers, designs patterns and sequencer programs.\n"
    "\n"
    "  --simulate[=ADDRESS]  use the simulated module instead of USB, with the\n"
    "                        chip at device address ADDRESS (1..3, default 1);\n"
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
    int simulateAddress = 0; // 0 = real USB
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
            if (std::strlen(value) != 1 || value[0] < '1' || value[0] > '3') {
                std::fprintf(stderr, "seqstudio: --simulate takes a chip address 1, 2 or 3, not '%s'\n",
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


// TestDrive: drives the real program through its menus, unattended, for the
// start-and-close test (SEQSTUDIO_TEST_DRIVE=all-windows with --simulate).
// It opens every window through its menu item, closes each modal window
// (message boxes, file dialogs, detail dialogs) as soon as it waits, runs
// the pattern designer's execute on the form's defaults with AI on until
// the chip has moved and stopped, and ends with File > Exit. A step that does
// not finish within its limit ends the program with a non-zero status that
// names the step. Nothing of this runs in a normal start.
class TestDrive : public QObject {
public:
    // The value of SEQSTUDIO_TEST_DRIVE this drive answers to.
    static constexpr const char *kAllWindows = "all-windows";
    static constexpr int kStepLimitMs = 30000;

    explicit TestDrive(MainWindow &window, QObject *parent = nullptr);

    // Starts the drive once the start-up has run (call after the first show).
    void start();
    // 0 when every step finished, otherwise 3.
    int status() const { return failedStep_.isEmpty() ? 0 : 3; }

private:
    struct Step {
        QString name;
        std::function<void()> begin;
        std::function<bool()> done; // empty: done once begun
    };
    void buildSteps();
    void runNext();
    void check();
    void fail(const QString &reason);
    // Closes the modal window that waits now, if any, and says which.
    void closeActiveModal();

    MainWindow &window_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_;
    QTimer modalCloser_;
    QElapsedTimer stepClock_;
    QString failedStep_;
    // The designer's run: the position counter at its start.
    qint64 startPosition_ = 0;
    bool moved_ = false;
};

namespace {

void say(const QString &text)
{
    std::printf("test drive: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

TestDrive::TestDrive(MainWindow &window, QObject *parent) : QObject(parent), window_(window)
{
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &TestDrive::check);
    // Modal windows that open on their own (a notice from a service tick)
    // are closed too, so that no step waits for a person.
    modalCloser_.setInterval(100);
    connect(&modalCloser_, &QTimer::timeout, this, &TestDrive::closeActiveModal);
    buildSteps();
}

void TestDrive::start()
{
    modalCloser_.start();
    runNext();
}

void TestDrive::closeActiveModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    say(QStringLiteral("closing modal window %1 \"%2\"").arg(modal->objectName(), modal->windowTitle()));
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

void TestDrive::buildSteps()
{
    MainWindow &w = window_;
    auto menuItem = [this, &w](QAction *action, const QString &name, std::function<bool()> done) {
        steps_.push_back({name,
                          [this, action, name] {
                              if (!action || !action->isEnabled() || !action->isVisible()) {
                                  fail(QStringLiteral("the menu item is not available"));
                                  return;
                              }
                              // A modal window this opens is closed from its own loop.
                              QTimer::singleShot(0, this, &TestDrive::closeActiveModal);
                              action->trigger();
                          },
                          std::move(done)});
    };
    auto shown = [](auto getter) -> std::function<bool()> {
        return [getter] { return getter() && getter()->isVisible(); };
    };

    steps_.push_back({QStringLiteral("start-up"), [] {}, [&w] {
                          return w.StartupState == 1 && w.requests().LinkUp == 1
                                 && w.requests().ChipAddress >= 0;
                      }});
    menuItem(w.findChild<QAction *>(QStringLiteral("Demo2")), QStringLiteral("Demo > Demo"),
             [&w] { return w.state().project().isSet(); });
    menuItem(w.SimpleoperationO1, QStringLiteral("Tool > Design the data of pattern"),
             shown([&w] { return w.patternDesignerIfMade(); }));
    menuItem(w.DesignProgram, QStringLiteral("Tool > Design the program"),
             shown([&w] { return w.programWindowIfMade(); }));
    menuItem(w.InchingOperationM1, QStringLiteral("Tool > Inching operation"),
             shown([&w] { return w.inchingWindowIfMade(); }));
    // Polling pauses while the inching window is open: close it again.
    steps_.push_back({QStringLiteral("close the inching window"), [&w] { w.inchingWindow().close(); },
                      [&w] { return !w.inchingWindow().isVisible(); }});
    menuItem(w.v_RSTS, QStringLiteral("Tool > RSTS window"), shown([&w] { return &w.rstsMonitor(); }));
    menuItem(w.v_RIST, QStringLiteral("Tool > RIST window"), shown([&w] { return &w.ristMonitor(); }));
    menuItem(w.Comsel, QStringLiteral("Tool > Selection of instruction"),
             shown([&w] { return &w.commandWindow(); }));
    // Modal ones: each is closed as soon as it waits.
    menuItem(w.Version, QStringLiteral("Other > Version"), {});
    menuItem(w.NewProjectN1, QStringLiteral("File > New Project"), {});
    menuItem(w.LoadProjectY1, QStringLiteral("File > Load Project"), {});
    for (int index : {regmap::RENV1, regmap::RENV2, regmap::RMG, regmap::RMD, regmap::RIOP}) {
        steps_.push_back({QStringLiteral("register detail dialog %1").arg(index), [this, &w, index] {
                              QTimer::singleShot(0, this, &TestDrive::closeActiveModal);
                              w.registerPanel()->detailDialogs.at(index)();
                          }, {}});
    }
    // The designer's execute on the form's defaults, interrupts (AI) on.
    steps_.push_back({QStringLiteral("designer execute"),
                      [this, &w] {
                          PatternDesignerWindow &d = w.patternDesigner();
                          w.showWindow(d);
                          if (!w.state().aiFlag())
                              d.TForm14_AImClick();
                          if (!w.state().aiFlag()) {
                              fail(QStringLiteral("AI did not switch on"));
                              return;
                          }
                          startPosition_ = w.requests().RegisterImage[regmap::RCUN];
                          moved_ = false;
                          d.B_GO->click();
                      },
                      [this, &w] {
                          const auto &image = w.requests().RegisterImage;
                          if (image[regmap::RCUN] != startPosition_)
                              moved_ = true;
                          const uint32_t scm = regmap::scmCode(uint32_t(image[regmap::RSTS]));
                          const uint32_t speed = uint32_t(image[regmap::RSDP]) & 0xFFFF;
                          return moved_ && w.requests().ServiceState != 1 && scm == 0 && speed == 0;
                      }});
    steps_.push_back({QStringLiteral("File > Exit"), [this, &w] {
                          say(QStringLiteral("all windows opened, the chip moved and stopped; exiting"));
                          poll_.stop();
                          w.End->trigger();
                      }, {}});
}

void TestDrive::runNext()
{
    while (failedStep_.isEmpty() && next_ < steps_.size()) {
        Step &step = steps_[next_];
        say(step.name);
        stepClock_.start();
        step.begin();
        if (!failedStep_.isEmpty())
            return;
        if (step.done && !step.done()) {
            poll_.start();
            return;
        }
        ++next_;
    }
}

void TestDrive::check()
{
    if (next_ >= steps_.size() || !failedStep_.isEmpty())
        return;
    if (steps_[next_].done()) {
        poll_.stop();
        ++next_;
        runNext();
        return;
    }
    if (stepClock_.elapsed() > kStepLimitMs)
        fail(QStringLiteral("did not finish within %1 s").arg(kStepLimitMs / 1000));
}

void TestDrive::fail(const QString &reason)
{
    failedStep_ = next_ < steps_.size() ? steps_[next_].name : QStringLiteral("?");
    poll_.stop();
    std::fprintf(stderr, "test drive failed at \"%s\": %s\n", failedStep_.toLocal8Bit().constData(),
                 reason.toLocal8Bit().constData());
    std::fflush(stderr);
    window_.End->trigger();
}

int main(int argc, char **argv)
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

    if (options.simulateAddress != 0) {
        const QByteArray eeprom =
            QDir::current().filePath(QStringLiteral("simulated-module.eeprom")).toLocal8Bit();
        UseSimulatedModule(options.simulateAddress, eeprom.constData());
        // The status line says so.
        app.setProperty(kSimulatedModuleProperty, options.simulateAddress);
    }

    MainWindow window;
    if (window.FatalExitCode != 0)
        return window.FatalExitCode;
    window.setRequestedBridge(options.bridge);
    if (window.StartupState == -1 || window.StartupState == -2) {
        // Nothing to show: say why and end. Without language files the
        // program cannot run, which the exit status tells a script too.
        window.Activate();
        return window.StartupState == -2 ? 1 : 0;
    }
    // The event loop runs until the main window closes, whatever other
    // window is still open.
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Ctrl+C or a polite kill closes as File > Exit does: the module is reset
    // and unsaved work is offered for saving before the program ends.
    QObject::connect(&termination, &TerminationRequests::requested, &window, [&window] {
        window.ClosingFlag = 1;
        window.close();
    });
    window.show();
    // The start-and-close test drives the simulated program through its
    // menus; a user's start never reads this.
    std::unique_ptr<TestDrive> drive;
    if (options.simulateAddress != 0
        && qEnvironmentVariable("SEQSTUDIO_TEST_DRIVE") == QLatin1String(TestDrive::kAllWindows)) {
        drive = std::make_unique<TestDrive>(window);
        // Queued after the start-up, which the first show queued.
        QTimer::singleShot(0, drive.get(), &TestDrive::start);
    }
    if (options.reportStartup) {
        std::printf("first window shown: %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
        // The activation (USB and chip search) is queued by the first show;
        // this runs after it.
        QTimer::singleShot(0, &window, [&] {
            std::printf("start-up complete (chip search, CPU version, polling): %lld ms\n",
                        static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            window.ClosingFlag = 1;
            window.close();
        });
    }
    const int status = app.exec();
    return drive && drive->status() != 0 ? drive->status() : status;
}
