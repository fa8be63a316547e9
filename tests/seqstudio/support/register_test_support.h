#pragma once
// The register windows' tests run the real main window on the simulated
// module, with scripted message boxes, and drive the modal dialogs from
// inside their event loop.

#include "seqstudio/support/app_test_support.h"

#include "app/main_window.h"
#include "register_windows/register_panel.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

namespace regtest {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::clearFaults();
        w = apptest::startSimulatedWindow(device, options, "regtest");
    }
    void TearDown() override
    {
        w.reset();
        sim::clearFaults();
        scriptedMessages().stop();
    }
    // Start-up with the chip found; polling stopped so that the test runs
    // each tick itself.
    void connect()
    {
        w->Activate();
        ASSERT_TRUE(w->link().linkUp());
        w->link().setPollPeriod(0);
        w->link().tick(); // the start-up port write
    }
    ScriptedMessages &messages() { return scriptedMessages(); }
    RegisterPanel &panel() { return *w->registerPanel(); }

    // Double click on a register's name: selects it in the panel.
    void select(int index)
    {
        QWidget *label = panel().NameLabels[index];
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &e);
    }

    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> w;
};

// Runs `action` once `dialog` is open (inside its modal loop) and then
// `launch`, which opens it. A dialog the action left open is rejected, so a
// failing test never hangs.
template <typename Launch>
auto whileOpen(QDialog *dialog, const std::function<void()> &action, Launch launch)
{
    bool ran = false;
    std::function<void()> poll;
    poll = [&] {
        if (!dialog->isVisible()) {
            QTimer::singleShot(1, dialog, poll);
            return;
        }
        ran = true;
        action();
        if (dialog->isVisible())
            dialog->reject();
    };
    QTimer::singleShot(0, dialog, poll);
    auto result = launch();
    EXPECT_TRUE(ran) << "the dialog never opened";
    return result;
}

inline void mouse(QWidget *w, QEvent::Type type, Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent e(type, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace regtest
