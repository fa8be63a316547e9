// The module unplugged in the middle of real work, on the real windows: the
// designer's execute, a program running in real simulation, and "Write to
// EEPROM" from the menu. Each ends with the lost-link message (the EEPROM
// write with its own failure message before it) and no hang, the windows come
// back usable after Tool > Search USB target, and no file of the project is
// damaged.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"
#include "seqstudio/support/designer_test_support.h"

#include "app/main_window.h"
#include "app/project_ui.h"
#include "base/text_file.h"
#include "common/bit_fields.h"
#include "common/register_map.h"
#include "pattern/speed_profile.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "pattern_windows/pattern_controls_widget.h"
#include "pattern_windows/pattern_designer_window.h"
#include "program_windows/program_editor_widget.h"
#include "program_windows/motion_timeline_window.h"
#include "program_windows/program_window.h"

#include <QAction>
#include <QLabel>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <map>

using Kind = ScriptedMessages::Kind;

namespace {

const QString kLinkLost = QStringLiteral("There is no response from USB.");

// Pumps events until `done` or the limit; the limit only keeps a fault from
// hanging the test, the outcome is what the caller asserts.
bool waitFor(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

std::map<QString, QByteArray> filesUnder(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes;
        textfile::readAll(path, &bytes);
        files[path] = bytes;
    }
    return files;
}

class FaultsDuringWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = apptest::startSimulatedWindow(device, options, "faults");
        w->Activate();
        w->show();
        ASSERT_TRUE(w->link().pollingActive());
        ProjectController &c = w->projectController();
        c.newProjectDialog = [this](const QString &) {
            return ProjectController::NewProjectChoice{true, projectFolder.path(), QStringLiteral("F")};
        };
        c.NewProject();
        ASSERT_TRUE(w->state().project().isSet());
        patternfiles::setFileChooser([](bool, const QString &, const QString &, const QString &) { return QString(); });
        // The first tick writes the start-up port value.
        ASSERT_TRUE(waitFor([this] { return w->link().pendingRequest() == ServiceRequest::None; }, 2000));
    }
    void TearDown() override
    {
        sim::clearFaults();
        w.reset();
        patternfiles::setFileChooser({});
        scriptedMessages().stop();
    }
    ScriptedMessages &messages() { return scriptedMessages(); }
    int64_t position() const { return w->link().registerValue(regmap::RCUN); }

    // Unplugs the module once `started` holds, then waits for the link to be
    // reported lost; returns the messages shown from the fault on.
    QStringList unplugWhen(const std::function<bool()> &started, sim::Fault fault = sim::Fault::Unplugged)
    {
        EXPECT_TRUE(waitFor(started, 10000)) << "the work never started";
        messages().clearRecords();
        sim::injectFault(fault);
        EXPECT_TRUE(waitFor([this] { return !w->link().linkUp(); }, 5000)) << "the lost link went unnoticed";
        // Whatever else would still come, comes now.
        waitFor([] { return false; }, 300);
        return messages().texts(Kind::Message);
    }

    // Tool > Search USB target on the plugged-in module.
    void reconnect()
    {
        sim::clearFaults();
        messages().clearRecords();
        ASSERT_TRUE(apptest::child<QAction>(*w, "Initial").isEnabled());
        apptest::child<QAction>(*w, "Initial").trigger();
        EXPECT_TRUE(w->link().linkUp());
        EXPECT_TRUE(w->link().pollingActive());
        EXPECT_TRUE(messages().texts(Kind::Message).isEmpty()) << messages().lastText().toStdString();
    }

    apptest::StartFolder folder;
    QTemporaryDir projectFolder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> w;
};

TEST_F(FaultsDuringWork, UnpluggedWhileTheDesignerExecutes)
{
    apptest::child<QAction>(*w, "SimpleoperationO1").trigger();
    PatternDesignerWindow &d = w->patternDesigner();
    ASSERT_TRUE(d.isVisible());
    designertest::press(apptest::child<ClickLabel>(d, "AIm")); // AI on: the chip starts without a start signal
    const auto before = filesUnder(projectFolder.path());
    apptest::child<QPushButton>(d, "B_GO").click();
    const QStringList shown = unplugWhen([&] { return position() != 0; });
    ASSERT_EQ(shown.size(), 1) << shown.join(" / ").toStdString();
    EXPECT_TRUE(shown[0].startsWith(kLinkLost));
    // The designer goes with the other chip windows and stops following the run.
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(waitFor([&] { return !apptest::child<QTimer>(d, "Timer1").isActive(); }, 2000));
    EXPECT_EQ(filesUnder(projectFolder.path()), before);

    reconnect();
    apptest::child<QAction>(*w, "SimpleoperationO1").trigger();
    ASSERT_TRUE(d.isVisible());
    const int64_t from = position();
    apptest::child<QPushButton>(d, "B_GO").click();
    EXPECT_TRUE(waitFor([&] { return position() != from && !apptest::child<QTimer>(d, "Timer1").isActive(); }, 15000));
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty()) << messages().lastText().toStdString();
}

TEST_F(FaultsDuringWork, UnpluggedWhileAProgramRunsInRealSimulation)
{
    apptest::putFormDefaultPattern(*w);

    apptest::child<QAction>(*w, "DesignProgram").trigger();
    ProgramWindow &pw = w->programWindow();
    ASSERT_TRUE(pw.isVisible());
    pw.editor()->setPlainText("EX_ON\nP0\nP0\nHALT");
    pw.assemble();
    ASSERT_TRUE(messages().texts(Kind::Message).isEmpty()) << messages().lastText().toStdString();
    apptest::child<QAction>(pw, "RealsimulationR1").trigger();
    if (w->link().aiFlag() != true)
        apptest::child<QToolButton>(pw, "AIm").click();
    const auto before = filesUnder(projectFolder.path());
    pw.go();
    const QStringList shown = unplugWhen([&] { return position() != 0; });
    ASSERT_EQ(shown.size(), 1) << shown.join(" / ").toStdString();
    EXPECT_TRUE(shown[0].startsWith(kLinkLost));
    // The run ends: nothing waits for a chip that is gone.
    EXPECT_TRUE(waitFor([&] { return !pw.runActive() && !w->state().programRunning(); }, 2000));
    EXPECT_EQ(filesUnder(projectFolder.path()), before);
    // Its record ends where the module last answered and says why, in the
    // timeline and in the program window's status line.
    const seqprog::MotionTrace &trace = pw.runRecorder().trace();
    EXPECT_FALSE(pw.runRecorder().recording());
    ASSERT_FALSE(trace.samples().empty());
    const int64_t lastAnswer = trace.samples().back().timeMs;
    EXPECT_EQ(trace.lastTimeMs(), lastAnswer);
    for (const seqprog::TimelineBand &band : trace.bands())
        EXPECT_TRUE(band.endMs >= 0 && band.endMs <= lastAnswer) << band.startMs << ".." << band.endMs;
    const QString seconds = QString::number(lastAnswer / 1000.0, 'f', 1);
    EXPECT_EQ(pw.statusBar()->currentMessage(),
              QStringLiteral("The run ended at %1 s: the link to the module was lost.").arg(seconds));
    apptest::child<QAction>(pw, "MotionTimeline1").trigger();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(apptest::child<QLabel>(pw.motionTimeline(), "TimelineStatus").text(),
              QStringLiteral("Last run: %1 s, 1 pattern start(s); it ended there: the link to the module was lost.")
                  .arg(seconds));
    pw.motionTimeline().close();

    reconnect();
    // Go starts the chip again from the interrupted pattern.
    ASSERT_TRUE(waitFor([&] { return w->link().pendingRequest() == ServiceRequest::None; }, 2000));
    const int64_t from = position();
    pw.go();
    EXPECT_TRUE(pw.runActive());
    EXPECT_TRUE(waitFor([&] { return position() != from; }, 10000));
    // ... and runs on to its HALT, where it rests until Stop.
    EXPECT_TRUE(waitFor([&] { return pw.simulator().restingOnHalt(); }, 20000));
    pw.stop();
    EXPECT_FALSE(pw.runActive());
    EXPECT_FALSE(w->state().programRunning());
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty()) << messages().lastText().toStdString();
}

TEST_F(FaultsDuringWork, UnpluggedDuringWriteToEeprom)
{
    ProjectController &c = w->projectController();
    ASSERT_TRUE(textfile::writeAtomically(c.Project.filePath(".sdc"), "# image\n01\n02\nFF\n"));
    for (int n = 0; n < 32; ++n)
        w->state().PatternTable[n].setWord(regmap::RCOM, 0x41);
    const auto before = filesUnder(projectFolder.path());
    messages().clearRecords();
    // Part of the way through the patterns.
    sim::injectFault(sim::Fault::Unplugged, 200);
    ASSERT_TRUE(apptest::child<QAction>(*w, "WritetoEEPROME1").isEnabled());
    apptest::child<QAction>(*w, "WritetoEEPROME1").trigger();
    waitFor([this] { return !w->link().linkUp(); }, 2000);
    waitFor([] { return false; }, 300);
    // The transfer's own failure message, then the lost link.
    const QStringList shown = messages().texts(Kind::Message);
    ASSERT_EQ(shown.size(), 2) << shown.join(" / ").toStdString();
    EXPECT_TRUE(shown[0].startsWith("M000")) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith("There is no response from USB.")) << shown[1].toStdString();
    EXPECT_FALSE(messages().texts(Kind::HideProgress).isEmpty());
    EXPECT_FALSE(w->link().linkUp());
    EXPECT_FALSE(apptest::child<QAction>(*w, "WritetoEEPROME1").isEnabled());
    EXPECT_EQ(filesUnder(projectFolder.path()), before);

    // Reconnected, the write item waits for the project to be opened again.
    reconnect();
    EXPECT_FALSE(apptest::child<QAction>(*w, "WritetoEEPROME1").isEnabled());
    apptest::child<QAction>(*w, "x0").trigger();
    ASSERT_TRUE(apptest::child<QAction>(*w, "WritetoEEPROME1").isEnabled());
    apptest::child<QAction>(*w, "WritetoEEPROME1").trigger();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{w->languageText(2)});
    const std::vector<uint8_t> rom = sim::eepromContents();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(rom.data()) + 0x0800, 3), QByteArray("\x01\x02\xFF", 3));
    EXPECT_EQ(filesUnder(projectFolder.path()), before);
}

} // namespace

// A lost link keeps its message, and the status line says why, in the
// library's terms, until the link is back.
TEST_F(FaultsDuringWork, TheStatusLineNamesWhyTheLinkWasLost)
{
    struct Case {
        const char *name;
        sim::Fault fault;
        const char *reason;
    };
    auto &status = apptest::child<QLabel>(*w, "LinkStatus");
    for (const Case &c : {Case{"unplugged", sim::Fault::Unplugged, "the USB bridge was unplugged"},
                          Case{"silent", sim::Fault::SilentReads, "the bridge did not answer"},
                          Case{"frames taken in part", sim::Fault::PartialWrites, "a USB transfer failed"}}) {
        SCOPED_TRACE(c.name);
        const QStringList shown = unplugWhen([] { return true; }, c.fault);
        EXPECT_TRUE(shown.join('\n').contains(kLinkLost)) << shown.join('\n').toStdString();
        EXPECT_TRUE(waitFor([&] { return status.text().contains(QLatin1String(c.reason)); }, 2000))
            << status.text().toStdString();
        reconnect();
        EXPECT_TRUE(waitFor([&] { return !status.text().contains(QLatin1String(c.reason)); }, 2000))
            << status.text().toStdString();
    }
}
