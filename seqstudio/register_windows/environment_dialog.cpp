/*
 * Builds the RENV1 and RENV2 setting dialogs on RegisterDialog. Each dialog lays out its bit-field
 * controls in two columns through a regui::FieldControls for its register. Run loads the controls
 * from the register's image value, runs the dialog modally and returns the word composed from the
 * controls. Some controls can be edited only in adjustment mode: RENV1 reads the mode each time it
 * is shown or activated, and RENV2 reads it once per Run. In RENV1 the pulse-mode picker supplies
 * the PMD field and, while open, disables the lists it lies over.
 */
#include "register_windows/environment_dialog.h"

#include "core/app_state.h"
#include "register_windows/pulse_mode_picker_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A caption line above a list.
QComboBox *captionedList(regui::FieldControls &fields, QWidget *parent, QVBoxLayout *into,
                         const char *label, const char *field)
{
    // Fields are looked up in RENV1 first and then in RENV2, so one helper serves both dialogs.
    // The caption shown is the field's own caption text.
    const regmap::BitField *f = regmap::findField(regmap::RENV1, field);
    if (!f)
        f = regmap::findField(regmap::RENV2, field);
    into->addWidget(regui::caption(parent, label, QString::fromUtf8(f->caption.data(), qsizetype(f->caption.size()))));
    QComboBox *list = fields.list(parent, field);
    into->addWidget(list, 0, Qt::AlignLeft);
    return list;
}

// The second caption line of a check box, indented under its text.
QLabel *secondLine(QWidget *parent, QVBoxLayout *into, const char *name, const char *text)
{
    QLabel *l = regui::caption(parent, name, QString::fromLatin1(text));
    // The 22-pixel left margin indents the line under its check box.
    l->setContentsMargins(22, 0, 0, 0);
    into->addWidget(l);
    return l;
}

} // namespace

Environment1Dialog::Environment1Dialog(AppState &state, QWidget *parent)
    : RegisterDialog(state, parent, "TSetRENV1", "  Set  RENV1"), fields_(regmap::RENV1)
{
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    picker = addPulseModeBlock(this, left, this, true, QStringLiteral("Select output pulse details."));
    captionedList(fields_, this, left, "Label5", "ELM");
    captionedList(fields_, this, left, "Label2", "SDM");
    left->addWidget(fields_.check(this, "SDLT"));
    captionedList(fields_, this, left, "Label3", "SDL");
    captionedList(fields_, this, left, "Label4", "ORGL");
    QComboBox *stpm = captionedList(fields_, this, left, "Label6", "STPM");
    QComboBox *stpl = captionedList(fields_, this, left, "Label7", "STPL");
    QComboBox *drl = captionedList(fields_, this, left, "Label8", "DRL");
    QComboBox *inpl = captionedList(fields_, this, left, "Label9", "INPL");
    left->addWidget(fields_.check(this, "FLTR"));
    QComboBox *stam = captionedList(fields_, this, left, "Label10", "STAM");
    left->addStretch(1);

    QComboBox *endm = captionedList(fields_, this, right, "Label11", "ENDM");
    QCheckBox *dtmf = fields_.check(this, "DTMF");
    right->addWidget(dtmf);
    QComboBox *epw = captionedList(fields_, this, right, "Label12", "EPW");
    QComboBox *ercl = captionedList(fields_, this, right, "Label13", "ERCL");
    QComboBox *etw = captionedList(fields_, this, right, "Label14", "ETW");
    QComboBox *cdws = captionedList(fields_, this, right, "Label15", "CDWS");
    QCheckBox *eroe = fields_.check(this, "EROE");
    right->addWidget(eroe);
    QLabel *label16 = secondLine(this, right, "Label16", "or 'EMGSP' command, ERC is automatically output.");
    QCheckBox *eror = fields_.check(this, "EROR");
    right->addWidget(eror);
    right->addWidget(fields_.check(this, "PHMK"));
    right->addWidget(fields_.check(this, "PHMA"));
    secondLine(this, right, "Label17", "according to the CDW timing.");
    auto *idl = new QHBoxLayout;
    idl->addWidget(regui::caption(this, "Label18", QStringLiteral("Set the idling\u3000pulse counts.")));
    idl->addWidget(fields_.list(this, "IDL"));
    idl->addStretch(1);
    right->addLayout(idl);
    right->addWidget(fields_.check(this, "MSKP"));
    right->addStretch(1);

    // Activate enables these controls and sets their tips by adjustment mode. STPM, STPL and DRL
    // are also in the picker's covered list, so both paths set them.
    adjustmentControls = {stpm, stpl, drl, inpl, stam, endm, dtmf, epw, ercl, etw, cdws, eroe, label16, eror};

    Cansel = makeCancel("Cansel", "Cancel", false);
    OK = makeConfirm("OK", "Set");
    left->addWidget(Cansel, 0, Qt::AlignLeft);
    right->addWidget(OK, 0, Qt::AlignRight);

    auto *columns = new QHBoxLayout(this);
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right);
    columns->setSizeConstraint(QLayout::SetMinimumSize);

    // The picker lies over the lists from ELM to DRL.
    const QList<QWidget *> covered = {findChild<QWidget *>(QStringLiteral("SetELM")),
                                      findChild<QWidget *>(QStringLiteral("SetSDM")),
                                      findChild<QWidget *>(QStringLiteral("SetSDL")),
                                      findChild<QWidget *>(QStringLiteral("SetORGL")),
                                      stpm, stpl, drl};
    // While the picker is open, every covered control is disabled. On close, ELM, SDM, SDL and
    // ORGL come back enabled, but STPM, STPL and DRL come back only when the adjustmentCopy taken
    // in Activate is 1. Closing the picker therefore does not undo the adjustment-mode lock.
    picker->coverChanged = [this, covered, stpm, stpl, drl](bool open) {
        for (QWidget *c : covered)
            c->setEnabled(!open);
        if (!open) {
            for (QWidget *c : {stpm, stpl, drl})
                c->setEnabled(adjustmentCopy == 1);
        }
    };
    // A click on any label, list, check box or on the dialog closes it.
    picker->closeOnPress(this);
    // Controls inside PlPmdSel, and ImPmdSel itself, are left out so that pressing the picker's
    // own parts does not close it.
    for (QWidget *c : findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(c) || qobject_cast<QComboBox *>(c) || qobject_cast<QCheckBox *>(c)) {
            if (!picker->PlPmdSel->isAncestorOf(c) && c != picker->ImPmdSel)
                picker->closeOnPress(c);
        }
    }
    regui::placeCentred(this);
}

bool Environment1Dialog::event(QEvent *e)
{
    // Show and WindowActivate both call Activate, so it can run twice when the dialog opens. Each
    // run resets the picker and focus and reads adjustment mode again.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        Activate();
    return RegisterDialog::event(e);
}

void Environment1Dialog::Activate()
{
    picker->close();
    // The picture is shown only for a mode from 0 to 7; a negative or larger value skips it.
    if (picker->currentMode() >= 0 && picker->currentMode() <= 7)
        picker->showCurrentPicture();
    Cansel->setFocus();
    // The mode is copied so that the picker's close handler uses the same value as the enabling
    // below.
    adjustmentCopy = state_.adjustmentMode() ? 1 : 0;
    for (QWidget *c : adjustmentControls) {
        c->setEnabled(adjustmentCopy == 1);
        c->setToolTip(regui::adjustmentModeTip(adjustmentCopy == 1));
    }
}

uint32_t Environment1Dialog::Run()
{
    const uint32_t value = imageValue(regmap::RENV1);
    // PMD is taken out of the image for the picker, and fields_ loads the rest. After exec, the
    // picker's mode is placed back into the PMD bits and passed to compose along with the other
    // fields.
    picker->setCurrentMode(int(regmap::findField(regmap::RENV1, "PMD")->extract(value)));
    fields_.load(value);
    adjustSize();
    exec();
    return fields_.compose(regmap::findField(regmap::RENV1, "PMD")->place(uint32_t(picker->currentMode())));
}

Environment2Dialog::Environment2Dialog(AppState &state, QWidget *parent)
    : RegisterDialog(state, parent, "TSetRENV2", "  Set  RENV2"), fields_(regmap::RENV2)
{
    auto *left = new QVBoxLayout;
    captionedList(fields_, this, left, "Label1", "ORM");
    QCheckBox *orcr = fields_.check(this, "ORCR");
    left->addWidget(orcr);
    captionedList(fields_, this, left, "Label2", "CUNI");
    captionedList(fields_, this, left, "Label3", "EZL");
    captionedList(fields_, this, left, "Label4", "EZD");
    captionedList(fields_, this, left, "Label5", "EIM");
    left->addWidget(fields_.check(this, "EINF"));
    left->addWidget(fields_.check(this, "EOFF"));
    captionedList(fields_, this, left, "Label6", "PIM");
    left->addWidget(fields_.check(this, "PINF"));
    left->addWidget(fields_.check(this, "STAF"));
    left->addStretch(1);

    // The interrupt output group.
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *ints = new QVBoxLayout(group);
    QCheckBox *esdw = nullptr;
    for (const char *f : {"MSKI", "EEND", "ECMD", "ESTA", "ESDW", "EECE", "EPSE"}) {
        QCheckBox *c = fields_.check(group, f);
        ints->addWidget(c);
        // ESDW's check box is kept so it can be left out of the adjustment-mode list below.
        if (std::string_view(f) == "ESDW")
            esdw = c;
    }
    auto *right = new QVBoxLayout;
    right->addWidget(group);
    right->addStretch(1);

    BtCansel = makeCancel("BtCansel", "Cancel", false);
    BtOK = makeConfirm("BtOK", "Set");
    right->addLayout(regui::buttonRow(BtCansel, BtOK));

    auto *columns = new QHBoxLayout(this);
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right);
    columns->setSizeConstraint(QLayout::SetMinimumSize);

    // Outside adjustment mode only ORCR and ESDW may change.
    for (QWidget *c : findChildren<QWidget *>()) {
        // This list depends on field controls being named "Set" plus the field name, so SetORM
        // joins it and SetORCR does not. findChildren also finds the interrupt check boxes inside
        // GroupBox1.
        if (c != orcr && c != esdw && c->objectName().startsWith(QLatin1String("Set")))
            adjustmentControls.append(c);
    }
    regui::placeCentred(this);
}

void Environment2Dialog::applyAdjustmentMode(bool on)
{
    for (QWidget *c : adjustmentControls) {
        c->setEnabled(on);
        c->setToolTip(regui::adjustmentModeTip(on));
    }
}

uint32_t Environment2Dialog::Run()
{
    fields_.load(imageValue(regmap::RENV2));
    // Adjustment mode is applied here, before exec, from the state at this moment.
    applyAdjustmentMode(state_.adjustmentMode());
    adjustSize();
    exec();
    // There is no picker in RENV2, so the word is composed from the fields alone.
    return fields_.compose();
}
