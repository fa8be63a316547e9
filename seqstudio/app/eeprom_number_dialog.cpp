/*
 * A small modal dialog that steps a number from 0 to 31 with up and down buttons. Write returns
 * the number; Cancel returns -1. choose resets the number to 0 on every call, centres the dialog
 * on the primary screen and runs exec(). The button handlers store the outcome in Result before
 * closing, and choose returns Result afterwards.
 */
#include "app/eeprom_number_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include <QGridLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

DataNumberDialog::DataNumberDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm13"));
    Caption = new QLabel(this);
    rab = new QLabel(QStringLiteral("0"), this);
    rab->setObjectName(QStringLiteral("rab"));
    rab->setAlignment(Qt::AlignCenter);
    rab->setMinimumWidth(40);
    rab->setFrameShape(QFrame::Panel);
    rab->setFrameShadow(QFrame::Sunken);
    up = new QPushButton(this);
    down = new QPushButton(this);
    Write = new QPushButton(this);
    Cancel = new QPushButton(this);
    Retranslated(this, [this] {
        setWindowTitle(QStringLiteral("  Write data to EEPROM"));
        Caption->setText(QStringLiteral("EEPROM DATA Number"));
        up->setText(QStringLiteral("up"));
        down->setText(QStringLiteral("down"));
        Write->setText(QStringLiteral("Write"));
        Cancel->setText(QStringLiteral("Cancel"));
    });
    auto *grid = new QGridLayout(this);
    grid->addWidget(Caption, 0, 0, 1, 2);
    // The number label spans rows 1 and 2, beside the up and down buttons stacked on its right.
    grid->addWidget(rab, 1, 0, 2, 1);
    grid->addWidget(up, 1, 1);
    grid->addWidget(down, 2, 1);
    grid->addWidget(Write, 3, 0);
    grid->addWidget(Cancel, 3, 1);
    connect(up, &QPushButton::clicked, this, &DataNumberDialog::upClick);
    connect(down, &QPushButton::clicked, this, &DataNumberDialog::downClick);
    connect(Write, &QPushButton::clicked, this, [this] {
        // Result takes the shown number only here; any other way of closing leaves the -1 set by
        // choose.
        Result = Number;
        accept();
    });
    connect(Cancel, &QPushButton::clicked, this, [this] {
        Result = -1;
        reject();
    });
}

int DataNumberDialog::choose()
{
    Number = 0;
    rab->setText(QStringLiteral("0"));
    Result = -1;
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A dialog closed through its title bar sets neither button's value, so Result stays -1 and
    // reads as Cancel.
    exec();
    return Result;
}

void DataNumberDialog::upClick()
{
    // Clamped at both ends: up at 31 stays 31, and down at 0 stays 0, so Write can only return
    // 0..31.
    Number = std::min(Number + 1, 31);
    rab->setText(QString::number(Number));
}

void DataNumberDialog::downClick()
{
    Number = std::max(Number - 1, 0);
    rab->setText(QString::number(Number));
}
