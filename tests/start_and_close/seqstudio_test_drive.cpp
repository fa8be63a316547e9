// seqstudio_test_drive: the real seqstudio, started with its own arguments,
// with a driver that opens every window through its menu item on the
// simulated module and ends with File > Exit (see start_and_close_test.sh).

#include "app/application_entry_ui.h"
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
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

// TestDrive: drives the real program through its menus, unattended, for the
// start-and-close test. It opens every window through its menu item, closes each modal window
// (message boxes, file dialogs, detail dialogs) as soon as it waits, runs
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
    TestDrive(MainWindow &window, int *failedStatus);

    // Starts the drive once the start-up has run (call after the first show).
    void start();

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
};

namespace {

void say(const QString &text)
{
    std::printf("test drive: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

TestDrive::TestDrive(MainWindow &window, int *failedStatus)
    : QObject(&window), window_(window), failedStatus_(failedStatus)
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
    // The drive moves the chip: never on a real module.
    if (!asksForSimulatedModule(argc, argv)) {
        std::fprintf(stderr, "seqstudio_test_drive: runs on the simulated module only (--simulate)\n");
        return 2;
    }
    int failedStatus = 0;
    const int status = runSeqstudio(argc, argv, [&failedStatus](MainWindow &window) {
        auto *drive = new TestDrive(window, &failedStatus);
        // Queued after the start-up, which the first show queued.
        QTimer::singleShot(0, drive, &TestDrive::start);
    });
    return failedStatus != 0 ? failedStatus : status;
}
