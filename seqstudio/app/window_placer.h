#pragma once
// Where the windows made late appear: wholly on the main window's screen,
// beside the main window where there is room (the main window steps aside
// to make it), and the RSTS and RIST monitors as a pair below it.

#include <QPointer>

class QWidget;

class WindowPlacer {
public:
    explicit WindowPlacer(QWidget &mainWindow) : main_(mainWindow) {}

    // Placement of a window on its first show: beside the main window when
    // there is room, always wholly on its screen; placed again once the
    // first show has settled the window's size.
    void placeBeside(QWidget &w);
    // The status monitors, side by side below the main window (RSTS on the
    // left). The main window makes room for them only once one is shown.
    void placeMonitorPair(QWidget &rsts, QWidget &rist);

private:
    void fitBeside(QWidget &w);
    // makeRoom: the main window may step up so that the pair fits below it.
    void fitMonitor(QWidget &w, bool makeRoom);

    QWidget &main_;
    QPointer<QWidget> rsts_;
    QPointer<QWidget> rist_;
};
