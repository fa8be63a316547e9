#include "app/eeprom_number_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

DataNumberDialog::DataNumberDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm13"));
    setWindowTitle(QStringLiteral("  Write data to EEPROM"));
    Caption = new QLabel(QStringLiteral("EEPROM DATA Number"), this);
    rab = new QLabel(QStringLiteral("0"), this);
    rab->setObjectName(QStringLiteral("rab"));
    rab->setAlignment(Qt::AlignCenter);
    rab->setMinimumWidth(40);
    rab->setFrameShape(QFrame::Panel);
    rab->setFrameShadow(QFrame::Sunken);
    up = new QPushButton(QStringLiteral("up"), this);
    down = new QPushButton(QStringLiteral("down"), this);
    Write = new QPushButton(QStringLiteral("Write"), this);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(Caption, 0, 0, 1, 2);
    grid->addWidget(rab, 1, 0, 2, 1);
    grid->addWidget(up, 1, 1);
    grid->addWidget(down, 2, 1);
    grid->addWidget(Write, 3, 0);
    grid->addWidget(Cancel, 3, 1);
    connect(up, &QPushButton::clicked, this, &DataNumberDialog::upClick);
    connect(down, &QPushButton::clicked, this, &DataNumberDialog::downClick);
    connect(Write, &QPushButton::clicked, this, [this] {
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
    exec();
    return Result;
}

void DataNumberDialog::upClick()
{
    Number = std::min(Number + 1, 31);
    rab->setText(QString::number(Number));
}

void DataNumberDialog::downClick()
{
    Number = std::max(Number - 1, 0);
    rab->setText(QString::number(Number));
}
