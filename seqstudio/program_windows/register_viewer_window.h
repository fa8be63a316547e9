#pragma once
// RegisterViewerWindow "Value of register": REG0..REG15 of the simulator as "%02X h" and
// the "INT on" box, the interrupt flag of virtual simulation.

#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

class RegisterViewerWindow : public QWidget {
    Q_OBJECT
public:
    explicit RegisterViewerWindow(QWidget *parent = nullptr);

    void showRegister(int r, uint8_t value);

    std::array<QLabel *, 16> L_reg{};
    QCheckBox *CB_int = nullptr;
    QPushButton *Escape = nullptr;
};
