/*
 * A modal dialog that asks for one number. ask() shows the prompt with an empty field and blocks
 * until OK or Cancel. OK closes the dialog only when the field's leading number lies within
 * minimum..maximum.
 */
#include "program/input_box_dialog.h"

#include "i18n/message_service.h"
#include "program/editor_aids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm18::TForm18(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm18"));
    setWindowTitle(QStringLiteral(" Input data"));
    setModal(true);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Ed_Input = new QLineEdit(this);
    Ed_Input->setObjectName(QStringLiteral("Ed_Input"));
    Bt_OK = new QPushButton(QStringLiteral("OK"), this);
    Bt_OK->setObjectName(QStringLiteral("Bt_OK"));
    Bt_OK->setDefault(true);
    Bt_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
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

    connect(Bt_OK, &QPushButton::clicked, this, &TForm18::Bt_OKClick);
    // The close box and Escape count as Cancel: an unchecked value would
    // otherwise go into the program.
    connect(Bt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TForm18::ask(const QString &prompt)
{
    Label1->setText(prompt);
    Ed_Input->clear();
    Ed_Input->setFocus();
    // True only when Bt_OKClick has accepted after its range check.
    return exec() == QDialog::Accepted;
}

QString TForm18::text() const { return Ed_Input->text(); }

void TForm18::Bt_OKClick()
{
    // Only the leading number is checked, and both bounds are inclusive. "12abc" passes as 12 when
    // 12 is in range, while text() still returns "12abc".
    const long long value = seqprog::readLeadingInteger(Ed_Input->text());
    if (value < minimum || value > maximum) {
        ShowMessage(QString::asprintf("Please set the value from %d to %d.", minimum, maximum));
        // On an out-of-range value the dialog stays open with the focus back in the field.
        Ed_Input->setFocus();
        return;
    }
    accept();
}
