#pragma once
// DataNumberDialog, "  Write data to EEPROM": picks the pattern number (0..31) that
// the next service tick writes into the EEPROM from the register image.

#include <QDialog>

class QLabel;
class QPushButton;

class DataNumberDialog : public QDialog {
    Q_OBJECT
public:
    explicit DataNumberDialog(QWidget *parent = nullptr);

    // Shows the dialog modally; the chosen number, or -1 for Cancel.
    int choose();

    QLabel *Caption = nullptr, *rab = nullptr;
    QPushButton *up = nullptr, *down = nullptr, *Write = nullptr, *Cancel = nullptr;
    int Number = 0;
    int Result = -1;

    void upClick();
    void downClick();
};
