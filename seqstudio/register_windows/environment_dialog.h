#pragma once
// Environment1Dialog and Environment2Dialog, the environment register dialogs opened by the
// register panel's Detail button: every field of RENV1 or RENV2, the fields
// outside everyday use enabled only in adjustment mode.

#include "register_windows/register_dialog_ui.h"

#include <QList>

class PulseModePicker;

class Environment1Dialog : public regui::RegisterDialog {
    Q_OBJECT
public:
    Environment1Dialog(AppState &state, QWidget *parent);

    // Loads the image's RENV1, shows the dialog modally and returns the
    // value composed from its controls (the Detail launcher takes it).
    uint32_t Run();
    // The activation: closes the picker, shows the current mode's picture,
    // focuses Cancel and applies the adjustment mode.
    void Activate();

    PulseModePicker *picker = nullptr;
    // The adjustment mode as copied at the last activation.
    uint8_t adjustmentCopy = 0;
    // Enabled only in adjustment mode.
    QList<QWidget *> adjustmentControls;
    QPushButton *Cansel = nullptr, *OK = nullptr;

protected:
    bool event(QEvent *e) override;

private:
    regui::FieldControls fields_;
};

class Environment2Dialog : public regui::RegisterDialog {
    Q_OBJECT
public:
    Environment2Dialog(AppState &state, QWidget *parent);

    // Loads the image's RENV2, applies the adjustment mode, shows the dialog
    // modally and returns the composed value (bits 23-31 are 0).
    uint32_t Run();
    void applyAdjustmentMode(bool on);

    QList<QWidget *> adjustmentControls;
    QPushButton *BtCansel = nullptr, *BtOK = nullptr;

private:
    regui::FieldControls fields_;
};
