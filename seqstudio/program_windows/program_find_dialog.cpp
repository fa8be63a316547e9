#include "program_windows/program_find_dialog.h"

#include "shared_windows/retranslate_ui.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the Find dialog: a text field, Up and Down radio buttons with Down preselected, Match
// case and Whole word boxes, and Find Next and Cancel buttons. Find Next only emits
// findNextRequested; the owner then reads what() and options() to run the search. Cancel hides the
// dialog rather than closing it, so the text and choices are still there at the next present.
ProgramFindDialog::ProgramFindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog1"));
    what_ = new QLineEdit(this);
    what_->setObjectName(QStringLiteral("findText"));
    up_ = new QRadioButton(this);
    up_->setObjectName(QStringLiteral("findUp"));
    down_ = new QRadioButton(this);
    down_->setObjectName(QStringLiteral("findDown"));
    // Auto-exclusive radio buttons with the same parent, so Up is checked exactly when Down is
    // not.
    down_->setChecked(true);
    matchCase_ = new QCheckBox(this);
    matchCase_->setObjectName(QStringLiteral("findMatchCase"));
    wholeWord_ = new QCheckBox(this);
    wholeWord_->setObjectName(QStringLiteral("findWholeWord"));
    auto *next = new QPushButton(this);
    next->setObjectName(QStringLiteral("findNext"));
    // As the default button, Find Next is pressed by Enter in the text field.
    next->setDefault(true);
    auto *cancel = new QPushButton(this);
    auto *whatCaption = new QLabel(this);
    // The texts keep the program window's translation context.
    Retranslated(this, [this, next, cancel, whatCaption] {
        setWindowTitle(QCoreApplication::translate("ProgramWindow", "Find"));
        up_->setText(QCoreApplication::translate("ProgramWindow", "Up"));
        down_->setText(QCoreApplication::translate("ProgramWindow", "Down"));
        matchCase_->setText(QCoreApplication::translate("ProgramWindow", "Match case"));
        wholeWord_->setText(QCoreApplication::translate("ProgramWindow", "Whole word"));
        next->setText(QCoreApplication::translate("ProgramWindow", "Find Next"));
        cancel->setText(QCoreApplication::translate("ProgramWindow", "Cancel"));
        whatCaption->setText(QCoreApplication::translate("ProgramWindow", "Find what:"));
    });
    // Two rows: the caption, the text and Find Next on top; the option boxes, direction and Cancel
    // below, with a stretch between them.
    auto *grid = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(whatCaption);
    top->addWidget(what_, 1);
    top->addWidget(next);
    auto *choices = new QHBoxLayout;
    choices->addWidget(wholeWord_);
    choices->addWidget(matchCase_);
    choices->addStretch();
    choices->addWidget(up_);
    choices->addWidget(down_);
    choices->addWidget(cancel);
    grid->addLayout(top);
    grid->addLayout(choices);
    connect(next, &QPushButton::clicked, this, &ProgramFindDialog::findNextRequested);
    // Hiding keeps the state; the same instance is shown again by present.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString ProgramFindDialog::what() const { return what_->text(); }

seqprog::FindOptions ProgramFindDialog::options() const
{
    seqprog::FindOptions o;
    // Down unchecked means an upward search.
    o.down = down_->isChecked();
    o.matchCase = matchCase_->isChecked();
    o.wholeWord = wholeWord_->isChecked();
    return o;
}

void ProgramFindDialog::present()
{
    // raise brings an already visible dialog to the front as well.
    show();
    raise();
    what_->setFocus();
    what_->selectAll();
}
