#pragma once
// Puts the texts of the message catalog onto the windows.
//
// Windows carry their class name as object name ("TForm1", "TSetRENV1") and
// their controls the names of the language slot table ("File", "Label1",
// "SetORM"); a window only has to name its controls for a language change to
// reach them. Menus (QMenu or QAction), labels, buttons, check boxes and
// group boxes get their caption; drop-down lists (QComboBox) are cleared and
// refilled in line order.
//
// Two windows need state from outside the table: the program window's mode
// indicator `mm_mode` shows text 301 while its bool property "overwriteMode"
// is true, else text 300; the RSTS window's `led_SZC` is reset to "0".

#include "i18n/message_catalog.h"

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// Applies the catalog to the given windows and to every window found inside
// them. With a language name, also marks that language in the main window's
// language menu (`MainWindow` `Lngsel`).
void ApplyLanguage(const MessageCatalog &catalog, const QList<QWidget *> &windows,
                   const QString &currentLanguage = QString());

// The language a language-menu entry stands for.
QString LanguageOfMenuEntry(const QAction *entry);
// Checks the entry of the current language and unchecks all others.
void MarkCurrentLanguage(QMenu *languageMenu, const QString &currentLanguage);
// Appends an entry "name (&n)" for a further language file; the caller
// connects it to the same handler as the fixed entries.
QAction *AddLanguageMenuItem(QMenu *languageMenu, const QString &language);
