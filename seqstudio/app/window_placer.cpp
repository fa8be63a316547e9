#include "app/window_placer.h"

#include "base/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

QMargins frameMargins(const QWidget &w)
{
    const QRect outer = w.frameGeometry(), inner = w.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

namespace {

// Fits the window again once its first show has settled its size (texts
// filled in on activation can make it grow after it was made).
class PlaceAgainOnFirstShow : public QObject {
public:
    PlaceAgainOnFirstShow(QWidget &w, std::function<void()> place) : QObject(&w), place_(std::move(place))
    {
        w.installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                place_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> place_;
};

} // namespace

void WindowPlacer::placeBeside(QWidget &w)
{
    fitBeside(w);
    QPointer<QWidget> window(&w);
    new PlaceAgainOnFirstShow(w, [this, window] {
        if (window)
            fitBeside(*window);
    });
}

void WindowPlacer::fitBeside(QWidget &w)
{
    const QScreen *screen = main_.screen() ? main_.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window that chose its own size keeps it (within the screen).
    if (!w.testAttribute(Qt::WA_Resized))
        w.adjustSize();
    // A window not yet shown has no frame of its own: the main window's frame
    // stands in for it, so that its title bar and edges count too.
    const QRect frame = w.isVisible() ? w.frameGeometry() : main_.geometry().marginsAdded(frameMargins(main_));
    const QSize edges = w.isVisible() ? frame.size() - w.size() : frame.size() - main_.size();
    // Wholly on the screen: larger windows shrink as far as they allow.
    const QSize outer = fittedSize(w.size() + edges, w.minimumSize() + edges, area);
    w.resize(outer - edges);
    // Side by side when the screen has room for both but not beside the main
    // window where it stands: the main window steps left to make the room.
    const QRect mine = main_.frameGeometry();
    const bool fitsRight = mine.right() + 1 + outer.width() <= area.right() + 1;
    const bool fitsLeft = mine.left() - outer.width() >= area.left();
    if (!fitsRight && !fitsLeft && mine.width() + outer.width() <= area.width())
        main_.move(main_.pos() - QPoint(mine.right() + 1 + outer.width() - (area.right() + 1), 0));
    w.move(placeNear(main_.frameGeometry(), outer, area));
}

void WindowPlacer::fitMonitor(QWidget &w, bool makeRoom)
{
    const QScreen *screen = main_.screen() ? main_.screen() : QGuiApplication::primaryScreen();
    if (!screen || !rsts_ || !rist_)
        return;
    const QRect area = screen->availableGeometry();
    // The pair's outer sizes; a window not yet shown borrows the main window's
    // frame edges, as in fitBeside.
    auto outerSize = [this](QWidget &m) {
        if (!m.testAttribute(Qt::WA_Resized))
            m.adjustSize();
        const QSize edges = m.isVisible() ? m.frameGeometry().size() - m.size()
                                          : main_.geometry().marginsAdded(frameMargins(main_)).size() - main_.size();
        return m.size() + edges;
    };
    const QSize first = outerSize(*rsts_), second = outerSize(*rist_);
    const int pairWidth = first.width() + second.width();
    const int pairHeight = std::max(first.height(), second.height());
    // Below the main window when the screen has room for both: it steps
    // up to make it, as it steps aside for a window beside it.
    QRect mine = main_.frameGeometry();
    const int missing = mine.bottom() + 1 + pairHeight - (area.bottom() + 1);
    if (makeRoom && missing > 0 && mine.height() + pairHeight <= area.height()) {
        main_.move(main_.pos() - QPoint(0, std::min(missing, std::max(0, mine.top() - area.top()))));
        mine = main_.frameGeometry();
    }
    // A pair too wide or too tall for the screen is pushed against its
    // edges: RSTS against the left one, RIST against the right one, both
    // wholly on the screen.
    const int left = std::max(area.left(), std::min(mine.left(), area.right() + 1 - pairWidth));
    const int top = std::max(area.top(), std::min(mine.bottom() + 1, area.bottom() + 1 - pairHeight));
    if (&w == rsts_)
        w.move(left, top);
    else
        w.move(std::max(area.left(), std::min(left + first.width(), area.right() + 1 - second.width())), top);
}

void WindowPlacer::placeMonitorPair(QWidget &rsts, QWidget &rist)
{
    rsts_ = &rsts;
    rist_ = &rist;
    for (QWidget *monitor : {&rsts, &rist}) {
        fitMonitor(*monitor, false);
        QPointer<QWidget> window(monitor);
        new PlaceAgainOnFirstShow(*monitor, [this, window] {
            if (window)
                fitMonitor(*window, true);
        });
    }
}
