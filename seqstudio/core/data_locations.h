#pragma once
// Where the programs find their shipped data (language files, command file,
// demo, examples) and where a desktop start keeps the user's own files.
//
// Shipped data is looked up in this order, the first folder that holds it
// wins:
//   1. the start folder (the current folder at launch; the program has
//      always read its data there, and a user may keep a private copy);
//   2. the folder the program file lies in (the build tree stages data/
//      beside the built programs);
//   3. the installed share folder, found relative to the program file
//      (<prefix>/bin/../share/kvr48-tools), so an install under any prefix
//      works without a path compiled in.

#include <QString>
#include <QStringList>

namespace datalocations {

// The folder the running program file lies in; empty when unknown.
QString ProgramFolder();
// <program folder>/<relative path to the installed data>.
QString InstalledDataFolder();
// The three folders above, in lookup order, without empty or repeated ones.
QStringList SearchFolders(const QString &startFolder);

// The first search folder in which `relativePath` exists (a regular file or
// a folder), joined with it. When no folder holds it: the path inside the
// start folder, so a message names the place users know.
QString DataFilePath(const QString &startFolder, const QString &relativePath);

// The first search folder that holds at least one language file; the start
// folder when none does. The language functions take it as their start
// folder.
QString LanguageDataFolder(const QString &startFolder);

// The per-user folder of a desktop start: $XDG_DATA_HOME/seqstudio
// (~/.local/share/seqstudio when the variable is unset or not absolute).
QString UserFolder();
// Creates the per-user folder when missing and makes it the current folder,
// then gives it the shipped demonstration when it has none (see below).
// On failure returns false with a reason in *error.
bool EnterUserFolder(QString *error);

// The demonstration ("demo.txt" and the project folder "demo") is opened as
// a project, whose files the program writes (the assembled image, saves), so
// a desktop start works on a copy in its own folder rather than on the
// read-only installed files. Copies both from `from` into `to` when `from`
// has them and `to` has no "demo.txt" yet; never overwrites a file. Returns
// false when a copy failed.
bool CopyMissingDemo(const QString &from, const QString &to);

} // namespace datalocations
