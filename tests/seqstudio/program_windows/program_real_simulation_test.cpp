// Real simulation end to end: the main window's service on the simulated
// module runs the pattern the program window starts.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/main_window.h"
#include "common/bit_fields.h"
#include "common/register_map.h"
#include "pattern/speed_profile.h"
#include "program_windows/program_editor_widget.h"
#include "program_windows/program_window.h"
#include "program_windows/register_viewer_window.h"

#include <QAction>
#include <QTextBlock>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

namespace {

using apptest::putFormDefaultPattern;

// Lets events run until `done` holds or 15 s have passed.
bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 15000); }

// The main window on the simulated module with the form's default pattern as
// pattern 0, and the program window in real simulation with "EX_ON, P0, HALT"
// assembled.
class ProgramRealSimulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = apptest::startSimulatedWindow(device, options, "program");
        window->Activate();
        ASSERT_TRUE(window->link().pollingActive());
        putFormDefaultPattern(*window);
        w = &window->programWindow();
        w->loadProjectProgram(folder.path(), "R");
        w->editor()->setPlainText("EX_ON\nP0\nHALT");
        w->assemble();
        ASSERT_TRUE(scriptedMessages().texts(ScriptedMessages::Kind::Message).isEmpty())
            << scriptedMessages().lastText().toStdString();
        apptest::child<QAction>(*w, "RealsimulationR1").trigger();
    }
    void TearDown() override { scriptedMessages().stop(); }

    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> window;
    ProgramWindow *w = nullptr;
};

TEST_F(ProgramRealSimulation, StepsThroughAPatternOnTheSimulatedChip)
{
    MainWindow &main = *window;
    // Without the AI switch the pattern's MSY bit would make the chip wait
    // for a start signal.
    apptest::child<QToolButton>(*w, "AIm").click();
    EXPECT_TRUE(main.link().aiFlag());
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_Abort").isEnabled());

    w->step(); // EX_ON, taken by the service
    EXPECT_EQ(int64_t(main.link().riopValue()) & 1, 1);
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "Ex_state").isChecked());

    // P0: the chip runs its 2000 pulses while the notice shows.
    bool noticeSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { noticeSeen |= apptest::child<QLabel>(*w, "timeX").text() == main.languageText(305); });
    watch.start(50);
    w->step();
    watch.stop();
    EXPECT_TRUE(noticeSeen);
    EXPECT_TRUE(apptest::child<QLabel>(*w, "timeX").text().isEmpty());
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_step").isEnabled());
    EXPECT_EQ(main.link().registerValue(regmap::RCUN), 2000);
    EXPECT_TRUE(scriptedMessages().records().isEmpty()) << "no chip stop question";
    // The pattern-completion timer moves the current line past P0.
    QElapsedTimer t;
    t.start();
    while (w->simulator().state().currentLine != 2 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(w->simulator().state().currentLine, 2);
    EXPECT_EQ(w->simulator().state().pc, 2);
}

// A newcomer's first program, run without the AI switch: the pattern waits
// for a start signal that never comes, and the status line says so and how to
// go on; the notice goes once the run is aborted.
TEST_F(ProgramRealSimulation, AWaitTakesItsTimeAndTheTimelineShowsIt)
{
    w->editor()->setPlainText("EX_ON\nWAIT 50\nHALT");
    w->assemble();
    // A wait over 300 ms counts its elapsed time in the status label.
    QString readout;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (apptest::child<QLabel>(*w, "timeX").text().startsWith(QStringLiteral("WAIT tiem = ")))
            readout = apptest::child<QLabel>(*w, "timeX").text();
    });
    watch.start(50);
    QElapsedTimer t;
    t.start();
    w->go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->simulator().restingOnHalt(); }, 5000));
    EXPECT_GE(t.elapsed(), 500);
    watch.stop();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^WAIT tiem = \\d+msec$")).match(readout).hasMatch())
        << readout.toStdString();
    apptest::child<QToolButton>(*w, "BT_brk").click();
    const seqprog::MotionTrace &trace = w->runRecorder().trace();
    ASSERT_EQ(trace.bands().size(), 1u);
    const seqprog::TimelineBand &wait = trace.bands()[0];
    EXPECT_EQ(wait.line, 1);
    EXPECT_GE(wait.endMs - wait.startMs, 500) << wait.startMs << ".." << wait.endMs;
}

TEST_F(ProgramRealSimulation, APatternWaitingForStaSaysHowToGoOn)
{
    MainWindow &main = *window;
    ASSERT_FALSE(main.link().aiFlag());

    const QString notice =
        QStringLiteral("Line 1 waits for the STA input - to start without STA: Abort, switch AI on, ASM, Execution");
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!seen && w->statusBar()->currentMessage() == notice) {
            seen = true;
            apptest::child<QToolButton>(*w, "BT_Abort").click(); // Stop would wait for the chip to finish first

        }
    });
    watch.start(50);
    w->go();
    QElapsedTimer t;
    t.start();
    while ((!seen || w->simulator().busy()) && t.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    watch.stop();
    EXPECT_TRUE(seen) << w->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(w->simulator().busy());
    for (int i = 0; i < 20 && !w->statusBar()->currentMessage().isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_NE(w->statusBar()->currentMessage(), notice);

    // The way on: with AI the pattern starts at once and the run reaches HALT.
    apptest::child<QToolButton>(*w, "AIm").click();
    w->assemble();
    w->go();
    t.restart();
    while (!w->simulator().restingOnHalt() && t.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(w->simulator().restingOnHalt());
    EXPECT_EQ(main.link().registerValue(regmap::RCUN), 2000);
    apptest::child<QToolButton>(*w, "BT_brk").click();
}

// Real simulation stays at the HALT, the run timer ticking, until Stop: the
// window keeps its running state meanwhile. Virtual simulation stops there.
TEST_F(ProgramRealSimulation, ARunRestsOnItsHaltUntilStop)
{
    MainWindow &main = *window;
    apptest::child<QToolButton>(*w, "AIm").click();
    w->go();
    ASSERT_TRUE(waitFor([&] { return w->simulator().restingOnHalt(); }));
    QTest::qWait(400); // a few run timer ticks on the halt
    EXPECT_TRUE(w->runActive());
    EXPECT_TRUE(w->simulator().restingOnHalt());
    EXPECT_EQ(w->simulator().state().pc, 2);
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_Assenble").isEnabled());
    EXPECT_TRUE(w->editor()->isReadOnly());
    EXPECT_EQ(w->statusBar()->currentMessage(), "The program rests on its HALT at line 2; Stop ends the run.");
    scriptedMessages().clearRecords();
    apptest::child<QAction>(main, "LoadProjectY1").trigger();
    w->importProgram();
    EXPECT_EQ(scriptedMessages().texts(ScriptedMessages::Kind::Message),
              QStringList(2, main.languageText(10)));
    // Closed meanwhile, the window leaves the run going and the main window says so.
    w->show();
    w->close();
    EXPECT_TRUE(w->runActive());
    EXPECT_EQ(main.statusBar()->currentMessage(),
              "The program still runs; reopen its window to stop it.");

    apptest::child<QToolButton>(*w, "BT_brk").click();
    EXPECT_FALSE(w->runActive());
    EXPECT_FALSE(w->simulator().busy());
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());

    apptest::child<QAction>(*w, "VirtualsimulationK1").trigger();
    w->assemble();
    w->go();
    EXPECT_TRUE(waitFor([&] { return !w->runActive(); }));
    EXPECT_EQ(w->simulator().state().pc, 2);
}

// The run timer may complete a pattern before the pattern-completion timer
// does (here it is the only one): the line after the pattern still stops the
// run when it carries a breakpoint.
TEST_F(ProgramRealSimulation, ABreakpointRightAfterAPatternStopsTheRun)
{
    apptest::child<QToolButton>(*w, "AIm").click();
    w->editor()->setPlainText("EX_ON\nP0\nREG1 7\nHALT");
    w->assemble();
    apptest::child<QTimer>(*w, "Timer2").stop();
    w->editor()->setTextCursor(QTextCursor(w->editor()->document()->findBlockByNumber(2)));
    w->toggleBreakpointAtCaret();
    ASSERT_TRUE(w->simulator().breakpoint(2));
    w->go();
    ASSERT_TRUE(waitFor([&] { return !w->runActive() || w->simulator().state().reg[1] != 0; }));
    EXPECT_FALSE(w->runActive());
    EXPECT_EQ(w->simulator().state().reg[1], 0) << "the breakpoint line has not run";
    EXPECT_EQ(w->simulator().state().pc, 2);
    EXPECT_EQ(w->simulator().state().currentLine, 2);
    EXPECT_EQ(w->statusBar()->currentMessage(), "Stopped at breakpoint, line 2");
    EXPECT_EQ(window->link().registerValue(regmap::RCUN), 2000);
    w->step();
    EXPECT_EQ(w->simulator().state().reg[1], 7);
}

// The run timer completes each pattern (the pattern-completion timer is
// stopped here): the current line, the line label and the record follow the
// line that executes, the second pattern and then the halt.
TEST_F(ProgramRealSimulation, TheCurrentLineFollowsEachPatternAndTheHalt)
{
    apptest::child<QToolButton>(*w, "AIm").click();
    w->editor()->setPlainText("EX_ON\nP0\nP0\nHALT");
    w->assemble();
    apptest::child<QTimer>(*w, "Timer2").stop();
    const seqprog::MotionTrace &trace = w->runRecorder().trace();
    w->go();
    ASSERT_TRUE(waitFor([&] { return trace.patternBands().size() == 2; }));
    EXPECT_EQ(w->simulator().state().currentLine, 2) << "the second P0 runs";
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), 2) << "the caret, which the Line label shows";
    ASSERT_TRUE(waitFor([&] { return w->simulator().restingOnHalt(); }));
    EXPECT_EQ(w->simulator().state().currentLine, 3);
    EXPECT_EQ(w->statusBar()->currentMessage(), "The program rests on its HALT at line 3; Stop ends the run.");
    const seqprog::TimelineBand second = trace.patternBands()[1];
    EXPECT_EQ(second.line, 2);
    int samplesOfSecond = 0;
    for (const seqprog::TraceSample &s : trace.samples()) {
        if (s.timeMs <= second.startMs || (second.endMs >= 0 && s.timeMs >= second.endMs))
            continue;
        ++samplesOfSecond;
        EXPECT_EQ(s.line, 2) << "at " << s.timeMs << " ms";
    }
    EXPECT_GT(samplesOfSecond, 0);
    apptest::child<QToolButton>(*w, "BT_brk").click();
}

// The motion record of a program lasts across Go after a breakpoint and Go
// after the HALT; the next assembly starts it afresh.
TEST_F(ProgramRealSimulation, TheMotionRecordLastsAcrossResumedRuns)
{
    apptest::child<QToolButton>(*w, "AIm").click();
    w->editor()->setPlainText("EX_ON\nP0\nREG1 7\nP0\nHALT");
    w->assemble();
    w->editor()->setTextCursor(QTextCursor(w->editor()->document()->findBlockByNumber(2)));
    w->toggleBreakpointAtCaret();
    const seqprog::MotionTrace &trace = w->runRecorder().trace();

    w->go();
    ASSERT_TRUE(waitFor([&] { return !w->runActive(); }));
    ASSERT_EQ(w->simulator().state().currentLine, 2) << "stopped at the breakpoint";
    ASSERT_EQ(trace.patternBands().size(), 1u);
    const int64_t firstEnd = trace.lastTimeMs();

    w->go(); // on past the breakpoint: the same record goes on
    ASSERT_TRUE(waitFor([&] { return w->simulator().restingOnHalt() && !w->runRecorder().recording(); }));
    EXPECT_TRUE(w->runActive()) << "the run rests on the halt, its record ended";
    ASSERT_EQ(trace.patternBands().size(), 2u);
    EXPECT_EQ(trace.patternBands()[0].line, 1);
    EXPECT_EQ(trace.patternBands()[1].line, 3);
    EXPECT_GE(trace.patternBands()[1].startMs, firstEnd);
    EXPECT_EQ(trace.patternBands()[1].pulses, 2000);
    apptest::child<QToolButton>(*w, "BT_brk").click();

    // Go after the HALT rests there again at once: the record stays as it was.
    const size_t samples = trace.samples().size();
    w->go();
    QTest::qWait(400);
    apptest::child<QToolButton>(*w, "BT_brk").click();
    EXPECT_EQ(trace.patternBands().size(), 2u);
    EXPECT_EQ(trace.samples().size(), samples);

    w->assemble();
    EXPECT_TRUE(trace.empty());
}

} // namespace
