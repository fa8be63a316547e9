// seqstudio_test_drive: the real seqstudio, started with its own arguments,
// with a driver attached. `--drive all-windows` (the default) opens every
// window through its menu item on the simulated module and ends with
// File > Exit (see start_and_close_test.sh). `--drive emulated-unplug` runs
// on an emulated USB bridge (started by emulated_bridge): it unplugs the
// bridge while the program polls, waits for the lost-link message, plugs it
// in again and reconnects through Tool > Search USB target
// (see tests/emulated/seqstudio_on_emulated_bridge.sh). `--drive
// emulated-two-modules` runs on two emulated bridges: it chooses the first at
// start-up, unplugs it, and checks that Search USB target asks before it
// connects to the second, and that Tool > "Choose module..." returns to the
// first once it is back.

#include "app/application_entry_ui.h"
#include "app/bridge_chooser_dialog.h"
#include "app/main_window.h"
#include "seqstudio/support/widget_lookup.h"
#include "common/bit_fields.h"
#include "common/register_map.h"
#include "pattern_windows/inching_window.h"
#include "pattern_windows/pattern_controls_widget.h"
#include "seqstudio/support/designer_test_support.h"
#include "pattern_windows/pattern_designer_window.h"
#include "program_windows/program_window.h"
#include "register_windows/command_window.h"
#include "register_windows/register_panel.h"
#include "register_windows/status_monitor_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTableWidget>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

// The drives there are; each builds its own steps.
enum class Drive { AllWindows, EmulatedUnplug, EmulatedTwoModules };

// TestDrive: drives the real program through its menus, unattended, and
// closes each modal window (message boxes, file dialogs, detail dialogs) as
// soon as it waits, keeping its text. The all-windows drive (the
// start-and-close test) opens every window through its menu item, runs
// the pattern designer's execute on the form's defaults with AI on until
// the chip has moved and stopped, and ends with File > Exit. A step that does
// not finish within its limit ends the program with a non-zero status that
// names the step.
class TestDrive : public QObject {
public:
    static constexpr int kStepLimitMs = 30000;
    // The exit status when a step failed.
    static constexpr int kFailedStatus = 3;

    // A child of the window, so that it ends with it; *failedStatus becomes
    // kFailedStatus when a step fails.
    TestDrive(MainWindow &window, Drive drive, int *failedStatus);

    // Starts the drive once the start-up has run (call after the first show).
    void start();

private:
    struct Step {
        QString name;
        std::function<void()> begin;
        std::function<bool()> done; // empty: done once begun
    };
    void buildAllWindowsSteps();
    void buildEmulatedUnplugSteps();
    void buildEmulatedTwoModulesSteps();
    // A request on the emulated bridge's control socket; fails the step
    // unless it is answered "ok".
    void control(const QString &request);
    // Whether a modal window shown so far carried a text starting with `start`.
    bool shown(const QString &start) const;
    void runNext();
    void check();
    void fail(const QString &reason);
    // Closes the modal window that waits now, if any, and says which.
    void closeActiveModal();

    MainWindow &window_;
    int *failedStatus_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_;
    QTimer modalCloser_;
    QElapsedTimer stepClock_;
    QString failedStep_;
    // The designer's run: the position counter at its start.
    qint64 startPosition_ = 0;
    bool moved_ = false;
    // The texts of the modal windows closed so far, oldest first.
    QStringList modalTexts_;
    // Register reads of the link service's ticks so far.
    int polls_ = 0;
    // The emulated drive: polls at the start of a step, USB searches made.
    int pollsBefore_ = 0;
    int searches_ = 0;
    qint64 lastSearchMs_ = 0;
    // The module chooser: the serial number to choose when it opens (empty:
    // Cancel), the times it opened and the serial numbers it listed last.
    QString chooseSerial_;
    int choosers_ = 0;
    QStringList chooserSerials_;
};

namespace {

void say(const QString &text)
{
    std::printf("test drive: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

TestDrive::TestDrive(MainWindow &window, Drive drive, int *failedStatus)
    : QObject(&window), window_(window), failedStatus_(failedStatus)
{
    connect(&window.link(), &LinkService::registersRead, this, [this] { ++polls_; });
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &TestDrive::check);
    // Modal windows that open on their own (a notice from a service tick)
    // are closed too, so that no step waits for a person.
    modalCloser_.setInterval(100);
    connect(&modalCloser_, &QTimer::timeout, this, &TestDrive::closeActiveModal);
    if (drive == Drive::EmulatedUnplug)
        buildEmulatedUnplugSteps();
    else if (drive == Drive::EmulatedTwoModules)
        buildEmulatedTwoModulesSteps();
    else
        buildAllWindowsSteps();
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
    if (auto *chooser = qobject_cast<BridgeChooserDialog *>(modal)) {
        ++choosers_;
        chooserSerials_.clear();
        QTableWidget *list = chooser->list();
        int row = -1;
        for (int r = 0; r < list->rowCount(); ++r) {
            chooserSerials_ << list->item(r, 1)->text();
            if (list->item(r, 1)->text() == chooseSerial_)
                row = r;
        }
        say(QStringLiteral("module chooser lists %1; %2").arg(chooserSerials_.join(QStringLiteral(", ")),
                                                              row >= 0 ? QStringLiteral("choosing ") + chooseSerial_
                                                                       : QStringLiteral("cancelling")));
        if (row >= 0) {
            list->selectRow(row);
            chooser->accept();
        } else {
            chooser->reject();
        }
        return;
    }
    QStringList texts;
    for (const QLabel *label : modal->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    modalTexts_ << texts;
    say(QStringLiteral("closing modal window %1 \"%2\": %3")
            .arg(modal->objectName(), modal->windowTitle(), texts.join(QStringLiteral(" | "))));
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

bool TestDrive::shown(const QString &start) const
{
    for (const QString &t : modalTexts_)
        if (t.startsWith(start))
            return true;
    return false;
}

void TestDrive::control(const QString &request)
{
    const char *fdText = std::getenv("EMULATED_BRIDGE_CONTROL");
    const int fd = fdText ? std::atoi(fdText) : -1;
    const std::string line = request.toStdString() + "\n";
    if (fd < 0 || write(fd, line.data(), line.size()) != ssize_t(line.size())) {
        fail(QStringLiteral("the emulated bridge's control socket cannot be written"));
        return;
    }
    std::string answer;
    char c = 0;
    while (answer.size() < 200) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0 || read(fd, &c, 1) != 1) {
            fail(QStringLiteral("no answer to \"%1\" on the control socket").arg(request));
            return;
        }
        if (c == '\n')
            break;
        answer += c;
    }
    if (answer != "ok")
        fail(QStringLiteral("\"%1\" answered \"%2\"").arg(request, QString::fromStdString(answer)));
}

void TestDrive::buildAllWindowsSteps()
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
                          return w.StartupState == MainWindow::Startup::Done && w.link().linkUp()
                                 && w.link().chipAddress() >= 0;
                      }});
    menuItem(w.findChild<QAction *>(QStringLiteral("Demo2")), QStringLiteral("Demo > Demo"),
             [&w] { return w.state().project().isSet(); });
    menuItem(&apptest::child<QAction>(w, "SimpleoperationO1"), QStringLiteral("Tool > Design the data of pattern"),
             shown([&w] { return w.patternDesignerIfMade(); }));
    menuItem(&apptest::child<QAction>(w, "DesignProgram"), QStringLiteral("Tool > Design the program"),
             shown([&w] { return w.programWindowIfMade(); }));
    menuItem(&apptest::child<QAction>(w, "InchingOperationM1"), QStringLiteral("Tool > Inching operation"),
             shown([&w] { return w.inchingWindowIfMade(); }));
    // Polling pauses while the inching window is open: close it again.
    steps_.push_back({QStringLiteral("close the inching window"), [&w] { w.inchingWindow().close(); },
                      [&w] { return !w.inchingWindow().isVisible(); }});
    menuItem(&apptest::child<QAction>(w, "v_RSTS"), QStringLiteral("Tool > RSTS window"), shown([&w] { return &w.rstsMonitor(); }));
    menuItem(&apptest::child<QAction>(w, "v_RIST"), QStringLiteral("Tool > RIST window"), shown([&w] { return &w.ristMonitor(); }));
    menuItem(&apptest::child<QAction>(w, "Comsel"), QStringLiteral("Tool > Selection of instruction"),
             shown([&w] { return &w.commandWindow(); }));
    // Modal ones: each is closed as soon as it waits.
    menuItem(&apptest::child<QAction>(w, "Version"), QStringLiteral("Other > Version"), {});
    menuItem(&apptest::child<QAction>(w, "NewProjectN1"), QStringLiteral("File > New Project"), {});
    menuItem(&apptest::child<QAction>(w, "LoadProjectY1"), QStringLiteral("File > Load Project"), {});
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
                              designertest::press(apptest::child<ClickLabel>(d, "AIm"));
                          if (!w.state().aiFlag()) {
                              fail(QStringLiteral("AI did not switch on"));
                              return;
                          }
                          startPosition_ = w.link().registerValue(regmap::RCUN);
                          moved_ = false;
                          apptest::child<QPushButton>(d, "B_GO").click();
                      },
                      [this, &w] {
                          const auto &image = w.link().registers();
                          if (image[regmap::RCUN] != startPosition_)
                              moved_ = true;
                          const uint32_t scm = regmap::scmCode(uint32_t(image[regmap::RSTS]));
                          const uint32_t speed = uint32_t(image[regmap::RSDP]) & 0xFFFF;
                          return moved_ && w.link().pendingRequest() != ServiceRequest::DesignOperation && scm == 0 && speed == 0;
                      }});
    steps_.push_back({QStringLiteral("File > Exit"), [this, &w] {
                          say(QStringLiteral("all windows opened, the chip moved and stopped; exiting"));
                          poll_.stop();
                          apptest::child<QAction>(w, "End").trigger();
                      }, {}});
}

void TestDrive::buildEmulatedUnplugSteps()
{
    MainWindow &w = window_;
    QAction &search = apptest::child<QAction>(w, "Initial");
    const QString bridge = QStringLiteral("USB bridge \"%1\"").arg(QLatin1String(LinkService::kBridgeDescription));
    auto statusLine = [&w] {
        const QLabel *label = w.findChild<QLabel *>(QStringLiteral("LinkStatus"));
        return label ? label->text() : QString();
    };
    auto connected = [&w, statusLine, bridge] {
        return w.link().linkUp() && w.link().chipAddress() >= 0 && statusLine().startsWith(bridge);
    };
    // A few register reads of the poll timer, with the bridge still named.
    auto polls = [this, connected](const QString &name) {
        steps_.push_back({name, [this] { pollsBefore_ = polls_; },
                          [this, connected] { return polls_ - pollsBefore_ >= 5 && connected(); }});
    };
    // Tool > Search USB target, as a user picks it; a modal window it opens
    // is closed from its own loop.
    auto searchUsb = [this, &search] {
        if (!search.isEnabled()) {
            fail(QStringLiteral("Tool > Search USB target is not available"));
            return;
        }
        ++searches_;
        lastSearchMs_ = stepClock_.elapsed();
        QTimer::singleShot(0, this, &TestDrive::closeActiveModal);
        search.trigger();
    };

    steps_.push_back({QStringLiteral("start-up on the emulated bridge"), [] {}, [&w] {
                          return w.StartupState == MainWindow::Startup::Done && w.link().linkUp()
                                 && w.link().chipAddress() >= 0;
                      }});
    steps_.push_back({QStringLiteral("the status line names the USB bridge"), [] {}, connected});
    polls(QStringLiteral("register polls"));
    steps_.push_back({QStringLiteral("unplug 1"), [this] { control(QStringLiteral("unplug 1")); }, {}});
    // The tick whose transfer fails reports it once, stops polling and offers
    // the search; the status line says why the link went.
    steps_.push_back({QStringLiteral("the lost-link message"), [] {}, [this, &w, &search, statusLine] {
                          return shown(QStringLiteral("There is no response from USB.")) && !w.link().linkUp()
                                 && !w.link().pollingActive() && search.isEnabled()
                                 && statusLine().startsWith(QStringLiteral("Link lost: the USB bridge was unplugged"));
                      }});
    steps_.push_back({QStringLiteral("Tool > Search USB target while unplugged"), searchUsb, [this, &w] {
                          return shown(QStringLiteral("M0017 : USB device is not found.")) && !w.link().linkUp();
                      }});
    steps_.push_back({QStringLiteral("replug 1"), [this] { control(QStringLiteral("replug 1")); }, {}});
    // A user whose search finds nothing yet (the bridge still settling)
    // searches again; the step limit ends a program that never reconnects.
    steps_.push_back({QStringLiteral("Tool > Search USB target after the replug"),
                      [this, searchUsb] {
                          searches_ = 0;
                          searchUsb();
                      },
                      [this, &w, connected, searchUsb] {
                          if (connected())
                              return true;
                          if (!w.link().linkUp() && stepClock_.elapsed() - lastSearchMs_ > 1000) {
                              lastSearchMs_ = stepClock_.elapsed();
                              QTimer::singleShot(0, this, searchUsb);
                          }
                          return false;
                      }});
    polls(QStringLiteral("register polls after the reconnect"));
    steps_.push_back({QStringLiteral("File > Exit"), [this, &w, statusLine] {
                          say(QStringLiteral("status line \"%1\"").arg(statusLine()));
                          say(QStringLiteral("reconnected after %1 search(es), polling again; exiting").arg(searches_));
                          poll_.stop();
                          apptest::child<QAction>(w, "End").trigger();
                      }, {}});
}

void TestDrive::buildEmulatedTwoModulesSteps()
{
    MainWindow &w = window_;
    QAction &search = apptest::child<QAction>(w, "Initial");
    QAction &chooseModule = apptest::child<QAction>(w, "ChooseModule");
    auto statusLine = [&w] {
        const QLabel *label = w.findChild<QLabel *>(QStringLiteral("LinkStatus"));
        return label ? label->text() : QString();
    };
    // Connected to module `serial`, polling, and the status line names it.
    auto connectedTo = [this, &w, statusLine](const QString &serial) {
        steps_.push_back({QStringLiteral("connected to %1, named in the status line").arg(serial),
                          [this] { pollsBefore_ = polls_; },
                          [this, &w, statusLine, serial] {
                              return w.link().linkUp() && w.link().chipAddress() >= 0 && polls_ - pollsBefore_ >= 3
                                     && statusLine().contains(QStringLiteral(" (%1), chip at address").arg(serial));
                          }});
    };
    // A menu item as a user picks it, the chooser answered with `serial`.
    auto pick = [this](QAction &item, const QString &serial) {
        return [this, &item, serial] {
            if (!item.isEnabled()) {
                fail(QStringLiteral("%1 is not available").arg(item.text()));
                return;
            }
            chooseSerial_ = serial;
            choosers_ = 0;
            QTimer::singleShot(0, this, &TestDrive::closeActiveModal);
            item.trigger();
        };
    };

    // The module's channel A carries the serial number with its letter.
    const QString first = QStringLiteral("EMU1A"), second = QStringLiteral("EMU2A");
    const auto listed = [this] {
        QStringList serials = chooserSerials_;
        serials.sort();
        return serials;
    };
    chooseSerial_ = first;
    steps_.push_back({QStringLiteral("start-up: the chooser lists both modules, the first chosen"), [] {},
                      [this, &w, listed, first, second] {
                          return w.StartupState == MainWindow::Startup::Done && choosers_ == 1
                                 && listed() == QStringList{first, second};
                      }});
    connectedTo(first);
    steps_.push_back({QStringLiteral("unplug 1"), [this] { control(QStringLiteral("unplug 1")); }, {}});
    steps_.push_back({QStringLiteral("the lost-link message"), [] {}, [this, &w, &search] {
                          return shown(QStringLiteral("There is no response from USB.")) && !w.link().linkUp()
                                 && search.isEnabled();
                      }});
    // The chosen module is gone: the other one is offered, not taken.
    steps_.push_back({QStringLiteral("Search USB target asks before it takes the second; Cancel"), pick(search, QString()),
                      [this, &w, statusLine, second] {
                          return choosers_ == 1 && chooserSerials_ == QStringList{second}
                                 && !w.link().linkUp() && statusLine().startsWith(QStringLiteral("No link"))
                                 && shown(QStringLiteral("No module was chosen"));
                      }});
    steps_.push_back({QStringLiteral("Search USB target, the second chosen"), pick(search, second),
                      [this] { return choosers_ == 1; }});
    connectedTo(second);
    steps_.push_back({QStringLiteral("replug 1"), [this] { control(QStringLiteral("replug 1")); }, {}});
    // Back to the first module without a restart.
    steps_.push_back({QStringLiteral("Tool > Choose module..., the first chosen"), pick(chooseModule, first),
                      [this, listed, first, second] {
                          return choosers_ == 1 && listed() == QStringList{first, second};
                      }});
    connectedTo(first);
    steps_.push_back({QStringLiteral("File > Exit"), [this, &w, statusLine] {
                          say(QStringLiteral("status line \"%1\"").arg(statusLine()));
                          say(QStringLiteral("back on the chosen module; exiting"));
                          poll_.stop();
                          apptest::child<QAction>(w, "End").trigger();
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
    *failedStatus_ = kFailedStatus;
    poll_.stop();
    std::fprintf(stderr, "test drive failed at \"%s\": %s\n", failedStep_.toLocal8Bit().constData(),
                 reason.toLocal8Bit().constData());
    std::fflush(stderr);
    apptest::child<QAction>(window_, "End").trigger();
}

namespace {

bool asksForSimulatedModule(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simulate") == 0 || std::strncmp(argv[i], "--simulate=", 11) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // --drive NAME is the driver's own; the rest go to seqstudio.
    Drive drive = Drive::AllWindows;
    std::vector<char *> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drive") == 0 && i + 1 < argc) {
            const char *name = argv[++i];
            if (std::strcmp(name, "emulated-unplug") == 0)
                drive = Drive::EmulatedUnplug;
            else if (std::strcmp(name, "emulated-two-modules") == 0)
                drive = Drive::EmulatedTwoModules;
            else if (std::strcmp(name, "all-windows") != 0) {
                std::fprintf(stderr, "seqstudio_test_drive: unknown drive '%s' (all-windows, emulated-unplug, "
                                     "emulated-two-modules)\n", name);
                return 2;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    int count = int(args.size()) - 1;
    // The all-windows drive moves the chip: never on a real module. The
    // emulated one needs the emulated bridge's control socket, which no
    // real module has.
    if (drive == Drive::AllWindows && !asksForSimulatedModule(count, args.data())) {
        std::fprintf(stderr, "seqstudio_test_drive: runs on the simulated module only (--simulate)\n");
        return 2;
    }
    if (drive != Drive::AllWindows && !std::getenv("EMULATED_BRIDGE_CONTROL")) {
        std::fprintf(stderr, "seqstudio_test_drive: the emulated drives run under emulated_bridge only\n");
        return 2;
    }
    int failedStatus = 0;
    const int status = runSeqstudio(count, args.data(), [drive, &failedStatus](MainWindow &window) {
        auto *testDrive = new TestDrive(window, drive, &failedStatus);
        // Queued after the start-up, which the first show queued.
        QTimer::singleShot(0, testDrive, &TestDrive::start);
    });
    return failedStatus != 0 ? failedStatus : status;
}
