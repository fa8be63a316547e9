/*
 * A modal prompt that accepts only an integer within minimum..maximum. ask() sets the prompt,
 * clears the field and blocks in exec(). OK goes through Bt_OKClick's range check before the
 * dialog closes, and text() then returns the field as typed.
 */
#include "program_windows/input_box_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include "i18n/message_service.h"
#include "program/editor_aids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InputBoxDialog::InputBoxDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm18"));
    setModal(true);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Ed_Input = new QLineEdit(this);
    Ed_Input->setObjectName(QStringLiteral("Ed_Input"));
    Bt_OK = new QPushButton(this);
    Bt_OK->setObjectName(QStringLiteral("Bt_OK"));
    // As the default button, OK is also pressed by Enter in the field, so Enter passes the same
    // range check.
    Bt_OK->setDefault(true);
    Bt_Cancel = new QPushButton(this);
    Retranslated(this, [this] {
        setWindowTitle(QStringLiteral(" Input data"));
        Bt_OK->setText(QStringLiteral("OK"));
        Bt_Cancel->setText(QStringLiteral("Cancel"));
    });
    Bt_Cancel->setObjectName(QStringLiteral("Bt_Cancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Bt_OK);
    buttons->addWidget(Bt_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Ed_Input);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(Bt_OK, &QPushButton::clicked, this, &InputBoxDialog::Bt_OKClick);
    // The close box and Escape count as Cancel: an unchecked value would
    // otherwise go into the program.
    connect(Bt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool InputBoxDialog::ask(const QString &prompt)
{
    Label1->setText(prompt);
    // The field starts empty on each ask(), while minimum and maximum keep their last values.
    Ed_Input->clear();
    Ed_Input->setFocus();
    return exec() == QDialog::Accepted;
}

QString InputBoxDialog::text() const { return Ed_Input->text(); }

void InputBoxDialog::Bt_OKClick()
{
    const long long value = seqprog::readLeadingInteger(Ed_Input->text());
    // Both bounds pass. With 1..255, "300" shows "Please set the value from 1 to 255." and leaves
    // the dialog open.
    if (value < minimum || value > maximum) {
        ShowMessage(QStringLiteral("Please set the value from %1 to %2.").arg(minimum).arg(maximum));
        Ed_Input->setFocus();
        return;
    }
    // exec() then returns Accepted, so ask() returns true.
    accept();
}
