// The program window's motion timeline after a Go in real simulation on the
// simulated module: the bands of the run with their lines, a click on a band
// choosing its line in the editor, and the CSV it saves.

#include "seqstudio/support/widget_lookup.h"
#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/chart_export_checks.h"

#include "app/main_window.h"
#include "pattern/eeprom_data_file.h"
#include "program_windows/motion_timeline_widget.h"
#include "program_windows/motion_timeline_window.h"
#include "program_windows/program_editor_widget.h"
#include "program_windows/program_window.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using seqprog::TimelineBand;

TEST(MotionTimelineWindow, ShowsTheRunAndLeadsBackToItsLines)
{
    apptest::app();
    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    const auto window = apptest::startSimulatedWindow(device, options, "timeline");
    MainWindow &main = *window;
    main.Activate();
    ASSERT_TRUE(pattern::readEepromDataFile(TEST_SOURCE_DIR "/data/demo/demo1.edt", main.state().PatternTable));

    ProgramWindow *w = &main.programWindow();
    w->loadProjectProgram(folder.path(), "T");
    w->editor()->setPlainText("EX_ON\nP3\nWAIT 30\nHALT");
    w->assemble();
    apptest::child<QAction>(*w, "RealsimulationR1").trigger();
    apptest::child<QAction>(*w, "MotionTimeline1").trigger();
    MotionTimelineWindow &timeline = w->motionTimeline();
    EXPECT_TRUE(timeline.isVisible());
    EXPECT_FALSE(timeline.saveButton()->isEnabled()); // nothing recorded yet

    w->step(); // the reset onto the first line
    w->go();
    EXPECT_TRUE(w->runRecorder().recording());
    QElapsedTimer t;
    t.start();
    // Real simulation rests on the halt until Stop; the record ends there.
    while (w->runRecorder().recording() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(w->runRecorder().recording());
    EXPECT_TRUE(w->simulator().restingOnHalt());
    w->stop();
    EXPECT_FALSE(w->runActive());
    EXPECT_FALSE(w->runRecorder().recording());

    const seqprog::TimelineData &data = timeline.timeline()->data();
    ASSERT_EQ(data.bands.size(), 2u);
    EXPECT_EQ(data.bands[0].kind, TimelineBand::Kind::Pattern);
    EXPECT_EQ(data.bands[0].line, 1);
    EXPECT_EQ(data.bands[0].pulses, 400);
    EXPECT_EQ(data.bands[1].kind, TimelineBand::Kind::Wait);
    EXPECT_EQ(data.bands[1].line, 2);
    EXPECT_FALSE(data.planned[0].points.empty()); // the pattern's computed profile
    EXPECT_TRUE(timeline.saveButton()->isEnabled());

    // A click in the middle of the WAIT band selects "WAIT 30" in the editor.
    MotionTimelineWidget *plot = timeline.timeline();
    const TimelineLayout layout = timelineLayout(QRectF(plot->rect()), QFontMetricsF(plot->font()));
    const seqprog::TimelineScale scale = seqprog::timelineScale(data);
    const QPointF at(seqprog::timelineX(layout.measured, scale, (data.bands[1].startMs + data.bands[1].endMs) / 2.0),
                     layout.measured.center().y());
    ASSERT_EQ(plot->bandAt(at), 1);
    QMouseEvent press(QEvent::MouseButtonPress, at, plot->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &press);
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), 2);
    EXPECT_EQ(w->editor()->textCursor().selectedText(), "WAIT 30");

    // Save as CSV: the columns of seqtool run --trace, one row per tick.
    QTemporaryDir out;
    timeline.chooseSavePath = [&](const QString &, const QString &) { return out.filePath("run"); };
    timeline.saveButton()->click();
    QFile csv(out.filePath("run.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
    EXPECT_EQ(rows[0], "time_ms,position,speed_pps,line,pattern");
    EXPECT_EQ(rows.size() - 1, qsizetype(data.samples.size()));
    EXPECT_EQ(rows.back().split(',').value(1), "400");

    // The chart for reports, from the File menu or the plot's right-click menu.
    const chartexport::Actions &actions = timeline.chartActions();
    EXPECT_EQ(plot->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QMenu *file = timeline.findChild<QMenu *>("TimelineFile");
    ASSERT_NE(file, nullptr);
    for (QAction *a : {actions.savePng, actions.saveSvg, actions.copy}) {
        EXPECT_TRUE(plot->actions().contains(a));
        EXPECT_TRUE(file->actions().contains(a));
    }
    QString next;
    timeline.chooseSavePath = [&](const QString &, const QString &) { return next; };
    const chartchecks::Saved saved =
        chartchecks::saveAndLoadBack(actions, plot, out.path(), [&](const QString &p) { next = p; });
    const QStringList texts = chartchecks::svgTexts(saved.svg);
    for (const QString &shown : {QStringLiteral("WAIT"), QStringLiteral("measured speed")})
        EXPECT_TRUE(texts.contains(shown)) << shown.toStdString() << " in " << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.filter(QRegularExpression("^P3( |$)")).isEmpty()) << texts.join(" | ").toStdString();
    // A right click opens the menu and leaves the chosen line alone.
    QMouseEvent right(QEvent::MouseButtonPress, at, plot->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    w->editor()->moveCursor(QTextCursor::Start);
    QCoreApplication::sendEvent(plot, &right);
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), 0);
    scriptedMessages().stop();
}

} // namespace
