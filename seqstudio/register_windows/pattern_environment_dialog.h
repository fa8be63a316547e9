#pragma once
// PatternEnvironmentDialog, the pattern environment dialog: the RENV1, RENV2 and RMD fields
// the pattern designer lets the user change, on two tabs, edited in the
// designer's working values (never written to the chip from here). "Set as
// Default" also makes them the stored defaults and may copy them into all 32
// patterns.
//
// The designer opens it with `Launch()`.

#include "register_windows/register_dialog_ui.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class PulseModePicker;
class AppState;

class PatternEnvironmentDialog : public regui::RegisterDialog {
    Q_OBJECT
public:
    PatternEnvironmentDialog(AppState &state, QWidget *parent);

    // The launch sequence: no confirmation yet, the designer's working
    // RENV1, RENV2 and RMD into the controls, shown modally; when the dialog
    // ends confirmed ("Set", "Set as Default") the edited
    // fields are merged into the working values and true is returned.
    bool Launch();

    // "Set as Default": asks, stores the defaults, may copy them into every
    // pattern, then closes as "Set" does.
    void Bt_defClick();

    // The three working values the dialog's fields would give, merged into
    // the given stored values (what "Set" applies).
    struct Values {
        uint32_t renv1, renv2, rmd;
    };
    Values merged(const Values &stored) const;

    PulseModePicker *picker = nullptr;
    QTabWidget *tabs = nullptr;
    QGroupBox *P_PMD = nullptr, *P_SD = nullptr, *P_EL = nullptr, *P_ORG = nullptr;
    QCheckBox *S_MSDE = nullptr, *S_MCCE = nullptr;
    QPushButton *Bt_def = nullptr, *Cansel = nullptr, *OK = nullptr;

protected:
    bool event(QEvent *e) override;

private:
    void load(const Values &v);

    regui::FieldControls renv1_, renv2_, rmd_;
};

