// The file dialogs name this program's files in their type column, in the
// current language, and leave every other file to the system's name.
#include "seqstudio/support/app_test_support.h"

#include "shared_windows/file_dialog.h"
#include "i18n/program_translation.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the dialog's own model shows in the type column for `path`, once its
// background reader has been through the folder.
QString typeColumn(QFileDialog &dialog, const QString &path)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return QStringLiteral("(no model)");
    QString shown;
    (void)QTest::qWaitFor([&] {
        const QModelIndex index = model->index(path, 2);
        shown = index.isValid() ? model->data(index).toString() : QString();
        return !shown.isEmpty();
    }, 5000);
    return shown;
}

TEST(FileDialog, TypeColumnNamesOwnFilesAndLeavesOthersToTheSystem)
{
    apptest::app();
    QTemporaryDir dir;
    // A project's first line looks to the system's content guess like
    // another program's file.
    const QString project = dir.filePath("walk.VXJ");
    writeFile(project, "###########################################\r\n  KVR48 Project file\r\n");
    writeFile(dir.filePath("job.edt"), "#\r\n");
    writeFile(dir.filePath("notes.txt"), "plain text\n");

    OwnFileTypeNames names;
    QFileDialog dialog(nullptr, QStringLiteral("t"), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    prepareFileDialog(dialog, names);
    dialog.show();
    EXPECT_EQ(typeColumn(dialog, project), "KVR48 project");
    EXPECT_EQ(typeColumn(dialog, dir.filePath("job.edt")), "EEPROM data file");
    const QString other = typeColumn(dialog, dir.filePath("notes.txt"));
    EXPECT_FALSE(other.isEmpty());
    EXPECT_EQ(other, QFileIconProvider().type(QFileInfo(dir.filePath("notes.txt"))));
    EXPECT_EQ(ownFileType(QFileInfo(dir.path())), QString()); // a folder stays "Folder"
    dialog.hide();

    ASSERT_TRUE(i18n::UseProgramTranslation(true, {QStringLiteral(TEST_BINARY_DIR "/bin")}));
    EXPECT_EQ(ownFileType(QFileInfo(project)), QString::fromUtf8("KVR48 プロジェクト"));
    i18n::UseProgramTranslation(false, {});
}

} // namespace
