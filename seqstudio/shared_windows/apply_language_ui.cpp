/*
 * Applies the message catalog to live windows by matching object names. A tree walk from the given
 * roots collects every object named like a window class of the slot table, together with the named
 * controls beneath it. Each slot's text then goes to the matching controls of every window of its
 * class. Caption slots are set at once, while item slots are gathered per class and control and
 * refilled into drop-down lists afterwards. Two windows get fixed texts after the table, and the
 * language-menu helpers tag added entries with their language so the check mark can follow the
 * current one.
 */
#include "shared_windows/apply_language_ui.h"

#include "i18n/language_folder.h"
#include "i18n/language_slots.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMultiHash>
#include <QMultiMap>
#include <QSet>
#include <QSignalBlocker>
#include <QWidget>

#include <map>
#include <utility>

namespace {

QSet<QString> WindowClassNames()
{
    QSet<QString> names;
    for (const LanguageSlot &slot : LanguageSlots())
        names.insert(QString::fromLatin1(slot.windowClass));
    return names;
}

// A window named like a window class and its controls by object name. A
// window nested inside another keeps its controls apart ("Label1" exists in
// several dialogs).
struct NamedWindow {
    QObject *window;
    QMultiHash<QString, QObject *> controls;
};

void Walk(QObject *object, NamedWindow *owner, const QSet<QString> &windowNames,
          QMultiMap<QString, NamedWindow> *windows, QSet<QObject *> *seen)
{
    // The seen set is shared by all roots, so a root lying inside another root is walked once and
    // its windows are not collected twice.
    if (seen->contains(object))
        return;
    seen->insert(object);
    const QString name = object->objectName();
    if (windowNames.contains(name)) {
        // A window starts its own control table and is not a control of its owner; it is stored
        // only after its subtree is walked, so the copy in the map holds all its controls.
        NamedWindow window{object, {}};
        for (QObject *child : object->children())
            Walk(child, &window, windowNames, windows, seen);
        windows->insert(name, window);
        return;
    }
    // Controls outside any named window and objects without a name are not recorded, but their
    // children are still walked.
    if (owner && !name.isEmpty())
        owner->controls.insert(name, object);
    for (QObject *child : object->children())
        Walk(child, owner, windowNames, windows, seen);
}

// The named windows among the given widgets and inside them, by class name.
QMultiMap<QString, NamedWindow> CollectWindows(const QList<QWidget *> &roots,
                                               const QSet<QString> &windowNames)
{
    QMultiMap<QString, NamedWindow> windows;
    QSet<QObject *> seen;
    for (QWidget *root : roots) {
        if (root)
            Walk(root, nullptr, windowNames, &windows, &seen);
    }
    return windows;
}

QList<QObject *> FindControls(const NamedWindow &window, const QString &name)
{
    return window.controls.values(name);
}

void SetCaption(QObject *control, const QString &text)
{
    // QMenu is tested before the window case because a menu is a widget that may be a top-level
    // popup, and it takes a title rather than a window title.
    if (auto *menu = qobject_cast<QMenu *>(control))
        menu->setTitle(text);
    else if (auto *action = qobject_cast<QAction *>(control))
        action->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(text);
    else if (qobject_cast<QComboBox *>(control))
        return; // lists only take items
    else if (auto *widget = qobject_cast<QWidget *>(control); widget && widget->isWindow())
        widget->setWindowTitle(text);
    else
        control->setProperty("text", text);
}

// The register items of the program window's "DEC" menu share their text
// lines with the "REG" items; they keep saying DEC.
QString CaptionFor(const LanguageSlot &slot, const QString &text)
{
    const QLatin1String control(slot.control);
    // A DEC control whose text line begins with REG has those three letters replaced, so "REG 5"
    // becomes "DEC 5".
    if (control.startsWith(QLatin1String("DEC")) && text.startsWith(QLatin1String("REG")))
        return QStringLiteral("DEC") + text.mid(3);
    return text;
}

void RefillList(QComboBox *list, const QStringList &items, const QString &windowClass)
{
    // Blocking signals keeps the clear and refill from reaching index-change handlers while the
    // list is emptied.
    const QSignalBlocker blocker(list);
    const int previous = list->currentIndex();
    list->clear();
    list->addItems(items);
    // TForm14 keeps the old position (none stays none), TForm20 keeps it or falls back to the
    // first item, and all other windows end with nothing selected. Positions carry over by number,
    // not by text.
    if (windowClass == QLatin1String("TForm14"))
        list->setCurrentIndex(previous);
    else if (windowClass == QLatin1String("TForm20"))
        list->setCurrentIndex(previous < 0 ? 0 : previous);
    else
        list->setCurrentIndex(-1);
    // A list sized to its items keeps its longest one readable in every
    // language, widening its window where it must.
    if (list->sizeAdjustPolicy() == QComboBox::AdjustToContents)
        list->setMinimumWidth(list->sizeHint().width());
}

template <typename T>
T *FindFirst(const NamedWindow &window, const char *name)
{
    for (QObject *o : FindControls(window, QString::fromLatin1(name))) {
        if (auto *t = qobject_cast<T *>(o))
            return t;
    }
    return nullptr;
}

} // namespace

void ApplyLanguage(const MessageCatalog &catalog, const QList<QWidget *> &roots,
                   const QString &currentLanguage)
{
    const QSet<QString> windowNames = WindowClassNames();
    const QMultiMap<QString, NamedWindow> windows = CollectWindows(roots, windowNames);

    if (!currentLanguage.isEmpty()) {
        for (const NamedWindow &main : windows.values(QStringLiteral("TForm1"))) {
            // The language menu may be a QMenu or an action that carries a submenu.
            QMenu *menu = FindFirst<QMenu>(main, "Lngsel");
            if (!menu) {
                if (auto *action = FindFirst<QAction>(main, "Lngsel"))
                    menu = action->menu();
            }
            if (menu)
                MarkCurrentLanguage(menu, currentLanguage);
        }
    }

    // Captions first; list items are gathered per list, ordered by item.
    std::map<std::pair<QString, QString>, std::map<int, QString>> lists;
    for (const LanguageSlot &slot : LanguageSlots()) {
        const QString windowClass = QString::fromLatin1(slot.windowClass);
        if (slot.item > 0) {
            // Items are keyed by item number in an ordered map, so they come out ascending
            // whatever the table order, and gaps close up: items 1 and 3 fill positions 0 and 1.
            lists[{windowClass, QString::fromLatin1(slot.control)}][slot.item] =
                catalog.text(slot.line);
            continue;
        }
        const QString caption = CaptionFor(slot, catalog.text(slot.line));
        for (const NamedWindow &window : windows.values(windowClass)) {
            for (QObject *control : FindControls(window, QString::fromLatin1(slot.control)))
                SetCaption(control, caption);
        }
    }
    for (const auto &[key, itemMap] : lists) {
        QStringList items;
        for (const auto &[item, text] : itemMap)
            items.append(text);
        for (const NamedWindow &window : windows.values(key.first)) {
            for (QObject *control : FindControls(window, key.second)) {
                if (auto *list = qobject_cast<QComboBox *>(control))
                    RefillList(list, items, key.first);
            }
        }
    }

    // These run after the table, so they win over anything a slot set on the same controls.
    for (const NamedWindow &program : windows.values(QStringLiteral("TForm16"))) {
        for (QObject *mode : FindControls(program, QStringLiteral("mm_mode"))) {
            const int line = mode->property("overwriteMode").toBool() ? 301 : 300;
            SetCaption(mode, QStringLiteral("[ ") + catalog.text(line) + QStringLiteral(" ]"));
        }
    }
    for (const NamedWindow &rsts : windows.values(QStringLiteral("TForm9"))) {
        for (QObject *counter : FindControls(rsts, QStringLiteral("led_SZC")))
            SetCaption(counter, QStringLiteral("0"));
    }
}

QString LanguageOfMenuEntry(const QAction *entry)
{
    const QString stored = entry->data().toString();
    // Entries added by AddLanguageMenuItem carry their language as data; entries without data are
    // read from their caption.
    return stored.isEmpty() ? LanguageNameFromCaption(entry->text()) : stored;
}

void MarkCurrentLanguage(QMenu *languageMenu, const QString &currentLanguage)
{
    for (QAction *entry : languageMenu->actions()) {
        if (entry->isSeparator())
            continue;
        // Separators are skipped; every other entry is made checkable so that a match shows its
        // mark.
        entry->setCheckable(true);
        entry->setChecked(LanguageOfMenuEntry(entry) == currentLanguage);
    }
}

QAction *AddLanguageMenuItem(QMenu *languageMenu, const QString &language)
{
    // The index counts all existing actions, separators included, so the new entry's number
    // follows whatever the menu already holds.
    const int index = static_cast<int>(languageMenu->actions().size());
    QAction *entry = languageMenu->addAction(LanguageMenuCaption(language, index));
    entry->setData(language);
    entry->setCheckable(true);
    return entry;
}
