#pragma once
// The EEPROM data file (.edt) as the windows use it: the whole pattern table
// of the main window read from or written to a file, with the open and save
// dialogs and the application's part of a read (reload flag, modified state,
// the RENV1 default sent to the chip, the current file name).
//
// Entry points for the project operations, the EEPROM transfers and the
// demo as well as the designer's menus.

#include <QString>

#include <functional>

class AppState;
class QWidget;

namespace patternfiles {

// Asks for a file name: `save` selects a save dialog, `folder` is where it
// opens (the project's folder). Tests install their own chooser; an empty
// one uses the platform file dialog.
using FileChooser =
    std::function<QString(bool save, const QString &title, const QString &filter, const QString &folder)>;
void setFileChooser(FileChooser chooser);
// Asks through the installed chooser or the platform dialog, opened in
// `folder` over `parent`; empty when cancelled.
QString chooseFile(bool save, const QString &title, const QString &filter, const QString &folder = QString(),
                   QWidget *parent = nullptr);
// A save whose dialog itself asks before an existing file is replaced.
QString chooseSaveConfirmed(const QString &title, const QString &filter, const QString &folder, QWidget *parent);

} // namespace patternfiles

// Reads a data file into app.PatternTable. Without a path the open dialog
// asks for one ("foo" reads foo.edt). On success: the designer reloads its
// pattern at its next activation, PatternsModified is cleared, the default
// RENV1 goes to the chip (service request 2), CurrentFileName becomes the
// file's name; returns 0. Returns -1 when cancelled, when the file cannot be
// read ("Not open file") or when it lacks the data file's header (a message
// naming it); the table is then unchanged.
int ReadDataFile(AppState &app, const QString &path = QString());

// Writes the whole table to `path` (atomically) and makes its name the
// CurrentFileName. False with "Not open file" shown when it could not be
// written; the previous file is then whole.
bool WriteProjectDataFile(AppState &app, const QString &path);

// Asks for a file name (save dialog, ".edt" added, "Do you overwrite ?" on an
// existing file, asking again on "no") and writes the table there. False
// when cancelled or not written.
bool SaveDataFileAs(AppState &app);
