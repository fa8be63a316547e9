#pragma once
// The file and folder dialogs of every window. Qt's own dialog sizes its type
// column and its side bar for English words, which cuts the Japanese ones off
// ("フォルダ", "コンピュータ"); this one widens them to their texts.

#include <QString>

class QWidget;

enum class FileQuestion {
    Open,           // an existing file
    Save,           // a file name; the caller asks before replacing a file
    SaveConfirmed,  // a file name; the dialog asks before replacing a file
    Folder,         // an existing folder
};

// Asks over `parent`, opened in `folder`; empty when cancelled. `filter` is
// a Qt file filter ("Text (*.txt);;All (*)"), unused for a folder.
QString askForPath(QWidget *parent, FileQuestion question, const QString &title, const QString &folder,
                   const QString &filter = QString());
