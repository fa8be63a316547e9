#pragma once
// The pattern designer as its tests use it: controls by object name, and
// the presses a user makes on them.

#include "seqstudio/support/widget_lookup.h"

#include "pattern_windows/measured_run.h"
#include "shared_windows/chart_export_ui.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace designertest {

// A left press on a picture switch (direction, AI, excitation).
inline void press(QWidget &label)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), label.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &e);
}

// "execute": the button is enabled only while a chip answers; without one
// the tests still drive the checks it makes, as its click would.
inline void execute(QWidget &designer)
{
    QPushButton &go = apptest::child<QPushButton>(designer, "B_GO");
    if (go.isEnabled())
        go.click();
    else
        emit go.clicked();
}

// One tick of the status timer (Timer1), as if its interval had passed.
inline void tick(QWidget &designer)
{
    QMetaObject::invokeMethod(&apptest::child<QTimer>(designer, "Timer1"), "timeout", Qt::DirectConnection);
}

inline const MeasuredRun &run(const QWidget &designer) { return apptest::child<MeasuredRun>(designer, "measuredRun"); }

// The chart's export items (File menu and the chart's right-click menu).
inline chartexport::Actions chartActions(const QWidget &designer)
{
    return {&apptest::child<QAction>(designer, "SaveChartPng"), &apptest::child<QAction>(designer, "SaveChartSvg"),
            &apptest::child<QAction>(designer, "CopyChart")};
}

} // namespace designertest
