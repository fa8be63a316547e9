// Where windows open: every window made by the main window opens wholly on
// its screen and, where there is room, beside it; a message box sits on the
// window that raised it.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/main_window.h"
#include "base/window_placement.h"
#include "shared_windows/message_box_dialog.h"
#include "pattern_windows/inching_window.h"
#include "pattern_windows/pattern_designer_window.h"
#include "program_windows/motion_timeline_window.h"
#include "program_windows/program_window.h"
#include "program_windows/register_viewer_window.h"
#include "register_windows/command_window.h"
#include "register_windows/status_monitor_window.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

TEST(WindowPlacement, FittedSizeAndCentredBoxStayOnTheArea)
{
    const QRect area(0, 0, 1024, 768);
    EXPECT_EQ(fittedSize({1200, 900}, {300, 200}, area), QSize(1024, 768));
    EXPECT_EQ(fittedSize({400, 300}, {300, 200}, area), QSize(400, 300));
    EXPECT_EQ(fittedSize({1200, 900}, {1100, 100}, area), QSize(1100, 768)) << "never below its minimum";
    EXPECT_EQ(centredOn(QRect(100, 100, 400, 300), {200, 100}, area), QPoint(200, 200));
    // An owner at the screen's edge: the box moves onto the screen.
    EXPECT_EQ(centredOn(QRect(900, 700, 200, 100), {300, 100}, area), QPoint(724, 668));
}

TEST(SmallScreen, EveryWindowOpensWhollyOnTheScreenBesideTheMainWindow)
{
    apptest::app();
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    if (screen->size() != QSize(1024, 768))
        GTEST_SKIP() << "runs in the ctest entry seqstudio_windows_on_1024x768";
    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    auto w = apptest::startSimulatedWindow(device, options, "placement");
    w->Activate();
    w->show();
    const QRect area = screen->availableGeometry();
    ASSERT_TRUE(area.contains(w->frameGeometry()));
    const std::pair<const char *, QWidget *> windows[] = {
        {"designer", &w->patternDesigner()},  {"inching", &w->inchingWindow()},
        {"program", &w->programWindow()},     {"RSTS", &w->rstsMonitor()},
        {"RIST", &w->ristMonitor()},          {"port", &w->portMonitor()},
        {"commands", &w->commandWindow()},
    };
    for (const auto &[name, window] : windows) {
        SCOPED_TRACE(name);
        window->show();
        QCoreApplication::processEvents();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        // Beside the main window whenever one of its sides has the room.
        const QRect main = w->frameGeometry();
        const bool room = frame.width() <= area.right() - main.right() || frame.width() <= main.left() - area.left() ||
                          frame.height() <= area.bottom() - main.bottom() || frame.height() <= main.top() - area.top();
        if (room) {
            EXPECT_FALSE(frame.intersects(main));
        }
        window->hide();
    }
    // The register viewer beside the program window, on the screen too.
    ProgramWindow &program = w->programWindow();
    program.show();
    program.showRegisterViewer();
    EXPECT_TRUE(area.contains(program.registerViewer()->frameGeometry()));
    // The motion timeline likewise.
    apptest::child<QAction>(program, "MotionTimeline1").trigger();
    EXPECT_TRUE(area.contains(program.motionTimeline().frameGeometry()));
    scriptedMessages().stop();
}

TEST(WindowPlacement, StatusMonitorsOpenSideBySideBelowTheMainWindow)
{
    apptest::app();
    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    auto w = apptest::startSimulatedWindow(device, options, "monitors");
    w->Activate();
    w->show();
    // Opened from the menu, RIST first: each finds its own place all the same.
    apptest::child<QAction>(*w, "v_RIST").trigger();
    apptest::child<QAction>(*w, "v_RSTS").trigger();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QRect rsts = w->rstsMonitor().frameGeometry(), rist = w->ristMonitor().frameGeometry();
    const QRect main = w->frameGeometry();
    const QRect area = w->screen()->availableGeometry();
    EXPECT_EQ(rist.top(), rsts.top());
    // RSTS on the left, RIST beside it; a pair wider than the screen is
    // pushed against its edges instead.
    EXPECT_EQ(rist.left(), std::min(rsts.right() + 1, area.right() + 1 - rist.width()));
    EXPECT_GT(rist.left(), rsts.left() + rsts.width() / 2);
    EXPECT_GE(rsts.top(), main.bottom() + 1) << "below the main window";
    EXPECT_TRUE(area.contains(rsts) && area.contains(rist));
    scriptedMessages().stop();
}

TEST(MessageBox, SitsOnTheWindowThatRaisedItAndReturnsHomeAfterwards)
{
    apptest::app();
    QWidget home;
    home.setGeometry(10, 10, 300, 200);
    home.show();
    QWidget other;
    other.setGeometry(200, 150, 300, 200);
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    MessageBoxDialog box(&home);
    QPoint centreSeen;
    QWidget *parentSeen = nullptr;
    QTimer::singleShot(0, &box, [&] {
        centreSeen = box.frameGeometry().center();
        parentSeen = box.parentWidget();
        box.Button1->click();
    });
    box.showMessage("over the other window");
    EXPECT_EQ(parentSeen, &other);
    // Centred on it, give or take the few pixels the box's layout settles by.
    EXPECT_LE((centreSeen - other.frameGeometry().center()).manhattanLength(), 12);
    EXPECT_GT((centreSeen - home.frameGeometry().center()).manhattanLength(), 100);
    EXPECT_EQ(box.parentWidget(), &home) << "back with its home window once closed";
}

} // namespace
