/*
 * Builds a modal dialog that asks for a project name and the folder it goes into, with a read-only
 * field showing the resulting path. choose() resets both fields to the start folder, centers the
 * dialog and runs it. Typing a name refreshes the shown path through PrNameChange, and Browse
 * replaces ProjectFolder through the replaceable chooseFolder callback. OKClick accepts only a
 * nonblank name that has no path separator and is not "." or "..", so choose() returns true only
 * with such a name.
 */
#include "app/new_project_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include "shared_windows/file_dialog.h"
#include "i18n/message_service.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>

namespace {
// Padding added after the shown path. showLocation then puts the cursor at the end, so a long path
// scrolls to show its last part with some space after it.
const QString kTrailingBlanks = QStringLiteral("     ");
}

NewProjectDialog::NewProjectDialog(const MessageCatalog &catalog, QWidget *parent) : QDialog(parent), catalog_(catalog)
{
    setObjectName(QStringLiteral("TForm21"));
    setModal(true);

    L_ProjectName = new QLabel(QStringLiteral("Project Name"), this);
    L_ProjectName->setObjectName(QStringLiteral("L_ProjectName"));
    PrName = new QLineEdit(this);
    PrName->setObjectName(QStringLiteral("PrName"));
    L_ProjectLocation = new QLabel(QStringLiteral("Project Location"), this);
    L_ProjectLocation->setObjectName(QStringLiteral("L_ProjectLocation"));
    ProjectLc = new QLineEdit(this);
    ProjectLc->setObjectName(QStringLiteral("ProjectLc"));
    // Read-only because the folder changes only through Browse and the name only through PrName.
    ProjectLc->setReadOnly(true);
    ProjectLc->setMinimumWidth(420);
    Browse = new QPushButton(this);
    Browse->setObjectName(QStringLiteral("Browse"));
    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(this);
    // The title and button texts are set inside the Retranslated callback rather than directly.
    Retranslated(this, [this] {
        setWindowTitle(QStringLiteral(" New project making"));
        Browse->setText(QStringLiteral("Browse"));
        OK->setText(QStringLiteral("OK"));
        Cancel->setText(QStringLiteral("cancel"));
    });
    Cancel->setObjectName(QStringLiteral("Cancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(L_ProjectName, 0, 0);
    grid->addWidget(PrName, 0, 1, 1, 2);
    grid->addWidget(L_ProjectLocation, 1, 0);
    grid->addWidget(ProjectLc, 1, 1);
    grid->addWidget(Browse, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);

    connect(PrName, &QLineEdit::textChanged, this, &NewProjectDialog::PrNameChange);
    connect(Browse, &QPushButton::clicked, this, &NewProjectDialog::BrowseClick);
    connect(OK, &QPushButton::clicked, this, &NewProjectDialog::OKClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default folder chooser. Tests can assign another callable, and BrowseClick reads an
    // empty result as a cancel.
    chooseFolder = [this](const QString &start) {
        return askForPath(this, FileQuestion::Folder, QStringLiteral("Select a folder"), start);
    };
}

void NewProjectDialog::showLocation(bool withName)
{
    // Native separators are used for display only. On Windows, with ProjectFolder "C:/work" and
    // name "abc", the field shows "C:\work\abc" plus the padding.
    QString text = QDir::toNativeSeparators(ProjectFolder);
    if (withName)
        text += QDir::separator() + PrName->text();
    ProjectLc->setText(text + kTrailingBlanks);
    ProjectLc->setCursorPosition(int(ProjectLc->text().size()));
}

bool NewProjectDialog::choose(const QString &startFolder)
{
    StartFolder = startFolder;
    ProjectFolder = startFolder;
    // Signals are blocked so that clearing the name does not fire PrNameChange. That call would
    // show the folder with a trailing separator and no name.
    PrName->blockSignals(true);
    PrName->clear();
    PrName->blockSignals(false);
    showLocation(false);
    PrName->setFocus();
    adjustSize();
    // Centers the dialog on the primary screen's free area. The move is skipped when there is no
    // screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Cancel or closing the window returns false and leaves ProjectName as it was. ProjectFolder
    // has already been reset above and may have been changed by Browse.
    if (exec() != QDialog::Accepted)
        return false;
    // OKClick has already trimmed the text, so ProjectName never has surrounding blanks.
    ProjectName = PrName->text();
    return true;
}

void NewProjectDialog::PrNameChange() { showLocation(true); }

void NewProjectDialog::BrowseClick()
{
    const QString folder = chooseFolder(StartFolder);
    // An empty answer keeps the previous folder.
    if (folder.isEmpty())
        return;
    ProjectFolder = folder;
    // The name is appended only when there is one, so an empty name shows the bare folder.
    showLocation(!PrName->text().isEmpty());
}

void NewProjectDialog::OKClick()
{
    // Blanks around a name would end up in folder and file names where
    // nobody sees them.
    PrName->setText(PrName->text().trimmed());
    if (PrName->text().isEmpty()) {
        ShowMessage(catalog_.text(357));
        return;
    }
    // The name becomes a folder and file names inside the chosen folder.
    const QString name = PrName->text();
    // The name is joined onto the chosen folder. A separator, ".", or ".." would place the project
    // outside that folder or onto the folder itself. No other characters are checked here.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        ShowMessage(tr("A project name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\"."));
        return;
    }
    accept();
}
