/*
 * Keeps one hidden event-filter object per window, found again by its object name, that holds
 * every text function registered for that window. A language change delivered to the window reruns
 * them all in registration order; each has already run once when it was registered.
 */
#include "shared_windows/retranslate_ui.h"

#include <QEvent>
#include <QWidget>

#include <vector>

namespace {

// Lives as a child of its window and watches the window's events.
class TextKeeper : public QObject
{
public:
    explicit TextKeeper(QWidget *window) : QObject(window) { window->installEventFilter(this); }

    std::vector<std::function<void()>> appliers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The watched == parent() test limits the reruns to the keeper's own window. False is
        // always returned, so the window still handles the event itself.
        if (event->type() == QEvent::LanguageChange && watched == parent()) {
            for (const auto &apply : appliers)
                apply();
        }
        return false;
    }
};

const char kKeeperName[] = "retranslateTextKeeper";

} // namespace

void Retranslated(QWidget *window, std::function<void()> apply)
{
    // Runs at once, so the window shows its texts before any language change arrives.
    apply();
    TextKeeper *keeper = nullptr;
    for (QObject *child : window->children()) {
        if (child->objectName() == QLatin1String(kKeeperName)) {
            keeper = static_cast<TextKeeper *>(child);
            break;
        }
    }
    if (!keeper) {
        keeper = new TextKeeper(window);
        keeper->setObjectName(QLatin1String(kKeeperName));
    }
    keeper->appliers.push_back(std::move(apply));
}
