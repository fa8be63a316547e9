#include "base/file_dialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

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

QString askForPath(QWidget *parent, FileQuestion question, const QString &title, const QString &folder,
                   const QString &filter)
{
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
    makeRoomForTheTexts(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}
