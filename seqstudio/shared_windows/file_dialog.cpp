#include "shared_windows/file_dialog.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

// The files this program makes. Without these names the type column guesses
// from the contents ("MATLAB file" for a project).
struct OwnFileType {
    const char *suffix;
    const char *description;
};
const OwnFileType kOwnFileTypes[] = {
    {"vxj", QT_TRANSLATE_NOOP("FileTypes", "KVR48 project")},
    {"edt", QT_TRANSLATE_NOOP("FileTypes", "EEPROM data file")},
    {"vaz", QT_TRANSLATE_NOOP("FileTypes", "Program source")},
    {"sdc", QT_TRANSLATE_NOOP("FileTypes", "Assembled program")},
};

// The widgets exist only in Qt's own dialog; a platform dialog has none of
// them and is left as it is.
void makeRoomForTheTexts(QFileDialog &dialog)
{
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // Size, type and date: as wide as what they show, the name keeping
        // what Qt gives it; the dialog widens so that all of them fit.
        QHeaderView *header = details->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        dialog.resize(std::max(dialog.width(), 780), dialog.height());
    }
    if (auto *places = dialog.findChild<QAbstractItemView *>(QStringLiteral("sidebar")))
        places->setMinimumWidth(places->sizeHintForColumn(0) + places->frameWidth() * 2 + 8);
}

} // namespace

QString ownFileType(const QFileInfo &file)
{
    if (!file.isFile())
        return QString();
    const QString suffix = file.suffix().toLower();
    for (const OwnFileType &own : kOwnFileTypes)
        if (suffix == QLatin1String(own.suffix))
            return QCoreApplication::translate("FileTypes", own.description);
    return QString();
}

QString OwnFileTypeNames::type(const QFileInfo &info) const
{
    const QString named = ownFileType(info);
    return named.isEmpty() ? QFileIconProvider::type(info) : named;
}

void prepareFileDialog(QFileDialog &dialog, OwnFileTypeNames &names)
{
    dialog.setIconProvider(&names);
    makeRoomForTheTexts(dialog);
}

QString askForPath(QWidget *parent, FileQuestion question, const QString &title, const QString &folder,
                   const QString &filter)
{
    OwnFileTypeNames names; // outlives the dialog, which only borrows it
    QFileDialog dialog(parent, title, folder, question == FileQuestion::Folder ? QString() : filter);
    switch (question) {
    case FileQuestion::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileQuestion::Save:
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        [[fallthrough]];
    case FileQuestion::SaveConfirmed:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileQuestion::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    prepareFileDialog(dialog, names);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}
