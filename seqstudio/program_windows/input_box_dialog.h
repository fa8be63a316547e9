#pragma once
// InputBoxDialog: the input box " Input data" of the program window's insert menu.
// A prompt, one edit field, "OK" and "Cancel". OK reads a decimal number and
// refuses one outside minimum..maximum with "Please set the value from %d to
// %d."; a minimum of -1 asks for a text (a jump label), which passes unless
// it begins with a number above the maximum.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class InputBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputBoxDialog(QWidget *parent = nullptr);

    // Kept between uses; the program window sets them per prompt.
    int minimum = 1;
    int maximum = 255;

    // Shows the box with an empty field; true when OK accepted the text.
    bool ask(const QString &prompt);
    QString text() const;

    void Bt_OKClick();

    QLabel *Label1 = nullptr;
    QLineEdit *Ed_Input = nullptr;
    QPushButton *Bt_OK = nullptr;
    QPushButton *Bt_Cancel = nullptr;
};
