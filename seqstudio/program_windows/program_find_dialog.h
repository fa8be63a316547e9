#pragma once
// The program window's Find dialog: what to find, up or down, case and
// whole word. "Find Next" asks the window to search; the dialog itself
// knows nothing of the editor.

#include "program/editor_aids.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class ProgramFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgramFindDialog(QWidget *parent = nullptr);

    QString what() const;
    seqprog::FindOptions options() const;
    // Shows the dialog with its text selected, ready to be typed over.
    void present();

signals:
    void findNextRequested();

private:
    QLineEdit *what_ = nullptr;
    QRadioButton *up_ = nullptr;
    QRadioButton *down_ = nullptr;
    QCheckBox *matchCase_ = nullptr;
    QCheckBox *wholeWord_ = nullptr;
};
