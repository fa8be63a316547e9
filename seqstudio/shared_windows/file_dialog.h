#pragma once
// The file and folder dialogs of every window. They name this program's files
// in the type column. Qt's own dialog sizes that column and its side bar for
// English words, which cuts the Japanese ones off ("フォルダ", "コンピュータ");
// these widen them to their texts.

#include <QFileIconProvider>
#include <QString>

class QFileDialog;
class QFileInfo;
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

// What the type column calls a file this program makes ("KVR48 project"),
// in the current language; empty for any other file or a folder.
QString ownFileType(const QFileInfo &file);

// A file dialog's icons and types, with this program's files named.
class OwnFileTypeNames : public QFileIconProvider {
public:
    QString type(const QFileInfo &info) const override;
};

// What askForPath does to its dialog before showing it: the type column names
// this program's files through `names` (which must outlive the dialog), and
// the columns and the side bar fit their texts.
void prepareFileDialog(QFileDialog &dialog, OwnFileTypeNames &names);
