/*
 * A dialog that turns speed fields into a speed profile, keeps the patterns of the application's
 * table, and runs and follows the designed operation on the chip. Field edits go through inputs()
 * to computeSpeedProfile, which writes the link's design registers and fills the output labels and
 * the chart's plan. Loading a pattern fills the fields without signals and then recomputes once;
 * saving copies the registers and choices back into the table. An execute posts the operation,
 * starts MeasuredRun and polls it on statusTimer_. Any change to the plan drops the measured
 * record. The excitation, current-down and adjustment switches are shared with the InchingWindow.
 */
#include "pattern_windows/pattern_designer_window.h"

#include "base/text_file.h"
#include "common/bit_fields.h"
#include "core/app_state.h"
#include "i18n/language_texts.h"
#include "i18n/message_service.h"
#include "pattern_windows/comment_box_dialog.h"
#include "pattern_windows/inching_window.h"
#include "pattern_windows/measured_run.h"
#include "pattern_windows/pattern_controls_widget.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "pattern_windows/pattern_grid_dialog.h"
#include "pattern_windows/profile_chart_widget.h"
#include "register_windows/pattern_environment_dialog.h"
#include "shared_windows/chart_export_ui.h"
#include "shared_windows/retranslate_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Backgrounds of the ramp and top count labels: S-curve ramps, straight ramps, and the top of a
// constant-speed run (see setRampColours).
const QColor kSCurveBack(0x80, 0xFF, 0xFF);
const QColor kTrapezoidBack(0xFF, 0xE6, 0xFF);
const QColor kConstantBack(0xBF, 0xFF, 0xDF);
// The blink colour of the adjustment note.
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kExcitationOn(0x80, 0xFF, 0x80);
const QColor kCurrentDownOn(0xFF, 0xC0, 0x80);

// Text and tooltip are set only when they differ, which avoids needless repaints; a valid value is
// drawn black and an invalid one red.
void showText(QLabel *label, const pattern::ProfileText &t)
{
    if (label->text() != t.text)
        label->setText(t.text);
    setTextColour(label, t.valid ? Qt::black : Qt::red);
    // The red "X" text stays as it is; the reason, where there is one, is its tooltip.
    if (label->toolTip() != t.why)
        label->setToolTip(t.why);
}

// The "on" property keeps the switch state so that retranslate can redraw it with new texts; off
// is always grey with a raised frame.
void setSwitch(QLabel *l, bool on, const QString &onText, const QString &offText, const QColor &onColour)
{
    l->setText(on ? onText : offText);
    l->setProperty("on", on);
    setBackground(l, on ? onColour : QColor(0xE0, 0xE0, 0xE0));
    l->setFrameShadow(on ? QFrame::Sunken : QFrame::Raised);
}

// Milliseconds from a monotonic timer started on the first call; samples are stamped relative to
// the run's start, so the origin does not matter.
int64_t steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Bit 0 of RIOP is the excitation bit: "on" sets it, "toggle" flips it and anything else clears
// it. For example, RIOP 6 toggled gives 7 and 7 toggled gives 6. The int64 cast drops any
// fractional part.
double withExcitation(double riop, bool on, bool toggle)
{
    int64_t v = int64_t(riop);
    if (on || (toggle && !(v & 1)))
        v |= 1;
    else
        v &= ~int64_t(1);
    return double(v);
}

} // namespace

PatternDesignerWindow::PatternDesignerWindow(AppState &app, PatternGridDialog &grid, CommentBoxDialog &commentBox,
                                             PatternEnvironmentDialog &environment, QWidget *parent)
    : QDialog(parent), app_(app), grid_(grid), commentBox_(commentBox), environment_(environment)
{
    setObjectName(QStringLiteral("TForm14"));
    // Must be set before run_ is created. The run's clock calls msClock through `this`, so
    // replacing msClock later also changes how the samples are stamped.
    msClock = steadyMs;
    ui_.setupUi(this);
    addChartExport();
    // The save action is enabled only while the table has unsaved changes.
    ui_.saveData->setEnabled(app_.patternsModified() != 0);
    setSwitch(ui_.excitation, false, QString(), QString(), Qt::green);
    setSwitch(ui_.currentDown, true, QString(), QString(), kCurrentDownOn);
    showAiFlag();
    showDirection();
    connectWidgets();
    connectMenus();
    Retranslated(this, [this] { retranslate(); });

    // This one timer drives both the run's status line and the blinking of the adjustment notes.
    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName(QStringLiteral("Timer1"));
    connect(statusTimer_, &QTimer::timeout, this, &PatternDesignerWindow::TForm14_Timer1Timer);
    run_ = new MeasuredRun(app_, [this] { return msClock(); }, this);
    // Each new sample list is laid over the planned curve, and saving the samples is possible only
    // while there are some.
    connect(run_, &MeasuredRun::samplesChanged, this, [this](const std::vector<pattern::MeasuredSample> &s) {
        ui_.chart->setSamples(s);
        ui_.saveSamples->setEnabled(!s.empty());
    });
    connectAppState();

    // The inching window works on this window's excitation and current-down switches.
    inching_ = new InchingWindow(app_, parent);
    connect(inching_, &InchingWindow::excitationToggleClicked, this, &PatternDesignerWindow::ExcitationToggle);
    connect(inching_, &InchingWindow::currentDownToggleClicked, this, &PatternDesignerWindow::CurrentDownToggle);

    // The first computation writes the design registers from the fields' starting values.
    RecomputeProfile();
    adjustSize();
    // Centred on the primary screen when there is one; otherwise the window keeps its default
    // position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void PatternDesignerWindow::connectWidgets()
{
    // Every input change recomputes the profile ...
    for (QLineEdit *e : {ui_.FHpps, ui_.FLpps, ui_.UpSec, ui_.DwSec, ui_.AllPulse})
        connect(e, &QLineEdit::textChanged, this, &PatternDesignerWindow::RecomputeProfile);
    // ... and makes the last run's measurements belong to another plan.
    auto dropRecord = [this] { run_->clear(); };
    // The clock field is listed here too: it changes the conversion to pps, so it makes the record
    // belong to another plan.
    for (QLineEdit *e : {ui_.FHpps, ui_.FLpps, ui_.UpSec, ui_.DwSec, ui_.AllPulse, ui_.clockMHz})
        connect(e, &QLineEdit::textChanged, this, dropRecord);
    for (QCheckBox *b : {ui_.sCurve, ui_.halfMagnification, ui_.constantSpeed})
        connect(b, &QCheckBox::toggled, this, dropRecord);
    // QComboBox::activated fires only on a user's choice, so setting the mode from a loaded
    // pattern does not drop the record. Mode is not one of the profile inputs, so it does not
    // recompute.
    connect(ui_.mode, &QComboBox::activated, this, dropRecord);
    connect(ui_.clockMHz, &QLineEdit::textChanged, this, &PatternDesignerWindow::RecomputeProfile);
    connect(ui_.sCurve, &QCheckBox::toggled, this, &PatternDesignerWindow::RecomputeProfile);
    connect(ui_.halfMagnification, &QCheckBox::toggled, this, &PatternDesignerWindow::RecomputeProfile);
    // The constant-speed box recomputes through TForm14_ConstClick, which first switches the
    // window between ramp and constant layouts.
    connect(ui_.constantSpeed, &QCheckBox::toggled, this, &PatternDesignerWindow::TForm14_ConstClick);
    // Closing the number list without a choice loads the shown number again, just as choosing it
    // would.
    ui_.patternNumber->closedWithoutChoice = [this] { LoadPattern(ui_.patternNumber->currentIndex()); };
    connect(ui_.patternNumber, &QComboBox::activated, this,
            [this] { LoadPattern(ui_.patternNumber->currentIndex()); });
    // Up and down move the number by one and load it; selectNumberSilently clamps the number at
    // both ends.
    connect(ui_.numberUp, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_Button1Click);
    connect(ui_.numberDown, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_Button2Click);
    connect(ui_.selectNumber, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_SelectNumberClick);
    connect(ui_.save, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_BitBtn1Click);
    connect(ui_.execute, &QPushButton::clicked, this, &PatternDesignerWindow::ExecutePattern);
    // STOP is posted at once, without waiting for the chip to confirm it.
    connect(ui_.stop, &QPushButton::clicked, this,
            [this] { app_.link().requestStop(); });
    connect(ui_.close, &QPushButton::clicked, this, &QWidget::close);
    ui_.direction->onClick = [this] { TForm14_Im_DirectionClick(); };
    // The AI switch changes only the application's flag; its picture follows through
    // aiFlagChanged.
    ui_.aiSwitch->onClick = [this] { app_.setAiFlag(!app_.aiFlag()); };
    ui_.excitation->onClick = [this] { ExcitationToggle(); };
    ui_.currentDown->onClick = [this] { CurrentDownToggle(); };
}

void PatternDesignerWindow::connectMenus()
{
    connect(ui_.importData, &QAction::triggered, this, &PatternDesignerWindow::TForm14_LoadEEPROMdataE1Click);
    connect(ui_.saveData, &QAction::triggered, this, &PatternDesignerWindow::TForm14_SaveEEPROMdataD1Click);
    connect(ui_.saveSamples, &QAction::triggered, this, &PatternDesignerWindow::saveSamplesAs);
    connect(ui_.escape, &QAction::triggered, this, &QWidget::close);
    // The environment dialog edits RENV1, RENV2 and RMD of the design
    // registers and merges them back itself when confirmed.
    connect(ui_.environment, &QAction::triggered, this, [this] { environment_.Launch(); });
    // The check mark follows the mode, not the click.
    connect(ui_.adjustmentMode, &QAction::triggered, this,
            [this] { app_.setAdjustmentMode(!app_.adjustmentMode()); });
    // The menu items set the state outright and keep the new RIOP value even when the request is
    // not accepted, unlike the switch's toggle, which restores it.
    connect(ui_.excitationOn, &QAction::triggered, this, [this] { postExcitation(Excitation::On, false); });
    connect(ui_.excitationOff, &QAction::triggered, this, [this] { postExcitation(Excitation::Off, false); });
}

void PatternDesignerWindow::connectAppState()
{
    // The switches show what the application reports, not the click itself: a click only posts the
    // request.
    connect(&app_, &AppState::excitationIndicatorsChanged, this, [this](bool on) {
        setSwitch(ui_.excitation, on, tr("Excitation\nON"), tr("Excitation\nOFF"), kExcitationOn);
    });
    connect(&app_, &AppState::cdIndicatorsChanged, this, [this](bool on) {
        setSwitch(ui_.currentDown, on, tr("Current\ndown ON"), tr("Current\ndown OFF"), kCurrentDownOn);
    });
    // The execute button depends on both the hardware group and the designer's permission to run,
    // so either signal reevaluates it.
    connect(&app_, &AppState::hardwareGroupChanged, this, &PatternDesignerWindow::updateGoButton);
    // A lost link ends the run this window follows: no status comes any more.
    connect(&app_, &AppState::hardwareGroupChanged, this, [this](bool enabled) {
        // Gaining the link changes nothing here; only losing it ends the run.
        if (enabled)
            return;
        run_->abandon();
        statusTimer_->stop();
        ui_.status->hide();
    });
    connect(&app_, &AppState::designerGoAllowedChanged, this, &PatternDesignerWindow::updateGoButton);
    // Sets the button's starting state, before either signal has fired.
    updateGoButton();
    connect(&app_, &AppState::aiFlagChanged, this, &PatternDesignerWindow::showAiFlag);
    connect(&app_, &AppState::patternsModifiedChanged, this,
            [this](int value) { ui_.saveData->setEnabled(value != 0); });
    connect(&app_, &AppState::projectChanged, this, &PatternDesignerWindow::startWithProject);
    // A replaced table is reloaded at the next activation; it is reloaded at once only when the
    // sender asks for that and the window is shown.
    connect(&app_, &AppState::patternTableReplaced, this, [this](bool reloadNow) {
        run_->clear();
        reloadOnActivate_ = true;
        if (reloadNow && isVisible())
            FormActivate();
    });
    connect(&app_, &AppState::adjustmentModeChanged, this, [this](bool on) { setAdjustment(on); });
}

// The chart for reports: in the File menu and on the chart's right-click menu.
void PatternDesignerWindow::addChartExport()
{
    // The picture is drawn when it is exported, from the plan and samples the chart holds at that
    // moment. Save paths come from chooseSaveConfirmed, so the dialog itself asks before a file is
    // replaced.
    ProfileChartWidget *chart = ui_.chart;
    const chartexport::Actions actions = chartexport::addChartActions(
        chart, [this, chart] { return chartexport::chartOf(chart, [chart](QPainter &p, const QRectF &area) {
                                   paintProfileChart(p, area, chart->plan(), chart->samples());
                               }, windowTitle().trimmed()); },
        [this](const QString &title, const QString &filter) {
            return patternfiles::chooseSaveConfirmed(title, filter, app_.documentsFolder(), this);
        });
    // The export actions go into the File menu just before the chartItemsBefore action.
    ui_.fileMenu->insertActions(ui_.chartItemsBefore, {actions.savePng, actions.saveSvg, actions.copy});
}

void PatternDesignerWindow::saveSamplesAs()
{
    // The CSV extension is added after the dialog has answered for the chosen path. The writer's
    // own error is shown when it gives one, and "Not open file" otherwise.
    const QString path = patternfiles::chooseSaveConfirmed(tr("Save measured samples"),
                                                           tr("CSV files (*.csv);;All files (*)"),
                                                           app_.documentsFolder(), this);
    if (path.isEmpty())
        return;
    QString error;
    if (!run_->saveCsv(pattern::withDefaultExtension(path, QStringLiteral("csv")), &error))
        ShowMessage(error.isEmpty() ? tr("Not open file") : error);
}

// ---- computation ----

pattern::ProfileInputs PatternDesignerWindow::inputs() const
{
    // Raw field texts and box states; they are parsed and checked inside computeSpeedProfile.
    pattern::ProfileInputs in;
    in.FHpps = ui_.FHpps->text();
    in.FLpps = ui_.FLpps->text();
    in.UpSec = ui_.UpSec->text();
    in.DwSec = ui_.DwSec->text();
    in.AllPulse = ui_.AllPulse->text();
    in.clks = ui_.clockMHz->text();
    in.Scurve = ui_.sCurve->isChecked();
    in.Const = ui_.constantSpeed->isChecked();
    in.bai = ui_.halfMagnification->isChecked();
    return in;
}

pattern::DesignerChoices PatternDesignerWindow::choices() const
{
    // The profile inputs plus the command, mode and direction, as a pattern is saved or shown in
    // the grid.
    pattern::DesignerChoices c;
    c.inputs = inputs();
    c.commandIndex = ui_.command->currentIndex();
    c.modeIndex = ui_.mode->currentIndex();
    c.minus = minus();
    return c;
}

void PatternDesignerWindow::RecomputeProfile()
{
    // profile_ takes the current design registers before the computation, so registers it does not
    // compute (such as those set by the environment dialog) are carried through. Without this
    // copy, stale values from the previous profile would be written back over them.
    pattern::DesignRegisters &design = app_.link().designRegisters();
    profile_.registers = design;
    profile_ = pattern::computeSpeedProfile(inputs(), profile_);
    // The result goes back into the link's registers, so an execute or a save uses exactly what is
    // shown.
    design = profile_.registers;
    showProfile();
}

void PatternDesignerWindow::showProfile()
{
    const pattern::ProfileDisplay &d = profile_.display;
    // 17 output labels, each paired with the display text that the computation produced for it.
    const std::pair<QLabel *, const pattern::ProfileText *> outputs[] = {
        {ui_.SetRMG, &d.SetRMG},         {ui_.magnification, &d.bairitu}, {ui_.SetRFH1, &d.SetRFH1},
        {ui_.SetRFL, &d.SetRFL},         {ui_.RealFHpps, &d.RealFHpps},   {ui_.RealFLpps, &d.RealFLpps},
        {ui_.SetRUR, &d.SetRUR},         {ui_.SetRDR, &d.SetRDR},         {ui_.RealUpSec, &d.RealUpSec},
        {ui_.RealDwSec, &d.RealDwSec},   {ui_.SetRDP, &d.SetRDP},         {ui_.SetRMV, &d.SetRMV},
        {ui_.RealRMV, &d.RealRMV},       {ui_.RealUpCnt, &d.RealUpCnt},   {ui_.RealDwCnt, &d.RealDwCnt},
        {ui_.RealTopCnt, &d.RealTopCnt}, {ui_.RealTopSec, &d.RealTopSec}};
    for (const auto &[label, text] : outputs)
        showText(label, *text);
    setRampColours();
    // The chart's plan is built from the same inputs and result as the labels, so the two always
    // match.
    ui_.chart->setPlan(pattern::planProfileChart(inputs(), profile_));
}

void PatternDesignerWindow::setRampColours()
{
    // The up and down counts always take the ramp colour; the top count and time take the constant
    // colour only in constant-speed mode.
    const bool constant = ui_.constantSpeed->isChecked();
    const QColor ramps = ui_.sCurve->isChecked() ? kSCurveBack : kTrapezoidBack;
    for (QLabel *l : {ui_.RealUpCnt, ui_.RealDwCnt})
        setBackground(l, ramps);
    for (QLabel *l : {ui_.RealTopCnt, ui_.RealTopSec})
        setBackground(l, constant ? kConstantBack : ramps);
}

void PatternDesignerWindow::TForm14_ConstClick()
{
    // Constant speed runs at FL only, so the FH, ramp and S-curve fields are disabled and their
    // outputs hidden.
    const bool constant = ui_.constantSpeed->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui_.sCurve), static_cast<QWidget *>(ui_.UpSec),
                       static_cast<QWidget *>(ui_.DwSec), static_cast<QWidget *>(ui_.FHpps)})
        w->setEnabled(!constant);
    for (QWidget *w : {ui_.RealFHpps, ui_.RealUpSec, ui_.RealDwSec, ui_.RealUpCnt, ui_.RealDwCnt, ui_.SetRFH1})
        w->setVisible(!constant);
    ui_.fhCaption->setVisible(!constant);
    // Each switch of the box also resets the command: STAFL for constant speed, STAUD1 otherwise.
    // A loaded pattern sets its own command after this.
    ui_.command->setCurrentIndex(constant ? pattern::CommandSTAFL : pattern::CommandSTAUD1);
    RecomputeProfile();
}

// ---- patterns ----

void PatternDesignerWindow::selectNumberSilently(int n)
{
    // The blocker keeps the index change from signalling. The clamp keeps "up" on the last number
    // and "down" on number 0; LoadPattern then reloads the same number.
    const QSignalBlocker block(ui_.patternNumber);
    ui_.patternNumber->setCurrentIndex(std::clamp(n, 0, pattern::kPatternCount - 1));
}

void PatternDesignerWindow::startWithProject()
{
    // Nothing of the previous project stays: its comment would otherwise go
    // with the next save, and its values would pass for this project's.
    run_->clear();
    ui_.comment->clear();
    selectNumberSilently(0);
    // A default-constructed DesignerChoices gives the starting fields, command, mode and direction
    // for the new project.
    const pattern::DesignerChoices start;
    loadFields(start);
    ui_.command->setCurrentIndex(start.commandIndex);
    ui_.mode->setCurrentIndex(start.modeIndex);
    direction_ = start.minus ? Direction::Minus : Direction::Plus;
    showDirection();
    // The next activation loads the shown number from the new project's table.
    reloadOnActivate_ = true;
}

void PatternDesignerWindow::LoadPattern(int n)
{
    // Numbers outside the table are ignored, and the measured record is kept.
    if (n < 0 || n >= pattern::kPatternCount)
        return;
    run_->clear();
    const pattern::PatternRecord &rec = app_.PatternTable[n];
    // An empty stored comment leaves the comment field as it is.
    if (!rec.comment.isEmpty())
        ui_.comment->setText(rec.comment);
    // An undefined pattern is only marked grey: its fields, registers and direction stay as they
    // were.
    if (!pattern::PatternIsDefined(rec)) {
        ui_.patternNumber->setStyleSheet(QStringLiteral("QComboBox { background: #C0C0C0; }"));
        return;
    }
    ui_.patternNumber->setStyleSheet(QStringLiteral("QComboBox { background: #FFD2FF; }"));
    // Registers are loaded before the fields. If loadFields recomputes, the computed values then
    // replace the copied ones.
    pattern::loadRegisters(rec, app_.link().designRegisters());
    const pattern::DesignerChoices c = pattern::loadedChoices(rec);
    loadFields(c);
    // Command and mode are set after loadFields because TForm14_ConstClick, which may run inside
    // it, resets the command.
    ui_.command->setCurrentIndex(c.commandIndex);
    ui_.mode->setCurrentIndex(c.modeIndex);
    direction_ = c.minus ? Direction::Minus : Direction::Plus;
    showDirection();
}

// Fields that change recompute the profile, as a user's edit would; the
// computation then replaces the registers copied from the pattern. One run
// after all fields are set gives what the last of the edits would.
void PatternDesignerWindow::loadFields(const pattern::DesignerChoices &c)
{
    // Each edit and box is changed with its signals blocked, so none of them recomputes or drops
    // the record by itself. One recompute at the end then covers all the changes.
    bool changed = false;
    const std::pair<QLineEdit *, QString> fields[] = {
        {ui_.FHpps, c.inputs.FHpps}, {ui_.AllPulse, c.inputs.AllPulse}, {ui_.clockMHz, c.inputs.clks},
        {ui_.FLpps, c.inputs.FLpps}, {ui_.UpSec, c.inputs.UpSec},       {ui_.DwSec, c.inputs.DwSec}};
    for (const auto &[edit, text] : fields) {
        if (edit->text() == text)
            continue;
        const QSignalBlocker block(edit);
        edit->setText(text);
        changed = true;
    }
    // Taken before the boxes change, because comparing afterwards would always show no change.
    const bool constantChanged = ui_.constantSpeed->isChecked() != c.inputs.Const;
    const std::pair<QCheckBox *, bool> boxes[] = {
        {ui_.constantSpeed, c.inputs.Const}, {ui_.sCurve, c.inputs.Scurve}, {ui_.halfMagnification, c.inputs.bai}};
    for (const auto &[box, on] : boxes) {
        if (box->isChecked() == on)
            continue;
        const QSignalBlocker block(box);
        box->setChecked(on);
        changed = true;
    }
    if (constantChanged)
        TForm14_ConstClick(); // switches the window and recomputes
    else if (changed)
        RecomputeProfile();
}

void PatternDesignerWindow::SavePattern(int n)
{
    if (n < 0 || n >= pattern::kPatternCount)
        return;
    // The number is marked as a defined pattern (pink) as soon as it is saved.
    ui_.patternNumber->setStyleSheet(QStringLiteral("QComboBox { background: #FFD2FF; }"));
    pattern::PatternRecord &rec = app_.PatternTable[n];
    const pattern::DesignerChoices c = choices();
    // The record is built from its previous contents, the current design registers and the
    // window's choices; the design registers then take the saved command.
    rec = pattern::savedRecord(rec, app_.link().designRegisters(), c);
    app_.link().designRegisters().RCOM = pattern::savedRcom(c);
    // The comment box appears only when the record has no comment yet; if it is cancelled, the
    // comment stays empty.
    if (rec.comment.isEmpty()) {
        QString text;
        if (commentBox_.editComment(&text)) {
            rec.comment = text;
            ui_.comment->setText(text);
        }
    }
}

void PatternDesignerWindow::TForm14_BitBtn1Click()
{
    // Recomputing first makes the registers that are saved match the fields as they are now.
    RecomputeProfile();
    grid_.setWindowTitle(tr(" Select the save number of EEPROM  ( %1 )").arg(app_.CurrentFileName));
    // true asks the grid for a save target, and a negative number means it was cancelled. The
    // title is put back afterwards whether or not a number was chosen.
    const int n = grid_.ChoosePatternNumber(true, {ui_.patternNumber->currentIndex(), ui_.mode->currentIndex(),
                                                   minus(), ui_.comment->text()});
    grid_.setWindowTitle(tr(" Save data to file  ( %1 )").arg(app_.CurrentFileName));
    if (n < 0)
        return;
    selectNumberSilently(n);
    // The comment field shows the target's own comment, so SavePattern asks for one only when the
    // target has none.
    ui_.comment->setText(app_.PatternTable[n].comment);
    SavePattern(n);
    // Marks the table as changed, which enables "save data".
    app_.setPatternsModified(1);
}

void PatternDesignerWindow::TForm14_SelectNumberClick()
{
    // false asks the grid to choose a number to load, not a save target.
    const int n = grid_.ChoosePatternNumber(false, {ui_.patternNumber->currentIndex(), ui_.mode->currentIndex(),
                                                    minus(), ui_.comment->text()});
    // A cancelled grid loads nothing, so the fields keep what was typed.
    if (n < 0)
        return;
    selectNumberSilently(n);
    LoadPattern(ui_.patternNumber->currentIndex());
}

void PatternDesignerWindow::TForm14_Button1Click()
{
    selectNumberSilently(ui_.patternNumber->currentIndex() + 1);
    LoadPattern(ui_.patternNumber->currentIndex());
}

void PatternDesignerWindow::TForm14_Button2Click()
{
    selectNumberSilently(ui_.patternNumber->currentIndex() - 1);
    LoadPattern(ui_.patternNumber->currentIndex());
}

void PatternDesignerWindow::showDirection()
{
    const bool plus = !minus();
    ClickLabel *switchLabel = ui_.direction;
    // Plus shows "+ →" on cyan and minus shows "← −" on magenta; the "picture" property names the
    // matching image.
    switchLabel->setText(plus ? QStringLiteral("+  \u2192") : QStringLiteral("\u2190  \u2212"));
    setBackground(switchLabel, plus ? QColor(0x80, 0xFF, 0xFF) : QColor(0xFF, 0x80, 0xFF));
    switchLabel->setObjectName(QStringLiteral("Im_Direction"));
    switchLabel->setProperty("picture", plus ? QStringLiteral("Im_Pl") : QStringLiteral("Im_Ms"));
}

void PatternDesignerWindow::TForm14_Im_DirectionClick()
{
    direction_ = minus() ? Direction::Plus : Direction::Minus;
    showDirection();
    // A new direction makes the measured record belong to another plan.
    run_->clear();
}

// ---- execute and service requests ----

bool PatternDesignerWindow::PostRequestAndWait(ServiceRequest request, int timeoutText)
{
    // Callers change their own state only when this returns true, so a refused request leaves them
    // as they were.
    return app_.postAndWait(request, timeoutText);
}

void PatternDesignerWindow::updateGoButton()
{
    // Both conditions are needed: a ready chip and the application's permission for the designer
    // to run.
    ui_.execute->setEnabled(app_.chipReady() && app_.designerGoAllowed());
}

void PatternDesignerWindow::ExecutePattern()
{
    LinkService &link = app_.link();
    pattern::DesignRegisters &d = link.designRegisters();
    // Command and mode go into the design registers before the checks, and they stay there even
    // when a check stops the execute.
    d.RCOM = pattern::commandCode(ui_.command->currentIndex());
    d.RMD = pattern::composeRmd(d.RMD, ui_.mode->currentIndex(), minus(), ui_.sCurve->isChecked());
    // A finding without a question stops the execute after its message. A question stops it unless
    // the answer is 1, so every question must be answered that way for the run to start.
    for (const pattern::ExecuteFinding &f : pattern::executeFindings(profile_.display, d, ui_.clockMHz->text())) {
        if (!f.question) {
            ShowMessage(app_.languageText(f.text));
            return;
        }
        if (AskExecuteCancel(app_.languageText(f.text)) != 1)
            return;
    }
    // Current down must be on before a run; if the chip does not take the request, nothing is
    // executed.
    if (!currentDownOn_) {
        if (!PostRequestAndWait(ServiceRequest::SetErcl, langtext::ChipDidNotTakeRequest))
            return;
        currentDownOn_ = true;
    }
    link.runDesignedOperation();
    // The first tick comes after 100 ms; each tick with a status then sets the interval to 500 ms.
    statusTimer_->start(100);
    ui_.status->setText(QString());
    ui_.status->show();
    // Sample the run from the poll that sees the chip move.
    run_->start(link.registerValue(regmap::RCUN), d.RMG, ui_.clockMHz->text());
}

// Found by object name, so this is null when there is no inching window or no child of that name.
QWidget *PatternDesignerWindow::inchingAdjLabel() const
{
    return inching_ ? inching_->findChild<QWidget *>(QStringLiteral("Adj_mode")) : nullptr;
}

void PatternDesignerWindow::TForm14_Timer1Timer()
{
    // In adjustment mode the same timer also makes the notes blink, once per tick.
    if (app_.adjustmentMode())
        blinkAdjustmentNote();
    const std::optional<QString> status = run_->nextStatus();
    if (!status) {
        statusTimer_->stop();
        ui_.status->hide();
        return;
    }
    // The status text alternates between grey and black on each tick, so it blinks while the run's
    // status lasts.
    statusTimer_->setInterval(500);
    ui_.status->setText(*status);
    ui_.status->setToolTip(run_->statusHint());
    setTextColour(ui_.status,
                  ui_.status->palette().color(QPalette::WindowText) == Qt::black ? Qt::gray : Qt::black);
}

void PatternDesignerWindow::blinkAdjustmentNote()
{
    QWidget *other = inchingAdjLabel();
    // The two notes blink in opposite phase. For example, when this note is black it turns yellow
    // and the inching window's label turns black; on the next tick they become black and red.
    const bool black = ui_.adjustmentNote->palette().color(QPalette::WindowText) == Qt::black;
    setTextColour(ui_.adjustmentNote, black ? kYellow : QColor(Qt::black));
    if (other)
        setTextColour(other, black ? QColor(Qt::black) : QColor(Qt::red));
}

void PatternDesignerWindow::retranslate()
{
    setWindowTitle(tr("  Design the data of pattern"));
    ui_.numberCaption->setText(tr("Pattern Number"));
    ui_.modeCaption->setText(tr("MODE"));
    ui_.directionCaption->setText(tr("Direction"));
    ui_.commandCaption->setText(tr("COMMAND"));
    ui_.commentCaption->setText(tr("Comment"));
    ui_.halfMagnificationCaption->setText(tr("x 0.5: FH 4095 pps"));
    ui_.totalCaption->setText(tr("Total"));
    ui_.numberUp->setText(tr("up"));
    ui_.numberDown->setText(tr("down"));
    ui_.selectNumber->setText(tr("select"));
    ui_.execute->setText(tr("execute"));
    ui_.save->setText(tr("save"));
    ui_.stop->setText(tr("STOP"));
    ui_.stop->setToolTip(tr("Stops the motion at once (STOP command)"));
    ui_.close->setText(tr("Close"));
    ui_.demo->setText(tr("demo"));
    ui_.saveSamples->setText(tr("Save measured samples (CSV)..."));
    // The switches are redrawn from their stored "on" property, so a language change keeps their
    // state.
    setSwitch(ui_.excitation, ui_.excitation->property("on").toBool(), tr("Excitation\nON"),
              tr("Excitation\nOFF"), kExcitationOn);
    setSwitch(ui_.currentDown, ui_.currentDown->property("on").toBool(), tr("Current\ndown ON"),
              tr("Current\ndown OFF"), kCurrentDownOn);
    retranslateTooltips();
}

void PatternDesignerWindow::retranslateTooltips()
{
    ui_.FHpps->setToolTip(tr("FH: the top speed in pps (pulses per second).\n"
                             "The chip runs it in steps of the magnification (1 to 8191 steps, RFH1)."));
    ui_.FLpps->setToolTip(tr("FL: the start and stop speed in pps (pulses per second), below FH.\n"
                             "The chip runs it in steps of the magnification (1 to 8191 steps, RFL)."));
    ui_.UpSec->setToolTip(tr("Acceleration time from FL to FH in ms (RUR, up to 65535)."));
    ui_.DwSec->setToolTip(tr("Deceleration time from FH to FL in ms (RDR, up to 65535)."));
    ui_.AllPulse->setToolTip(tr("Number of pulses to output (RMV, 1 to 268435455)."));
    ui_.clockMHz->setToolTip(tr("Clock of the HXM5847 in MHz (above 0, at most 20; the KVR48 runs at 9.8304)."));
    ui_.sCurve->setToolTip(tr("Accelerate and decelerate along an S-curve instead of a straight ramp."));
    ui_.halfMagnification->setToolTip(tr("Allow the half magnification (x 0.5) for top speeds of 4095 pps or less."));
    ui_.constantSpeed->setToolTip(tr("Run at the start speed FL only, without acceleration or deceleration."));
    ui_.patternNumber->setToolTip(tr("Pattern number 0 to 31 in the pattern table."));
    ui_.mode->setToolTip(tr("Operation the pattern runs (RMD operation mode)."));
    ui_.direction->setToolTip(tr("Direction of motion: click to change between + and \u2212."));
    ui_.command->setToolTip(tr("Start command the pattern uses."));
    ui_.comment->setToolTip(tr("Comment stored with the pattern."));
    ui_.aiSwitch->setToolTip(tr("AI: clears MSY in RMD when a pattern starts, so the pattern starts at once "
                                "without waiting for the STA input (the synchronous start signal)"));
}

void PatternDesignerWindow::showAiFlag()
{
    // Both texts are "AI": only the background colour shows whether the flag is on.
    setSwitch(ui_.aiSwitch, app_.aiFlag(), QStringLiteral("AI"), QStringLiteral("AI"),
              QColor(QLatin1String(AppState::kAiOnColourName)));
}

// ---- switches ----

void PatternDesignerWindow::postExcitation(Excitation change, bool restoreOnTimeout)
{
    // The new RIOP value is set before the request so that the request carries it; on failure the
    // old value comes back only when restoreOnTimeout asks for it.
    LinkService &link = app_.link();
    const double previous = link.riopValue();
    link.setRiopValue(withExcitation(previous, change == Excitation::On, change == Excitation::Toggle));
    if (!PostRequestAndWait(ServiceRequest::RiopWrite, langtext::RequestNotAccepted) && restoreOnTimeout)
        link.setRiopValue(previous);
}

void PatternDesignerWindow::ExcitationToggle() { postExcitation(Excitation::Toggle, true); }

void PatternDesignerWindow::CurrentDownToggle()
{
    // The request is chosen from the current state, and the state flips only when the chip takes
    // it.
    if (PostRequestAndWait(currentDownOn_ ? ServiceRequest::ClearErcl : ServiceRequest::SetErcl,
                           langtext::ChipDidNotTakeRequest))
        currentDownOn_ = !currentDownOn_;
}

// ---- adjustment mode ----

void PatternDesignerWindow::setAdjustment(bool on)
{
    // setAdjustmentMode below emits adjustmentModeChanged, which calls this method again. Because
    // adjustmentShown_ is already set by then, that nested call only syncs the check mark.
    if (on == adjustmentShown_) {
        ui_.adjustmentMode->setChecked(on);
        return;
    }
    adjustmentShown_ = on;
    app_.setAdjustmentMode(on);
    ui_.adjustmentMode->setChecked(on);
    ui_.save->setEnabled(!on);
    ui_.environment->setEnabled(!on);
    if (on) {
        ui_.currentDown->show();
        // Remembered so that leaving adjustment mode hides the inching window only if adjustment
        // mode opened it.
        inchingWasVisible_ = inching_ && inching_->isVisible();
        if (inching_) {
            inching_->show();
            inching_->raise();
        }
        showAdjustment(true);
        setBackground(ui_.panel, Qt::red);
        // The timer runs at 500 ms so that the notes blink during adjustment.
        statusTimer_->start(500);
        return;
    }
    // Leaving adjustment mode turns current down back on if it was off; if the chip refuses, the
    // flag stays off.
    if (!currentDownOn_ && PostRequestAndWait(ServiceRequest::SetErcl, langtext::ChipDidNotTakeRequest))
        currentDownOn_ = true;
    showAdjustment(false);
    ui_.currentDown->hide();
    setBackground(ui_.panel, QGuiApplication::palette().color(QPalette::Button));
    statusTimer_->stop();
    if (inching_ && !inchingWasVisible_)
        inching_->hide();
}

// The adjustment notes and the inching window's current-down switch.
void PatternDesignerWindow::showAdjustment(bool on)
{
    // Only the inching window's current-down switch and adjustment label are shown or hidden;
    // nothing else in that window changes.
    QWidget *inchingCd = inching_ ? inching_->findChild<QWidget *>(QStringLiteral("Cd_state")) : nullptr;
    QWidget *inchingAdj = inchingAdjLabel();
    ui_.adjustmentNote->setVisible(on);
    for (QWidget *w : {inchingCd, inchingAdj})
        if (w)
            w->setVisible(on);
}

// ---- data file ----

void PatternDesignerWindow::TForm14_LoadEEPROMdataE1Click()
{
    // No file is read while a program runs on the chip.
    if (app_.programRunning()) {
        ShowMessage(app_.languageText(langtext::ProgramIsRunning));
        return;
    }
    // ReadDataFile clears the modified flag, but here it is set to 1: the imported table is not
    // yet the project's own data file.
    if (ReadDataFile(app_) == 0)
        app_.setPatternsModified(1);
}

void PatternDesignerWindow::TForm14_SaveEEPROMdataD1Click()
{
    // An empty path means there is no project yet.
    const QString path = app_.projectDataFilePath();
    // Before a project exists there is no data file of its own: ask for one.
    const bool written = path.isEmpty() ? SaveDataFileAs(app_) : WriteProjectDataFile(app_, path);
    if (written)
        app_.setPatternsModified(0);
}

// ---- activation and closing ----

void PatternDesignerWindow::FormActivate()
{
    // The first activation loads pattern 0 and then always recomputes, because LoadPattern leaves
    // the fields alone when pattern 0 is undefined.
    if (!firstActivationDone_) {
        firstActivationDone_ = true;
        LoadPattern(0);
        RecomputeProfile();
    }
    // Both showEvent and activation changes call this; the flags make repeated calls do nothing
    // until the table changes again.
    if (reloadOnActivate_) {
        reloadOnActivate_ = false;
        LoadPattern(ui_.patternNumber->currentIndex());
    }
}

void PatternDesignerWindow::noteChipStillRunning()
{
    const uint32_t scm = regmap::scmCode(uint32_t(app_.link().registerValue(regmap::RSTS)));
    // The notice appears only when the chip is ready and its SCM code is not 0, which is the code
    // a run treats as stopped.
    if (!app_.chipReady() || scm == 0)
        return;
    emit statusNotice(tr("The pattern designer was closed while the chip is still running the pattern; "
                         "open it again to follow the run or to stop it."));
}

// Every way of closing comes here: the close box, "Close", "Escape (&X)"
// (QDialog's close event rejects) and the Esc key.
void PatternDesignerWindow::reject()
{
    // The base class hides the dialog first; the notice follows, so it reports the state at the
    // moment of closing.
    QDialog::reject();
    noteChipStillRunning();
}

void PatternDesignerWindow::showEvent(QShowEvent *e)
{
    // Activation and the AI picture are refreshed each time the window is shown, after the base
    // class has handled the event.
    QDialog::showEvent(e);
    FormActivate();
    showAiFlag();
}

void PatternDesignerWindow::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Only gaining activation matters; losing it is ignored.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}
