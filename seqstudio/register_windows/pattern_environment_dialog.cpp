/*
 * Edits the designer's working RENV1, RENV2 and RMD through three FieldControls and a
 * PulseModePicker that holds RENV1's PMD field. Launch loads the working values (stored as
 * doubles) into the controls and runs the dialog modally. When it ends confirmed, Launch merges
 * the edited fields back into those values. Bt_defClick merges the same way but writes the result
 * to the settings, and on request into every pattern record, then accepts so that Launch also
 * applies it. The picker's panel opens over page1, and while it is open the three signal groups
 * beneath are disabled.
 */
#include "register_windows/pattern_environment_dialog.h"
#include <QCoreApplication>

#include "core/app_state.h"
#include "common/bit_fields.h"
#include "i18n/language_texts.h"
#include "i18n/message_service.h"
#include "register_windows/pulse_mode_picker_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QGroupBox *group(QWidget *parent, const char *name, const char *title)
{
    auto *g = new QGroupBox(parent);
    // The title is set from the Latin-1 text as given, with no translation lookup.
    g->setTitle(QString::fromLatin1(title)); // group captions are the same in every language
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// A caption above its list, as one column entry.
void addCaptioned(QVBoxLayout *into, QLabel *caption, QWidget *control)
{
    into->addWidget(caption);
    into->addWidget(control);
}

} // namespace

PatternEnvironmentDialog::PatternEnvironmentDialog(AppState &state, QWidget *parent)
    : RegisterDialog(state, parent, "TForm22", " Environmental setting"), renv1_(regmap::RENV1),
      renv2_(regmap::RENV2), rmd_(regmap::RMD)
{

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("TabControl1"));

    // Tab 1: output pulse details and the three signal groups below it.
    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    auto *col1 = new QVBoxLayout(page1);
    P_PMD = group(page1, "P_PMD", " Output pulse details ");
    auto *pmd = new QVBoxLayout(P_PMD);
    // The selected picture lives in P_PMD, while the drop-down panel is parented to page1 so it
    // can extend over the groups below. With rowsReact false, only the row pictures react to the
    // mouse, not their frames.
    picker = addPulseModeBlock(P_PMD, pmd, page1, false, QStringLiteral("Select output pulse details"));
    col1->addWidget(P_PMD);

    P_SD = group(page1, "P_SD", " Slow down signal ");
    auto *sd = new QVBoxLayout(P_SD);
    // The MSDE and MCCE boxes come from the RMD controls, so one tab mixes RMD and RENV1 fields.
    // This is why merged composes all three registers.
    S_MSDE = rmd_.check(P_SD, "MSDE", "S_");
    sd->addWidget(S_MSDE);
    addCaptioned(sd, regui::caption(P_SD, "Label2", QStringLiteral("Select the process when the SD input turns on.")),
                 renv1_.list(P_SD, "SDM"));
    sd->addWidget(renv1_.check(P_SD, "SDLT"));
    addCaptioned(sd, regui::caption(P_SD, "Label3", QStringLiteral("Select SD signal input logic.")),
                 renv1_.list(P_SD, "SDL"));
    col1->addWidget(P_SD);

    P_EL = group(page1, "P_EL", " END limit signals ");
    auto *el = new QVBoxLayout(P_EL);
    addCaptioned(el, regui::caption(P_EL, "Label5", QStringLiteral("Select the process when the PEL/MEL input turns on.")),
                 renv1_.list(P_EL, "ELM"));
    col1->addWidget(P_EL);

    P_ORG = group(page1, "P_ORG", " Origin signal ");
    auto *org = new QVBoxLayout(P_ORG);
    addCaptioned(org, regui::caption(P_ORG, "Label4", QStringLiteral("Select ORG signal input logic.")),
                 renv1_.list(P_ORG, "ORGL"));
    col1->addWidget(P_ORG);
    col1->addStretch(1);
    tabs->addTab(page1, QString());

    // Tab 2: the remaining fields.
    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    auto *col2 = new QVBoxLayout(page2);
    col2->addWidget(renv1_.check(page2, "FLTR"));
    col2->addWidget(renv1_.check(page2, "PHMK"));
    col2->addWidget(renv1_.check(page2, "PHMA"));
    QLabel *label17 = regui::caption(page2, "Label17", QStringLiteral("according to the CDW timing."));
    label17->setContentsMargins(22, 0, 0, 0);
    col2->addWidget(label17);
    auto *idl = new QHBoxLayout;
    idl->addWidget(regui::caption(page2, "Label18", QStringLiteral("Set the idling\u3000pulse counts.")));
    idl->addWidget(renv1_.list(page2, "IDL"));
    idl->addStretch(1);
    col2->addLayout(idl);
    col2->addWidget(renv1_.check(page2, "MSKP"));
    col2->addWidget(renv2_.check(page2, "ORCR"));
    col2->addWidget(renv2_.check(page2, "ESDW"));
    S_MCCE = rmd_.check(page2, "MCCE", "S_");
    col2->addWidget(S_MCCE);
    col2->addStretch(1);
    tabs->addTab(page2, QString());
    // Tab captions are the same in every language.
    tabs->setTabText(0, QStringLiteral("   Setting 1   "));
    tabs->setTabText(1, QStringLiteral("   Setting 2   "));

    Bt_def = new QPushButton(QStringLiteral("Set as Default"), this);
    Bt_def->setObjectName(QStringLiteral("Bt_def"));
    Bt_def->setAutoDefault(false);
    Cansel = makeCancel("Cansel", "Cancel", true);
    OK = makeConfirm("OK", "Set");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Bt_def);
    buttons->addStretch(1);
    buttons->addWidget(Cansel);
    buttons->addWidget(OK);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(tabs);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetMinimumSize);

    // The panel is drawn over these groups. Disabling them while it is open keeps their controls
    // from taking input, and close() enables them again.
    picker->coverChanged = [this](bool open) {
        for (QGroupBox *g : {P_SD, P_EL, P_ORG})
            g->setEnabled(!open);
    };
    // A press on the dialog, the page, the pulse group or its direct child labels closes an open
    // panel. The tab bar closes it on release instead.
    picker->closeOnPress(this);
    picker->closeOnPress(page1);
    picker->closeOnPress(P_PMD);
    for (QLabel *l : P_PMD->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        picker->closeOnPress(l);
    picker->closeOnRelease(tabs->tabBar());

    connect(Bt_def, &QPushButton::clicked, this, &PatternEnvironmentDialog::Bt_defClick);

    regui::placeCentred(this);
}

bool PatternEnvironmentDialog::event(QEvent *e)
{
    // Each show or activation closes the panel and redraws the selected picture from the picker's
    // mode. That mode is set back to 0 if it lies outside 0-7.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        picker->close();
        picker->showCurrentPicture();
    }
    return RegisterDialog::event(e);
}

void PatternEnvironmentDialog::load(const Values &v)
{
    // PMD goes to the picker rather than to renv1_'s controls. It is extracted from the same RENV1
    // value loaded next.
    picker->setCurrentMode(int(regmap::findField(regmap::RENV1, "PMD")->extract(v.renv1)));
    renv1_.load(v.renv1);
    renv2_.load(v.renv2);
    rmd_.load(v.rmd);
}

PatternEnvironmentDialog::Values PatternEnvironmentDialog::merged(const Values &stored) const
{
    // The picker's mode is shifted into PMD's position and handed to renv1_.compose. Each register
    // is then combined with its stored value by regmap::mergeEdited.
    const uint32_t pmd = regmap::findField(regmap::RENV1, "PMD")->place(uint32_t(picker->currentMode()));
    return {regmap::mergeEdited(regmap::RENV1, stored.renv1, renv1_.compose(pmd)),
            regmap::mergeEdited(regmap::RENV2, stored.renv2, renv2_.compose()),
            regmap::mergeEdited(regmap::RMD, stored.rmd, rmd_.compose())};
}

namespace {

// The design keeps the registers as doubles, and each is converted with
// regmap::registerFromDouble.
PatternEnvironmentDialog::Values workingValues(const pattern::DesignRegisters &d)
{
    return {regmap::registerFromDouble(d.RENV1), regmap::registerFromDouble(d.RENV2),
            regmap::registerFromDouble(d.RMD)};
}

} // namespace

bool PatternEnvironmentDialog::Launch()
{
    LinkService &link = state_.link();
    // Cleared first, so a confirmation left over from earlier does not count for this run.
    link.clearRegisterDialogConfirmation();
    load(workingValues(link.designRegisters()));
    adjustSize();
    exec();
    if (!link.registerDialogConfirmed())
        return false;
    pattern::DesignRegisters &design = link.designRegisters();
    // The working values are read again after exec, so a "Set as Default" that ran during exec is
    // merged into the design as well.
    const Values v = merged(workingValues(design));
    design.RENV1 = v.renv1;
    design.RENV2 = v.renv2;
    design.RMD = v.rmd;
    return true;
}

void PatternEnvironmentDialog::Bt_defClick()
{
    // Any answer other than 1 leaves everything unchanged and keeps the dialog open.
    if (AskYesNo(state_.languageText(langtext::StoreAsDefaultsQuestion)) != 1)
        return;
    LinkService &link = state_.link();
    // Confirming before accept() makes Launch, after exec returns, merge the same fields into the
    // designer's working values.
    link.confirmRegisterDialog();
    const Values v = merged(workingValues(link.designRegisters()));
    SettingsFile &s = state_.settings();
    s.renv1Working = v.renv1;
    s.renv2Working = v.renv2;
    s.rmdWorking = v.rmd;
    // A second question decides the copy. Copying writes all three words into each record of
    // PatternTable and marks the patterns modified.
    if (AskYesNo(state_.languageText(langtext::CopyDefaultsQuestion)) == 1) {
        for (pattern::PatternRecord &p : state_.PatternTable) {
            p.setWord(regmap::RENV2, v.renv2);
            p.setWord(regmap::RENV1, v.renv1);
            p.setWord(regmap::RMD, v.rmd);
        }
        state_.setPatternsModified(1);
    }
    accept();
}
