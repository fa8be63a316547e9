#pragma once
// NewProjectDialog, " New project making": the project name and the folder it goes
// into. The location field shows where the project folder will be.

#include "i18n/message_catalog.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class NewProjectDialog : public QDialog {
    Q_OBJECT
public:
    NewProjectDialog(const MessageCatalog &catalog, QWidget *parent = nullptr);

    // Shows the dialog modally starting in startFolder; true on OK with a
    // name, then ProjectFolder (the folder the project goes into) and
    // ProjectName hold the choice.
    bool choose(const QString &startFolder);

    QString ProjectFolder;
    QString ProjectName;
    QString StartFolder;

    QLabel *L_ProjectName = nullptr, *L_ProjectLocation = nullptr;
    QLineEdit *ProjectLc = nullptr, *PrName = nullptr;
    QPushButton *Browse = nullptr, *OK = nullptr, *Cancel = nullptr;

    // The folder chooser, replaceable by tests.
    std::function<QString(const QString &startFolder)> chooseFolder;

    void PrNameChange();
    void BrowseClick();
    void OKClick();

private:
    void showLocation(bool withName);

    const MessageCatalog &catalog_;
};
