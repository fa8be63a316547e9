#pragma once
// Choosing the interface language at start-up and from the language menu.
//
// Both steps only decide and load; the main window shows the returned
// messages, builds the menu entries, writes the settings file and applies the
// texts to its windows.

#include "i18n/language_folder.h"
#include "i18n/message_catalog.h"

#include <QString>
#include <QStringList>

struct LanguageStartUp {
    LanguageDiscovery found;  // which menu entries exist and are enabled
    QString language;         // the language now current (empty: none found)
    LanguageLoadResult load;
    // To show with ShowMessage at the first activation of the main window,
    // in order. When !found.anyFound() this is the "not found" message and
    // the program ends after it.
    QStringList messages;

    bool mustQuit() const { return !found.anyFound(); }
};

// Finds the language files in startDir, resolves `wanted` (the default or
// the settings file's choice) to a language whose file exists and loads it.
LanguageStartUp StartUpLanguage(MessageCatalog &catalog, const QString &startDir,
                                const QString &wanted);

struct LanguageSelection {
    bool changed = false;  // the language changed: write the settings, apply
    QString language;      // the language now current
    QStringList messages;  // to show with ShowMessage, in order
};

// A language menu entry was chosen. `chosen` is the entry's language name.
// When its file cannot be read at all the current language and texts stay as
// they were; a file that reads but is short still becomes the language, with
// the illegal-file messages.
LanguageSelection SelectLanguage(MessageCatalog &catalog, const QString &startDir,
                                 const QString &current, const QString &chosen);
