/*
 * Pushes the texts of a MessageCatalog into live widgets. Windows are found by object name among
 * the given roots. Each LanguageSlot row either sets a control's caption directly or adds one item
 * to a drop-down list, and the lists are rebuilt after all captions are set. A control belongs to
 * a window only when no other window-named object lies between them, so nested windows keep their
 * own texts. Afterwards a few state-dependent controls get their captions, and the language menu's
 * check marks follow each entry's stored or caption-derived language name.
 */
#include "i18n/apply_language_ui.h"

#include "i18n/language_folder.h"
#include "i18n/language_slots.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSignalBlocker>
#include <QWidget>

#include <map>
#include <utility>

namespace {

QSet<QString> WindowClassNames()
{
    // Many slots share a window class; the set keeps each class name once.
    QSet<QString> names;
    for (const LanguageSlot &slot : LanguageSlots())
        names.insert(QString::fromLatin1(slot.windowClass));
    return names;
}

// The window an object belongs to: its nearest ancestor (or itself) that is
// named like a window class.
const QObject *OwningWindow(const QObject *object, const QSet<QString> &windowNames)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (windowNames.contains(o->objectName()))
            return o;
    }
    return nullptr;
}

// The windows named like a window class among the given widgets and inside
// them, keyed by class name.
QMultiMap<QString, QObject *> CollectWindows(const QList<QWidget *> &roots,
                                             const QSet<QString> &windowNames)
{
    QMultiMap<QString, QObject *> windows;
    // seen stops a window from being inserted twice when it is both a root and a child of another
    // root, or is reached from two roots.
    QSet<QObject *> seen;
    auto add = [&](QObject *o) {
        if (windowNames.contains(o->objectName()) && !seen.contains(o)) {
            seen.insert(o);
            windows.insert(o->objectName(), o);
        }
    };
    for (QWidget *root : roots) {
        if (!root)
            continue;
        add(root);
        for (QObject *child : root->findChildren<QObject *>())
            add(child);
    }
    return windows;
}

// The controls of one window with the given name, not those of a window
// nested inside it.
QList<QObject *> FindControls(QObject *window, const QString &name,
                              const QSet<QString> &windowNames)
{
    QList<QObject *> controls;
    for (QObject *o : window->findChildren<QObject *>(name)) {
        // Starting from the parent rather than the control itself means a control that is itself
        // named like a window still counts for the window around it.
        if (OwningWindow(o->parent(), windowNames) == window)
            controls.append(o);
    }
    return controls;
}

void SetCaption(QObject *control, const QString &text)
{
    // QMenu is tested before the generic QWidget branch, so a popup menu gets its title set rather
    // than a window title. Objects matching no branch fall back to a dynamic "text" property.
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
    // Example: for a control named "DEC5" given the text "REG 5", the first three characters are
    // swapped and the result is "DEC 5".
    if (control.startsWith(QLatin1String("DEC")) && text.startsWith(QLatin1String("REG")))
        return QStringLiteral("DEC") + text.mid(3);
    return text;
}

void RefillList(QComboBox *list, const QStringList &items, const QString &windowClass)
{
    // Signals are blocked so that clearing and refilling do not report index changes to the
    // window. TForm14 keeps the previous index, which may be -1. TForm20 keeps it but falls back
    // to the first item when nothing was selected. Every other list ends with no selection.
    const QSignalBlocker blocker(list);
    const int previous = list->currentIndex();
    list->clear();
    list->addItems(items);
    if (windowClass == QLatin1String("TForm14"))
        list->setCurrentIndex(previous);
    else if (windowClass == QLatin1String("TForm20"))
        list->setCurrentIndex(previous < 0 ? 0 : previous);
    else
        list->setCurrentIndex(-1);
}

template <typename T>
T *FindFirst(QObject *window, const char *name, const QSet<QString> &windowNames)
{
    // Returns the first control of that name that casts to T, so an action is skipped when a menu
    // is wanted.
    for (QObject *o : FindControls(window, QString::fromLatin1(name), windowNames)) {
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
    const QMultiMap<QString, QObject *> windows = CollectWindows(roots, windowNames);

    // An empty language leaves the check marks untouched. The Lngsel control may be the menu
    // itself or an action that carries it as a submenu.
    if (!currentLanguage.isEmpty()) {
        for (QObject *main : windows.values(QStringLiteral("TForm1"))) {
            QMenu *menu = FindFirst<QMenu>(main, "Lngsel", windowNames);
            if (!menu) {
                if (auto *action = FindFirst<QAction>(main, "Lngsel", windowNames))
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
        // Item rows only collect. The inner std::map orders them by item number, so a list with
        // items 1, 2 and 4 gets three entries in that order, with no gap.
        if (slot.item > 0) {
            lists[{windowClass, QString::fromLatin1(slot.control)}][slot.item] =
                catalog.text(slot.line);
            continue;
        }
        // The caption is looked up once per slot and applied to every matching control in every
        // window of that class.
        const QString caption = CaptionFor(slot, catalog.text(slot.line));
        for (QObject *window : windows.values(windowClass)) {
            for (QObject *control :
                 FindControls(window, QString::fromLatin1(slot.control), windowNames))
                SetCaption(control, caption);
        }
    }
    for (const auto &[key, itemMap] : lists) {
        QStringList items;
        for (const auto &[item, text] : itemMap)
            items.append(text);
        for (QObject *window : windows.values(key.first)) {
            for (QObject *control : FindControls(window, key.second, windowNames)) {
                // Only combo boxes are refilled; any other control with the same name is left
                // alone.
                if (auto *list = qobject_cast<QComboBox *>(control))
                    RefillList(list, items, key.first);
            }
        }
    }

    for (QObject *program : windows.values(QStringLiteral("TForm16"))) {
        for (QObject *mode : FindControls(program, QStringLiteral("mm_mode"), windowNames)) {
            // The mode caption depends on the overwriteMode property: true shows text 301 and
            // false shows text 300, wrapped as "[ text ]".
            const int line = mode->property("overwriteMode").toBool() ? 301 : 300;
            SetCaption(mode, QStringLiteral("[ ") + catalog.text(line) + QStringLiteral(" ]"));
        }
    }
    for (QObject *rsts : windows.values(QStringLiteral("TForm9"))) {
        // This runs after the slot loop, so the counter shows "0" on every apply even if a slot
        // gave it a caption.
        for (QObject *counter : FindControls(rsts, QStringLiteral("led_SZC"), windowNames))
            SetCaption(counter, QStringLiteral("0"));
    }
}

QString LanguageOfMenuEntry(const QAction *entry)
{
    const QString stored = entry->data().toString();
    // Entries added by AddLanguageMenuItem carry their language as data. Other entries fall back
    // to their caption, so "English (&0)" gives "English".
    return stored.isEmpty() ? LanguageNameFromCaption(entry->text()) : stored;
}

void MarkCurrentLanguage(QMenu *languageMenu, const QString &currentLanguage)
{
    for (QAction *entry : languageMenu->actions()) {
        if (entry->isSeparator())
            continue;
        entry->setCheckable(true);
        // Only entries whose language equals currentLanguage end up checked; every other entry is
        // unchecked.
        entry->setChecked(LanguageOfMenuEntry(entry) == currentLanguage);
    }
}

QAction *AddLanguageMenuItem(QMenu *languageMenu, const QString &language)
{
    // The index counts every entry already in the menu, separators included, so the accelerator
    // digit follows the menu position: the fourth entry gets "(&3)".
    const int index = static_cast<int>(languageMenu->actions().size());
    QAction *entry = languageMenu->addAction(LanguageMenuCaption(language, index));
    entry->setData(language);
    entry->setCheckable(true);
    return entry;
}
