#pragma once
// ModeDialog (RMD, the operation mode), MagnificationDialog (RMG, the speed magnification
// computed from a clock and a wanted multiplication) and PortDialog (RIOP, the
// four general ports): modal dialogs of the register panel's Detail button.

#include "register_windows/register_dialog_ui.h"

#include <QList>

#include <array>

class QComboBox;
class QLineEdit;

class ModeDialog : public regui::RegisterDialog {
    Q_OBJECT
public:
    ModeDialog(AppState &state, QWidget *parent);
    // Loads the image's RMD, shows modally, returns the composed value.
    uint32_t Run();
    // The controls outside everyday use follow the adjustment mode.
    void applyAdjustmentMode(bool on);

    QComboBox *S_MOD = nullptr;
    QList<QWidget *> adjustmentControls;
    // Shown while adjustment mode is off: why those controls are grey.
    QLabel *AdjustmentNote = nullptr;
    QPushButton *B_cansel = nullptr, *B_set = nullptr;

private:
    regui::FieldControls fields_;
    uint32_t loadedMod_ = 0;
};

class MagnificationDialog : public regui::RegisterDialog {
    Q_OBJECT
public:
    MagnificationDialog(AppState &state, QWidget *parent);
    // Shows the dialog with the texts and the value of its last use and
    // returns the computed value. A changed value left without "Set" gets
    // the edit texts it opened with back.
    uint32_t Run();
    // Recomputes M from the two edit texts.
    void Recompute();
    long value() const { return m_; }

    QLineEdit *clk = nullptr, *bai = nullptr;
    QLabel *RialX = nullptr, *rmg = nullptr, *error = nullptr;
    // Why "Set" is grey, shown while it is.
    QLabel *setOffReason = nullptr;
    QPushButton *B_cansel = nullptr, *B_set = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSetOffReason(bool belowOne);
    long m_ = 1199;
};

class PortDialog : public regui::RegisterDialog {
    Q_OBJECT
public:
    PortDialog(AppState &state, QWidget *parent);
    // Loads the image's RIOP, shows modally, returns the composed value.
    uint32_t Run();

    std::array<QComboBox *, 4> pm{}, pv{};
    std::array<QLabel *, 4> lv{};
    QPushButton *B_Cansel = nullptr, *B_Set = nullptr;

private:
    void directionChosen(int port);
};
