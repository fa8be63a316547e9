/*
 * Builds three modal dialogs for the RMD, RMG and RIOP registers. Each one shows a value and
 * returns a 32-bit value from Run after exec. ModeDialog hands loading and composing to a
 * FieldControls over the RMD map, and greys the controls in adjustmentControls unless adjustment
 * mode is on. MagnificationDialog recomputes its value from two text edits whenever either text
 * changes and keeps it in m_, which Run returns. PortDialog maps its four direction lists and four
 * level lists straight onto RIOP bits 8-11 and 0-3, with no field map between them.
 */
#include "register_windows/mode_port_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include "core/app_state.h"
#include "pattern/speed_profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- ModeDialog RMD

ModeDialog::ModeDialog(AppState &state, QWidget *parent) : RegisterDialog(state, parent, "TForm7", QT_TRANSLATE_NOOP("RegisterDialog", "  Set RMD")), fields_(regmap::RMD)
{
    auto *col = new QVBoxLayout(this);
    col->setSizeConstraint(QLayout::SetMinimumSize);
    // Puts a caption above a list built by fields_ for the named field, with "S_" names. Every
    // captioned list joins adjustmentControls, so all four lists grey out when adjustment mode is
    // off. The list is returned so the MOD list can be kept and trimmed.
    auto captioned = [&](const char *label, const char *text, const char *field) {
        col->addWidget(regui::caption(this, label, QString::fromLatin1(text)));
        QComboBox *list = fields_.list(this, field, "S_");
        col->addWidget(list, 0, Qt::AlignLeft);
        adjustmentControls.append(list);
        return list;
    };
    // Only boxes passed true follow the adjustment mode. Traced through the calls below, MSDE,
    // MCCE and MADJ stay enabled, while MINP, MSPE and MSY grey out with the lists.
    auto check = [&](const char *field, bool adjustment) {
        QCheckBox *c = fields_.check(this, field, "S_");
        col->addWidget(c);
        if (adjustment)
            adjustmentControls.append(c);
    };
    S_MOD = captioned("ml1", "Operation mode select", "MOD");
    // MOD offers modes 0-10; the list's built-in items until the language
    // file names them.
    while (S_MOD->count() > 11)
        S_MOD->removeItem(S_MOD->count() - 1);
    captioned("ml2", "direction", "MDIR");
    captioned("ml3", "characteristic", "MSMD");
    check("MSDE", false);
    captioned("ml4", "method", "MSDP");
    check("MCCE", false);
    check("MINP", true);
    check("MADJ", false);
    check("MSPE", true);
    check("MSY", true);
    // Why the greyed controls cannot change, in sight rather than in a tooltip.
    AdjustmentNote = new QLabel(this);
    AdjustmentNote->setObjectName(QStringLiteral("AdjustmentNote"));
    AdjustmentNote->setWordWrap(true);
    AdjustmentNote->setStyleSheet(QStringLiteral("color: #505050"));
    Retranslated(AdjustmentNote, [this] {
        AdjustmentNote->setText(tr("The grey lists and boxes are fixed by the wiring of the KVR48 module: "
                                   "they change only in adjustment mode (pattern designer: Setting > "
                                   "Adjustment mode)."));
    });
    col->addSpacing(4);
    col->addWidget(AdjustmentNote);
    B_cansel = makeCancel("B_cansel", QT_TRANSLATE_NOOP("RegisterDialog", "Cancel"), true);
    B_set = makeConfirm("B_set", QT_TRANSLATE_NOOP("RegisterDialog", "Set"));
    col->addSpacing(6);
    col->addLayout(regui::buttonRow(B_cansel, B_set));
    // Must follow the creation of AdjustmentNote, because applyAdjustmentMode shows or hides that
    // label.
    applyAdjustmentMode(state.adjustmentMode());
    regui::placeCentred(this);
}

// Each listed control gets both its enabled state and a mode-dependent tooltip. The note is
// visible only while the mode is off. adjustSize is called because showing or hiding the note
// changes the height the layout needs.
void ModeDialog::applyAdjustmentMode(bool on)
{
    for (QWidget *c : adjustmentControls) {
        c->setEnabled(on);
        c->setToolTip(regui::adjustmentModeTip(on));
    }
    AdjustmentNote->setVisible(!on);
    adjustSize();
}

uint32_t ModeDialog::Run()
{
    const uint32_t value = imageValue(regmap::RMD);
    fields_.load(value);
    // MOD 11-15 has no item: the list shows the code and, unless the user
    // picks a mode, "Set" keeps it instead of turning it into mode 0.
    loadedMod_ = value & 0xFu;
    S_MOD->setPlaceholderText(QStringLiteral("MOD = %1").arg(loadedMod_));
    if (loadedMod_ >= uint32_t(S_MOD->count()))
        S_MOD->setCurrentIndex(-1);
    adjustSize();
    exec();
    // If the user picked no item, the list's index is still -1. The composed low nibble is then
    // overwritten with the loaded code. For example, a composed ...0 with loadedMod_ 12 becomes
    // ...C.
    uint32_t composed = fields_.compose();
    if (S_MOD->currentIndex() < 0)
        composed = (composed & ~0xFu) | loadedMod_;
    return composed;
}

// ---------------------------------------------------------------- MagnificationDialog RMG

MagnificationDialog::MagnificationDialog(AppState &state, QWidget *parent) : RegisterDialog(state, parent, "TForm6", QT_TRANSLATE_NOOP("RegisterDialog", "  Set RMG"))
{
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    clk = new QLineEdit(QStringLiteral("9.8304"), this);
    clk->setObjectName(QStringLiteral("clk"));
    bai = new QLineEdit(QStringLiteral("1"), this);
    bai->setObjectName(QStringLiteral("bai"));
    for (QLineEdit *e : {clk, bai}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
        // The filter (eventFilter below) drops key presses other than ASCII digits and '.' before
        // they reach the edits. textChanged keeps m_ and the labels in step with every edit.
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, &MagnificationDialog::Recompute);
    }
    QLabel *clockCaption = regui::caption(this, "Label1", QString());
    Retranslated(this, [clockCaption] { clockCaption->setText(tr("Clock")); });
    grid->addWidget(clockCaption, 0, 0);
    grid->addWidget(clk, 0, 1);
    grid->addWidget(regui::caption(this, "Label2", QStringLiteral("MHz")), 0, 2);
    QLabel *multiplicationCaption = regui::caption(this, "Label3", QString());
    Retranslated(this, [multiplicationCaption] { multiplicationCaption->setText(tr("Multiplication")); });
    grid->addWidget(multiplicationCaption, 1, 0);
    grid->addWidget(bai, 1, 1);
    grid->addWidget(regui::caption(this, "X", QStringLiteral("X")), 1, 2);
    RialX = regui::caption(this, "RialX", QStringLiteral("1 X"));
    RialX->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(RialX, 2, 1);
    grid->addWidget(regui::caption(this, "Label4", QStringLiteral("RMG =")), 3, 0);
    rmg = regui::caption(this, "rmg", QStringLiteral("4AF h"));
    rmg->setFrameShape(QFrame::Panel);
    rmg->setFrameShadow(QFrame::Sunken);
    rmg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(rmg, 3, 1);
    error = regui::caption(this, "error", QStringLiteral("error"));
    error->setStyleSheet(QStringLiteral("color: red"));
    error->hide();
    grid->addWidget(error, 4, 0, 1, 3);
    // Reserves the error line's height while the label is hidden, so showing or hiding it does not
    // move the rows beneath.
    grid->setRowMinimumHeight(4, error->sizeHint().height());
    setOffReason = regui::caption(this, "SetOffReason", QString());
    setOffReason->setWordWrap(true);
    setOffReason->hide();
    grid->addWidget(setOffReason, 5, 0, 1, 3);
    B_cansel = makeCancel("B_cansel", QT_TRANSLATE_NOOP("RegisterDialog", "Cancel"), false);
    B_set = makeConfirm("B_set", QT_TRANSLATE_NOOP("RegisterDialog", "Set"));
    grid->addLayout(regui::buttonRow(B_cansel, B_set), 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Fills rmg, RialX, the error line and the state of Set from the default texts before the
    // first show. B_set already exists here.
    Recompute();
    regui::placeCentred(this);
}

// Both texts go to regmap::computeRmg. Its result supplies the value m and three flags: outOfRange
// drives the red error line, settable enables Set, and belowOne picks the reason text. m_ is
// stored even when the choice is not settable.
void MagnificationDialog::Recompute()
{
    // Pasted or unreadable text reads as its leading number, else 0.
    const auto clock = static_cast<float>(pattern::parseDecimalText(clk->text()));
    const auto mult = static_cast<float>(pattern::parseDecimalText(bai->text()));
    const regmap::RmgChoice c = regmap::computeRmg(clock, mult);
    if (c.outOfRange) {
        error->setText(tr("It is not possible to set this value"));
        error->show();
    } else {
        error->hide();
    }
    m_ = c.m;
    // An RMG of 0 (or below 1) is no magnification at all: Set is grey, and
    // the reason is in sight beside it.
    if (B_set) {
        B_set->setEnabled(c.settable);
        // Has to come after setEnabled, because showSetOffReason decides from the button's current
        // enabled state.
        showSetOffReason(c.belowOne);
    }
    rmg->setText(QString::fromStdString(regmap::rmgValueText(m_)));
    RialX->setText(QString::fromStdString(regmap::rmgMultiplicationText(clock, m_)));
}

// Hides the reason while Set is enabled. Otherwise it chooses between two texts: the "below 1"
// case and the case where the register would receive 0.
void MagnificationDialog::showSetOffReason(bool belowOne)
{
    if (B_set->isEnabled()) {
        setOffReason->hide();
        return;
    }
    setOffReason->setText(belowOne ? tr("Set is off: this clock and multiplication give an RMG below 1, "
                                        "which is no magnification.")
                                   : tr("Set is off: the RMG register would receive 0000, "
                                        "which is no magnification."));
    setOffReason->show();
}

// Returning true swallows a key press. Only key presses on the two edits are filtered; every other
// event goes to the base class.
bool MagnificationDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == clk || watched == bai) && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Editing keys and shortcuts (paste, undo, cursor) carry no
        // printable character and pass.
        const QString t = ke->text();
        if ((ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || t.isEmpty() || !t[0].isPrint())
            return false;
        // Passes only ASCII digits and '.'. For example, '5' passes, while '-', ',' or a
        // full-width digit (a digit, but not below 128) is dropped.
        return !(t[0].isDigit() && t[0].unicode() < 128) && t[0] != u'.';
    }
    return RegisterDialog::eventFilter(watched, event);
}

uint32_t MagnificationDialog::Run()
{
    // The opening texts are saved so they can be put back if the dialog is left unconfirmed.
    const QString clock = clk->text(), mult = bai->text();
    adjustSize();
    exec();
    // Taken before any restore, so the returned value is the one computed from the texts as they
    // were when the dialog closed.
    const auto value = static_cast<uint32_t>(m_);
    // The texts are restored only when the link reports no confirmation and the value differs from
    // the image's RMG. setText then fires textChanged and Recompute, so m_ and the labels match
    // the restored texts for the next Run.
    if (!state_.link().registerDialogConfirmed() && value != imageValue(regmap::RMG)) {
        clk->setText(clock);
        bai->setText(mult);
    }
    return value;
}

// ---------------------------------------------------------------- PortDialog RIOP

PortDialog::PortDialog(AppState &state, QWidget *parent) : RegisterDialog(state, parent, "TForm8", QT_TRANSLATE_NOOP("RegisterDialog", "  Set RIOP"))
{
    auto *ports = new QHBoxLayout;
    // Left to right PORT3 .. PORT0, as the pins are usually drawn.
    for (int n = 3; n >= 0; --n) {
        auto *panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(n + 1));
        panel->setFrameShape(QFrame::StyledPanel);
        auto *col = new QVBoxLayout(panel);
        col->addWidget(regui::caption(panel, QStringLiteral("lp%1").arg(n).toLatin1().constData(),
                                      QStringLiteral("PORT%1").arg(n)));
        // The result of findField is dereferenced, so RIOP's map must contain PM0-PM3 and PV0-PV3.
        pm[size_t(n)] = regui::fieldList(panel, QStringLiteral("pm%1").arg(n),
                                         *regmap::findField(regmap::RIOP, QStringLiteral("PM%1").arg(n).toLatin1().constData()));
        col->addWidget(pm[size_t(n)]);
        lv[size_t(n)] = regui::caption(panel, QStringLiteral("lv%1").arg(n).toLatin1().constData(),
                                       tr("Output value"));
        col->addWidget(lv[size_t(n)]);
        pv[size_t(n)] = regui::fieldList(panel, QStringLiteral("pv%1").arg(n),
                                         *regmap::findField(regmap::RIOP, QStringLiteral("PV%1").arg(n).toLatin1().constData()));
        col->addWidget(pv[size_t(n)]);
        ports->addWidget(panel);
        // activated fires only on user choices. Run sets indexes from code, so it sets the enabled
        // states itself.
        connect(pm[size_t(n)], &QComboBox::activated, this, [this, n] { directionChosen(n); });
    }
    B_Cansel = makeCancel("B_Cansel", QT_TRANSLATE_NOOP("RegisterDialog", "Cancel"), true);
    B_Set = makeConfirm("B_Set", QT_TRANSLATE_NOOP("RegisterDialog", "Set"));
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    outer->addLayout(ports);
    outer->addLayout(regui::buttonRow(B_Cansel, B_Set));
    regui::placeCentred(this);
}

void PortDialog::directionChosen(int port)
{
    // Index 0 means input, and any other index means output. Only an output port enables its value
    // caption and value list.
    const bool output = pm[size_t(port)]->currentIndex() != 0;
    lv[size_t(port)]->setEnabled(output);
    pv[size_t(port)]->setEnabled(output);
}

uint32_t PortDialog::Run()
{
    const uint32_t value = imageValue(regmap::RIOP);
    // Bits 8-11 select each port's direction. For example, 0x0305 makes ports 0 and 1 outputs.
    for (int n = 0; n < 4; ++n) {
        const bool output = (value >> (8 + n)) & 1u;
        pm[size_t(n)]->setCurrentIndex(output ? 1 : 0);
        lv[size_t(n)]->setEnabled(output);
        pv[size_t(n)]->setEnabled(output);
    }
    // Levels come from bits 0-3 and are loaded even for input ports. In the 0x0305 example, port 2
    // is an input but its disabled list still holds 1, so compose writes bit 2 back.
    for (int n = 0; n < 4; ++n)
        pv[size_t(n)]->setCurrentIndex(int((value >> n) & 1u));
    adjustSize();
    exec();
    // Only index 1 sets a bit, and every bit outside 0-3 and 8-11 is 0. The 0x0305 example
    // composes back to 0x0305.
    uint32_t composed = 0;
    for (int n = 0; n < 4; ++n) {
        if (pv[size_t(n)]->currentIndex() == 1)
            composed |= 1u << n;
        if (pm[size_t(n)]->currentIndex() == 1)
            composed |= 1u << (8 + n);
    }
    return composed;
}
