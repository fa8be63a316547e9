#include "pattern_windows/pattern_designer_window.h"
#include "shared_windows/retranslate_ui.h"

#include "core/app_state.h"
#include "common/bit_fields.h"
#include "i18n/language_texts.h"
#include "i18n/message_service.h"
#include "pattern_windows/pattern_controls_widget.h"
#include "pattern_windows/comment_box_dialog.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "pattern_windows/pattern_grid_dialog.h"
#include "pattern_windows/inching_window.h"
#include "pattern_windows/profile_chart_widget.h"
#include "shared_windows/chart_export_ui.h"
#include "base/text_file.h"
#include "register_windows/pattern_environment_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kPink(0xFF, 0xD2, 0xFF);
const QColor kSCurveBack(0x80, 0xFF, 0xFF);
const QColor kTrapezoidBack(0xFF, 0xE6, 0xFF);
const QColor kConstantBack(0xBF, 0xFF, 0xDF);
const QColor kYellow(0xFF, 0xFF, 0x00);
// Keeps a run's samples bounded: about 28 hours of 100 ms ticks.
constexpr size_t kMaxSamples = 1000000;

// The SelNum list: opening it colours it white; closing it without a choice
// reloads the pattern shown (a choice reloads it through `activated`, which
// comes after the close and colours the list again).
class NumberList : public QComboBox {
public:
    NumberList(QWidget *parent, std::function<void()> reload) : QComboBox(parent), reload_(std::move(reload)) {}
    void showPopup() override
    {
        setStyleSheet(QString());
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        QTimer::singleShot(0, this, [this] {
            if (styleSheet().isEmpty())
                reload_();
        });
    }

private:
    std::function<void()> reload_;
};

void showText(QLabel *label, const pattern::ProfileText &t)
{
    if (label->text() != t.text)
        label->setText(t.text);
    setTextColour(label, t.valid ? Qt::black : Qt::red);
    // The red "X" text stays as it is; the reason, where there is one, is its tooltip.
    if (label->toolTip() != t.why)
        label->setToolTip(t.why);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const char *text, bool point)
{
    auto *e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(new NumberKeyFilter(e, point));
    e->setMaximumWidth(110);
    return e;
}

void setSwitch(QLabel *l, bool on, const QString &onText, const QString &offText, const QColor &onColour)
{
    l->setText(on ? onText : offText);
    l->setProperty("on", on);
    setBackground(l, on ? onColour : QColor(0xE0, 0xE0, 0xE0));
    l->setFrameShadow(on ? QFrame::Sunken : QFrame::Raised);
}

int64_t steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

PatternDesignerWindow::PatternDesignerWindow(AppState &app, PatternGridDialog &grid, CommentBoxDialog &commentBox,
                                             PatternEnvironmentDialog &environment, QWidget *parent)
    : QDialog(parent), app_(app), grid_(grid), commentBox_(commentBox), environment_(environment)
{
    setObjectName(QStringLiteral("TForm14"));
    msClock = steadyMs;
    buildWindow();
    buildMenus();
    Retranslated(this, [this] { retranslate(); });

    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, &PatternDesignerWindow::TForm14_Timer1Timer);
    connect(&app_, &AppState::registersRefreshed, this, &PatternDesignerWindow::onRegistersRefreshed);
    connect(&app_, &AppState::excitationIndicatorsChanged, this, [this](bool on) {
        setSwitch(Ex_state, on, tr("Excitation\nON"), tr("Excitation\nOFF"),
                  QColor(0x80, 0xFF, 0x80));
    });
    connect(&app_, &AppState::cdIndicatorsChanged, this, [this](bool on) {
        setSwitch(Cd_state, on, tr("Current\ndown ON"), tr("Current\ndown OFF"),
                  QColor(0xFF, 0xC0, 0x80));
    });
    connect(&app_, &AppState::hardwareGroupChanged, this, &PatternDesignerWindow::updateGoButton);
    // A lost link ends the run this window follows: no status comes any more.
    connect(&app_, &AppState::hardwareGroupChanged, this, [this](bool enabled) {
        if (enabled)
            return;
        StatusTicks = 0;
        Timer1.stop();
        MessSts->hide();
        recording_ = false;
    });
    connect(&app_, &AppState::designerGoAllowedChanged, this, &PatternDesignerWindow::updateGoButton);
    updateGoButton();
    connect(&app_, &AppState::aiFlagChanged, this, &PatternDesignerWindow::showAiFlag);
    connect(&app_, &AppState::patternsModifiedChanged, this,
            [this](int value) { SaveEEPROMdataD1->setEnabled(value != 0); });
    connect(&app_, &AppState::projectChanged, this, &PatternDesignerWindow::clearMeasuredRecord);
    connect(&app_, &AppState::patternTableReplaced, this, [this](bool reloadNow) {
        clearMeasuredRecord();
        ReloadOnActivate = true;
        if (reloadNow && isVisible())
            FormActivate();
    });
    connect(&app_, &AppState::adjustmentModeChanged, this, [this](bool on) { setAdjustment(on); });

    // The inching window works on this window's excitation and current-down switches.
    inching_ = new InchingWindow(app_, parent);
    connect(inching_, &InchingWindow::excitationToggleClicked, this, &PatternDesignerWindow::ExcitationToggle);
    connect(inching_, &InchingWindow::currentDownToggleClicked, this, &PatternDesignerWindow::CurrentDownToggle);

    RecomputeProfile();
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void PatternDesignerWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    outer->addWidget(Panel1);
    auto *main = new QVBoxLayout(Panel1);

    // Pattern number, mode, direction, command.
    auto *top = new QHBoxLayout;
    top->addWidget(makeLabel(Panel1, "Label1", QString()));
    SelNum = new NumberList(Panel1, [this] { LoadPattern(SelNum->currentIndex()); });
    SelNum->setObjectName(QStringLiteral("SelNum"));
    for (int n = 0; n < pattern::kPatternCount; ++n)
        SelNum->addItem(QStringLiteral("%1").arg(n, 2));
    top->addWidget(SelNum);
    Button1 = new QPushButton(Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    SelectNumber = new QPushButton(Panel1);
    SelectNumber->setObjectName(QStringLiteral("SelectNumber"));
    for (QPushButton *b : {Button1, Button2, SelectNumber}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addSpacing(16);
    top->addWidget(makeLabel(Panel1, "Label2", QString()));
    SelMode = new QComboBox(Panel1);
    SelMode->setObjectName(QStringLiteral("SelMode"));
    for (const char *item : {"連続動作", "原点復帰動作", "原点抜け出し動作", "EL 抜け出し動作", "位置決め動作", "タイマ動作"})
        SelMode->addItem(QString::fromUtf8(item));
    SelMode->setCurrentIndex(4);
    // The language texts replace the items later; the list follows them.
    SelMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(SelMode);
    top->addWidget(makeLabel(Panel1, "Label3", QString()));
    Im_Direction = makeSwitch(Panel1, "Im_Direction", QString());
    Im_Direction->setMinimumWidth(64);
    top->addWidget(Im_Direction);
    top->addWidget(makeLabel(Panel1, "Label4", QString()));
    SelCommand = new QComboBox(Panel1);
    SelCommand->setObjectName(QStringLiteral("SelCommand"));
    SelCommand->addItems({QStringLiteral("STAFL   (40h)"), QStringLiteral("STAUD1 (43h)")});
    SelCommand->setCurrentIndex(1);
    SelCommand->setEnabled(false);
    top->addWidget(SelCommand);
    top->addStretch();
    main->addLayout(top);

    auto *commentRow = new QHBoxLayout;
    commentRow->addWidget(makeLabel(Panel1, "Label5", QString()));
    E_com = new QLineEdit(Panel1);
    E_com->setObjectName(QStringLiteral("E_com"));
    E_com->setMaxLength(pattern::kMaxCommentLength);
    commentRow->addWidget(E_com);
    main->addLayout(commentRow);

    auto *middle = new QHBoxLayout;
    // Inputs.
    auto *inputBox = new QGroupBox(Panel1);
    auto *in = new QGridLayout(inputBox);
    FHpps = makeEdit(inputBox, "FHpps", "1000", false);
    FLpps = makeEdit(inputBox, "FLpps", "500", false);
    UpSec = makeEdit(inputBox, "UpSec", "1000", true);
    DwSec = makeEdit(inputBox, "DwSec", "1000", true);
    AllPulse = makeEdit(inputBox, "AllPulse", "2000", false);
    clks = makeEdit(inputBox, "clks", "9.8304", true);
    const std::tuple<const char *, QLineEdit *, const char *> rows[] = {
        {QT_TR_NOOP("FH"), FHpps, "pps"},         {QT_TR_NOOP("FL"), FLpps, "pps"},
        {QT_TR_NOOP("Accel."), UpSec, "ms"},      {QT_TR_NOOP("Decel."), DwSec, "ms"},
        {QT_TR_NOOP("Pulses"), AllPulse, "pulse"}, {QT_TR_NOOP("Clock"), clks, "MHz"}};
    int r = 0;
    for (const auto &[name, edit, unit] : rows) {
        auto *caption = new QLabel(inputBox);
        Retranslated(this, [caption, name = name] { caption->setText(tr(name)); });
        in->addWidget(caption, r, 0);
        in->addWidget(edit, r, 1);
        in->addWidget(new QLabel(QString::fromLatin1(unit), inputBox), r, 2);
        ++r;
    }
    Scurve = new QCheckBox(QStringLiteral("S-curve accel/decel"), inputBox);
    Scurve->setObjectName(QStringLiteral("Scurve"));
    bai = new QCheckBox(QStringLiteral("Magnification of one"), inputBox);
    bai->setObjectName(QStringLiteral("bai"));
    Const = new QCheckBox(QStringLiteral("Constant speed"), inputBox);
    Const->setObjectName(QStringLiteral("Const"));
    in->addWidget(Scurve, r++, 0, 1, 3);
    in->addWidget(bai, r++, 0, 1, 3);
    auto *halfRow = new QHBoxLayout;
    halfRow->addSpacing(20);
    halfRow->addWidget(makeLabel(inputBox, "Label7", QString()));
    halfRow->addWidget(makeLabel(inputBox, "Label6", QStringLiteral("or less is permitted")));
    halfRow->addStretch();
    in->addLayout(halfRow, r++, 0, 1, 3);
    in->addWidget(Const, r++, 0, 1, 3);
    in->setRowStretch(r, 1);

    // Register captions.
    auto *regBox = new QGroupBox(Panel1);
    auto *rg = new QGridLayout(regBox);
    const std::pair<const char *, QLabel **> regs[] = {
        {"RMV =", &SetRMV}, {"RFL =", &SetRFL}, {"RFH1 =", &SetRFH1}, {"RUR =", &SetRUR},
        {"RDR =", &SetRDR}, {"RMG =", &SetRMG}, {"RDP =", &SetRDP}};
    const char *regNames[] = {"SetRMV", "SetRFL", "SetRFH1", "SetRUR", "SetRDR", "SetRMG", "SetRDP"};
    r = 0;
    for (const auto &[caption, label] : regs) {
        rg->addWidget(new QLabel(QString::fromLatin1(caption), regBox), r, 0, Qt::AlignRight);
        *label = makeLabel(regBox, regNames[r], QString());
        (*label)->setMinimumWidth(90);
        rg->addWidget(*label, r, 1);
        ++r;
    }
    bairitu = makeLabel(regBox, "bairitu", QString());
    rg->addWidget(bairitu, 5, 2);
    rg->setRowStretch(r, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(inputBox);
    left->addWidget(regBox);
    middle->addLayout(left);

    // The chart with the real values around it.
    auto *chartBox = new QGroupBox(Panel1);
    auto *cg = new QGridLayout(chartBox);
    RealFHpps = makeLabel(chartBox, "RealFHpps", QString());
    RealFLpps = makeLabel(chartBox, "RealFLpps", QString());
    RealRMV = makeLabel(chartBox, "RealRMV", QString());
    RealUpSec = makeLabel(chartBox, "RealUpSec", QString());
    RealDwSec = makeLabel(chartBox, "RealDwSec", QString());
    RealTopSec = makeLabel(chartBox, "RealTopSec", QString());
    RealUpCnt = makeLabel(chartBox, "RealUpCnt", QString());
    RealTopCnt = makeLabel(chartBox, "RealTopCnt", QString());
    RealDwCnt = makeLabel(chartBox, "RealDwCnt", QString());
    for (QLabel *l : {RealUpSec, RealDwSec, RealTopSec, RealUpCnt, RealTopCnt, RealDwCnt})
        l->setAlignment(Qt::AlignCenter);
    auto *above = new QHBoxLayout;
    above->addWidget(makeLabel(chartBox, "LabelFH", QStringLiteral("FH")));
    above->addWidget(RealFHpps);
    above->addSpacing(16);
    above->addWidget(new QLabel(QStringLiteral("FL"), chartBox));
    above->addWidget(RealFLpps);
    above->addStretch();
    totalCaption_ = new QLabel(chartBox);
    above->addWidget(totalCaption_);
    above->addWidget(RealRMV);
    cg->addLayout(above, 0, 0, 1, 3);
    Chart = new ProfileChartWidget(chartBox);
    Chart->setMinimumSize(460, 250);
    cg->addWidget(Chart, 1, 0, 1, 3);
    cg->addWidget(RealUpSec, 2, 0);
    cg->addWidget(RealTopSec, 2, 1);
    cg->addWidget(RealDwSec, 2, 2);
    cg->addWidget(RealUpCnt, 3, 0);
    cg->addWidget(RealTopCnt, 3, 1);
    cg->addWidget(RealDwCnt, 3, 2);
    middle->addWidget(chartBox, 1);
    main->addLayout(middle, 1);

    // Actions and status.
    auto *bottom = new QHBoxLayout;
    B_GO = new QPushButton(Panel1);
    B_GO->setObjectName(QStringLiteral("B_GO"));
    AIm = makeSwitch(Panel1, "AIm", QStringLiteral("AI"));
    AIm->setMinimumWidth(36);
    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    F_Stop = new QPushButton(QStringLiteral("STOP"), Panel1);
    F_Stop->setObjectName(QStringLiteral("F_Stop"));
    F_Stop->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #C00000; font-weight: bold; }"));
    Ex_state = makeSwitch(Panel1, "Ex_state", QString());
    Cd_state = makeSwitch(Panel1, "Cd_state", QString());
    Ex_state->setMinimumWidth(64);
    Cd_state->setMinimumWidth(64);
    Cd_state->hide();
    MessSts = makeLabel(Panel1, "MessSts", QString());
    // Its room stays while hidden, so the buttons do not jump during a run.
    QSizePolicy statusPolicy = MessSts->sizePolicy();
    statusPolicy.setRetainSizeWhenHidden(true);
    // A long status (the STA hint) wraps instead of widening the window.
    statusPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    MessSts->setWordWrap(true);
    MessSts->setSizePolicy(statusPolicy);
    MessSts->hide();
    Adj_mode = makeLabel(Panel1, "Adj_mode", QStringLiteral("Adjustment mode"));
    Adj_mode->hide();
    B_Close = new QPushButton(Panel1);
    B_Close->setObjectName(QStringLiteral("B_Close"));
    Bdemo = new QPushButton(Panel1);
    Bdemo->setObjectName(QStringLiteral("Bdemo"));
    Bdemo->setEnabled(false);
    Bdemo->hide();
    for (QPushButton *b : {B_GO, BitBtn1, F_Stop, B_Close, Bdemo})
        b->setAutoDefault(false);
    bottom->addWidget(B_GO);
    bottom->addWidget(AIm);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(F_Stop);
    bottom->addWidget(Ex_state);
    bottom->addWidget(Cd_state);
    bottom->addSpacing(12);
    bottom->addWidget(MessSts, 1);
    bottom->addWidget(Adj_mode);
    bottom->addWidget(B_Close);
    main->addLayout(bottom);
    setSwitch(Ex_state, false, QString(), QString(), Qt::green);
    setSwitch(Cd_state, true, QString(), QString(), QColor(0xFF, 0xC0, 0x80));
    showAiFlag();
    showDirection();

    // Every input change recomputes the profile.
    for (QLineEdit *e : {FHpps, FLpps, UpSec, DwSec, AllPulse})
        connect(e, &QLineEdit::textChanged, this, &PatternDesignerWindow::RecomputeProfile);
    // ... and makes the last run's measurements belong to another plan.
    for (QLineEdit *e : {FHpps, FLpps, UpSec, DwSec, AllPulse, clks})
        connect(e, &QLineEdit::textChanged, this, &PatternDesignerWindow::clearMeasuredRecord);
    for (QCheckBox *b : {Scurve, bai, Const})
        connect(b, &QCheckBox::toggled, this, &PatternDesignerWindow::clearMeasuredRecord);
    connect(SelMode, &QComboBox::activated, this, &PatternDesignerWindow::clearMeasuredRecord);
    connect(clks, &QLineEdit::textChanged, this, &PatternDesignerWindow::TForm14_ScurveClick);
    connect(Scurve, &QCheckBox::toggled, this, &PatternDesignerWindow::TForm14_ScurveClick);
    connect(bai, &QCheckBox::toggled, this, &PatternDesignerWindow::TForm14_ScurveClick);
    connect(Const, &QCheckBox::toggled, this, &PatternDesignerWindow::TForm14_ConstClick);
    connect(SelNum, &QComboBox::activated, this, &PatternDesignerWindow::TForm14_SelNumChange);
    connect(Button1, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_Button1Click);
    connect(Button2, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_Button2Click);
    connect(SelectNumber, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_SelectNumberClick);
    connect(BitBtn1, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_BitBtn1Click);
    connect(B_GO, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_B_GOClick);
    connect(F_Stop, &QPushButton::clicked, this, &PatternDesignerWindow::TForm14_F_StopClick);
    connect(B_Close, &QPushButton::clicked, this, &QWidget::close);
    Im_Direction->onClick = [this] { TForm14_Im_DirectionClick(); };
    AIm->onClick = [this] { TForm14_AImClick(); };
    Ex_state->onClick = [this] { ExcitationToggle(); };
    Cd_state->onClick = [this] { CurrentDownToggle(); };
}

void PatternDesignerWindow::buildMenus()
{
    auto *bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    auto menu = [&](const char *name, const char *caption) {
        QMenu *m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto item = [&](QMenu *m, const char *name, const char *caption) {
        QAction *a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    FILEF1 = menu("FILEF1", "File (&F)");
    NewN1 = item(FILEF1, "NewN1", "New (&N)");
    NewN1->setVisible(false);
    FILEF1->addSeparator()->setVisible(false);
    LoadEEPROMdataE1 = item(FILEF1, "LoadEEPROMdataE1", "Import EEPROM data (&E)");
    SaveEEPROMdataD1 = item(FILEF1, "SaveEEPROMdataD1", "Save EEPROM data (D)");
    SaveEEPROMdataD1->setEnabled(app_.patternsModified() != 0);
    SaveSamplesCsv = item(FILEF1, "SaveSamplesCsv", "Save measured samples (CSV)...");
    SaveSamplesCsv->setEnabled(false);
    FILEF1->addSeparator();
    // The chart for reports: here and on the chart's right-click menu.
    chartActions_ = chartexport::addChartActions(
        Chart, [this] { return chartexport::chartOf(Chart, [this](QPainter &p, const QRectF &area) {
                            paintProfileChart(p, area, Chart->plan(), Chart->samples());
                        }, windowTitle().trimmed()); },
        [this](const QString &title, const QString &filter) {
            return patternfiles::chooseSaveConfirmed(title, filter, app_.documentsFolder(), this);
        },
        FILEF1);
    FILEF1->addSeparator();
    EscapeX1 = item(FILEF1, "EscapeX1", "Escape (&X)");
    RegisterR1 = menu("RegisterR1", "Setting (&S)");
    SetRENV1A1 = item(RegisterR1, "SetRENV1A1", "Environmental setting (&S)");
    AdjustmentmodeA1 = item(RegisterR1, "AdjustmentmodeA1", "Adjustment mode (&A)");
    AdjustmentmodeA1->setCheckable(true);
    ToolT1 = menu("ToolT1", "Tool (&T)");
    ExcitationONN1 = item(ToolT1, "ExcitationONN1", "Excitation ON (&N)");
    ExcitationOFFF1 = item(ToolT1, "ExcitationOFFF1", "Excitation OFF (&F)");

    connect(LoadEEPROMdataE1, &QAction::triggered, this, &PatternDesignerWindow::TForm14_LoadEEPROMdataE1Click);
    connect(SaveEEPROMdataD1, &QAction::triggered, this, &PatternDesignerWindow::TForm14_SaveEEPROMdataD1Click);
    connect(SaveSamplesCsv, &QAction::triggered, this, [this] {
        const QString path = patternfiles::chooseSaveConfirmed(tr("Save measured samples"),
                                                               tr("CSV files (*.csv);;All files (*)"),
                                                               app_.documentsFolder(), this);
        if (path.isEmpty())
            return;
        QString error;
        if (!saveMeasuredSamples(pattern::withDefaultExtension(path, QStringLiteral("csv")), &error))
            ShowMessage(error.isEmpty() ? tr("Not open file") : error);
    });
    connect(EscapeX1, &QAction::triggered, this, &QWidget::close);
    connect(SetRENV1A1, &QAction::triggered, this, &PatternDesignerWindow::TForm14_SetRENV1A1Click);
    // The check mark follows the mode, not the click.
    connect(AdjustmentmodeA1, &QAction::triggered, this, &PatternDesignerWindow::TForm14_AdjustmentmodeA1Click);
    connect(ExcitationONN1, &QAction::triggered, this, &PatternDesignerWindow::TForm14_ExcitationONN1Click);
    connect(ExcitationOFFF1, &QAction::triggered, this, &PatternDesignerWindow::TForm14_ExcitationOFFF1Click);
}

// ---- computation ----

pattern::ProfileInputs PatternDesignerWindow::inputs() const
{
    pattern::ProfileInputs in;
    in.FHpps = FHpps->text();
    in.FLpps = FLpps->text();
    in.UpSec = UpSec->text();
    in.DwSec = DwSec->text();
    in.AllPulse = AllPulse->text();
    in.clks = clks->text();
    in.Scurve = Scurve->isChecked();
    in.Const = Const->isChecked();
    in.bai = bai->isChecked();
    return in;
}

pattern::DesignerChoices PatternDesignerWindow::choices() const
{
    pattern::DesignerChoices c;
    c.inputs = inputs();
    c.commandIndex = SelCommand->currentIndex();
    c.modeIndex = SelMode->currentIndex();
    c.minus = direction == '-';
    return c;
}

void PatternDesignerWindow::RecomputeProfile()
{
    pattern::DesignRegisters &design = app_.link().designRegisters();
    profile.registers = design;
    profile = pattern::computeSpeedProfile(inputs(), profile);
    design = profile.registers;
    showProfile();
}

void PatternDesignerWindow::showProfile()
{
    const pattern::ProfileDisplay &d = profile.display;
    const std::pair<QLabel *, const pattern::ProfileText *> outputs[] = {
        {SetRMG, &d.SetRMG},       {bairitu, &d.bairitu},     {SetRFH1, &d.SetRFH1},
        {SetRFL, &d.SetRFL},       {RealFHpps, &d.RealFHpps}, {RealFLpps, &d.RealFLpps},
        {SetRUR, &d.SetRUR},       {SetRDR, &d.SetRDR},       {RealUpSec, &d.RealUpSec},
        {RealDwSec, &d.RealDwSec}, {SetRDP, &d.SetRDP},       {SetRMV, &d.SetRMV},
        {RealRMV, &d.RealRMV},     {RealUpCnt, &d.RealUpCnt}, {RealDwCnt, &d.RealDwCnt},
        {RealTopCnt, &d.RealTopCnt}, {RealTopSec, &d.RealTopSec}};
    for (const auto &[label, text] : outputs)
        showText(label, *text);
    setRampColours();
    Chart->setPlan(pattern::planProfileChart(inputs(), profile));
}

void PatternDesignerWindow::setRampColours()
{
    const bool constant = Const->isChecked();
    const QColor ramps = Scurve->isChecked() ? kSCurveBack : kTrapezoidBack;
    for (QLabel *l : {RealUpCnt, RealDwCnt})
        setBackground(l, ramps);
    for (QLabel *l : {RealTopCnt, RealTopSec})
        setBackground(l, constant ? kConstantBack : ramps);
}

void PatternDesignerWindow::TForm14_ScurveClick() { RecomputeProfile(); }

void PatternDesignerWindow::TForm14_ConstClick()
{
    const bool constant = Const->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(Scurve), static_cast<QWidget *>(UpSec),
                       static_cast<QWidget *>(DwSec), static_cast<QWidget *>(FHpps)})
        w->setEnabled(!constant);
    for (QWidget *w : {RealFHpps, RealUpSec, RealDwSec, RealUpCnt, RealDwCnt, SetRFH1})
        w->setVisible(!constant);
    if (auto *caption = findChild<QLabel *>(QStringLiteral("LabelFH")))
        caption->setVisible(!constant);
    SelCommand->setCurrentIndex(constant ? pattern::CommandSTAFL : pattern::CommandSTAUD1);
    RecomputeProfile();
}

// ---- patterns ----

void PatternDesignerWindow::selectNumberSilently(int n)
{
    const QSignalBlocker block(SelNum);
    SelNum->setCurrentIndex(std::clamp(n, 0, pattern::kPatternCount - 1));
}

void PatternDesignerWindow::LoadPattern(int n)
{
    if (n < 0 || n >= pattern::kPatternCount)
        return;
    clearMeasuredRecord();
    const pattern::PatternRecord &rec = app_.PatternTable[n];
    if (!rec.comment.isEmpty())
        E_com->setText(rec.comment);
    if (!pattern::PatternIsDefined(rec)) {
        SelNum->setStyleSheet(QStringLiteral("QComboBox { background: #C0C0C0; }"));
        return;
    }
    SelNum->setStyleSheet(QStringLiteral("QComboBox { background: #FFD2FF; }"));
    pattern::loadRegisters(rec, app_.link().designRegisters());

    // Fields that change recompute the profile, as a user's edit would; the
    // computation then replaces the registers copied above. One run after
    // all fields are set gives what the last of the edits would.
    const pattern::DesignerChoices c = pattern::loadedChoices(rec);
    bool changed = false;
    const std::pair<QLineEdit *, QString> fields[] = {
        {FHpps, c.inputs.FHpps}, {AllPulse, c.inputs.AllPulse}, {clks, c.inputs.clks},
        {FLpps, c.inputs.FLpps}, {UpSec, c.inputs.UpSec},       {DwSec, c.inputs.DwSec}};
    for (const auto &[edit, text] : fields) {
        if (edit->text() == text)
            continue;
        const QSignalBlocker block(edit);
        edit->setText(text);
        changed = true;
    }
    const bool constantChanged = Const->isChecked() != c.inputs.Const;
    const std::pair<QCheckBox *, bool> boxes[] = {
        {Const, c.inputs.Const}, {Scurve, c.inputs.Scurve}, {bai, c.inputs.bai}};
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
    SelCommand->setCurrentIndex(c.commandIndex);
    SelMode->setCurrentIndex(c.modeIndex);
    direction = c.minus ? '-' : '+';
    showDirection();
}

void PatternDesignerWindow::SavePattern(int n)
{
    if (n < 0 || n >= pattern::kPatternCount)
        return;
    SelNum->setStyleSheet(QStringLiteral("QComboBox { background: #FFD2FF; }"));
    pattern::PatternRecord &rec = app_.PatternTable[n];
    const pattern::DesignerChoices c = choices();
    rec = pattern::savedRecord(rec, app_.link().designRegisters(), c);
    app_.link().designRegisters().RCOM = pattern::savedRcom(c);
    if (rec.comment.isEmpty()) {
        QString text;
        if (commentBox_.editComment(&text)) {
            rec.comment = text;
            E_com->setText(text);
        }
    }
}

void PatternDesignerWindow::TForm14_BitBtn1Click()
{
    saveMode = true;
    RecomputeProfile();
    grid_.setWindowTitle(tr(" Select the save number of EEPROM  ( %1 )").arg(app_.CurrentFileName));
    const int n = grid_.ChoosePatternNumber(true, {SelNum->currentIndex(), SelMode->currentIndex(),
                                                   direction == '-', E_com->text()});
    grid_.setWindowTitle(tr(" Save data to file  ( %1 )").arg(app_.CurrentFileName));
    if (n < 0)
        return;
    selectNumberSilently(n);
    E_com->setText(app_.PatternTable[n].comment);
    SavePattern(n);
    app_.setPatternsModified(1);
}

void PatternDesignerWindow::TForm14_SelectNumberClick()
{
    saveMode = false;
    const int n = grid_.ChoosePatternNumber(false, {SelNum->currentIndex(), SelMode->currentIndex(),
                                                    direction == '-', E_com->text()});
    // A cancelled grid loads nothing, so the fields keep what was typed.
    if (n < 0)
        return;
    selectNumberSilently(n);
    LoadPattern(SelNum->currentIndex());
}

void PatternDesignerWindow::TForm14_Button1Click()
{
    selectNumberSilently(SelNum->currentIndex() + 1);
    LoadPattern(SelNum->currentIndex());
}

void PatternDesignerWindow::TForm14_Button2Click()
{
    selectNumberSilently(SelNum->currentIndex() - 1);
    LoadPattern(SelNum->currentIndex());
}

void PatternDesignerWindow::TForm14_SelNumChange() { LoadPattern(SelNum->currentIndex()); }

void PatternDesignerWindow::showDirection()
{
    const bool plus = direction == '+';
    Im_Direction->setText(plus ? QStringLiteral("+  \u2192") : QStringLiteral("\u2190  \u2212"));
    setBackground(Im_Direction, plus ? QColor(0x80, 0xFF, 0xFF) : QColor(0xFF, 0x80, 0xFF));
    Im_Direction->setObjectName(QStringLiteral("Im_Direction"));
    Im_Direction->setProperty("picture", plus ? QStringLiteral("Im_Pl") : QStringLiteral("Im_Ms"));
}

void PatternDesignerWindow::TForm14_Im_DirectionClick()
{
    direction = direction == '+' ? '-' : '+';
    showDirection();
    clearMeasuredRecord();
}

// ---- execute and service requests ----

bool PatternDesignerWindow::PostRequestAndWait(ServiceRequest request, int timeoutText)
{
    return app_.postAndWait(request, timeoutText);
}

void PatternDesignerWindow::updateGoButton()
{
    B_GO->setEnabled(app_.chipReady() && app_.designerGoAllowed());
}

void PatternDesignerWindow::ExecutePattern()
{
    LinkService &link = app_.link();
    pattern::DesignRegisters &d = link.designRegisters();
    d.RCOM = pattern::commandCode(SelCommand->currentIndex());
    d.RMD = pattern::composeRmd(d.RMD, SelMode->currentIndex(), direction == '-', Scurve->isChecked());
    for (const pattern::ExecuteFinding &f : pattern::executeFindings(profile.display, d, clks->text())) {
        if (!f.question) {
            ShowMessage(app_.languageText(f.text));
            return;
        }
        if (AskExecuteCancel(app_.languageText(f.text)) != 1)
            return;
    }
    if (!CurrentDownOn) {
        if (!PostRequestAndWait(ServiceRequest::SetErcl, langtext::ChipDidNotTakeRequest))
            return;
        CurrentDownOn = true;
    }
    link.runDesignedOperation();
    StatusTicks = pattern::kStatusTicksAfterExecute;
    Timer1.start(100);
    MessSts->setText(QString());
    MessSts->show();

    // Sample the run from the poll that sees the chip move.
    clearMeasuredRecord();
    recording_ = true;
    waitingForStart_ = true;
    stillPolled_ = false;
    positionAtExecute_ = link.registerValue(regmap::RCUN);
    runRmg_ = int64_t(regmap::registerFromDouble(d.RMG));
    runClock_ = pattern::parseDecimalText(clks->text());
}

void PatternDesignerWindow::onRegistersRefreshed()
{
    if (!recording_)
        return;
    const LinkService &link = app_.link();
    const int64_t position = link.registerValue(regmap::RCUN); // signed counter
    const int64_t rsdp = uint32_t(link.registerValue(regmap::RSDP)) & 0xFFFF;
    if (waitingForStart_) {
        if (link.isPending(ServiceRequest::DesignOperation))
            return;
        // A chip that waits (for STA, or for its start) has nothing to record yet.
        const uint32_t code = regmap::scmCode(uint32_t(link.registerValue(regmap::RSTS)));
        if (!pattern::motionBegun(code, position, positionAtExecute_, rsdp)) {
            // The motion begins after this poll: its time is the start.
            startMs_ = msClock();
            stillPolled_ = true;
            return;
        }
        waitingForStart_ = false;
        if (!stillPolled_)
            startMs_ = msClock();
    }
    if (samples_.size() >= kMaxSamples)
        return;
    samples_.push_back({double(msClock() - startMs_), position,
                        pattern::measuredSpeedPps(rsdp, runRmg_, runClock_)});
    Chart->setSamples(samples_);
    SaveSamplesCsv->setEnabled(true);
    // The first stopped sample after the start ends the run's record.
    const uint32_t scm = regmap::scmCode(uint32_t(link.registerValue(regmap::RSTS)));
    if (samples_.size() > 1 && scm == 0 && rsdp == 0)
        recording_ = false;
}

void PatternDesignerWindow::clearMeasuredRecord()
{
    recording_ = false;
    waitingForStart_ = false;
    if (samples_.empty())
        return;
    samples_.clear();
    Chart->setSamples(samples_);
    SaveSamplesCsv->setEnabled(false);
}

bool PatternDesignerWindow::saveMeasuredSamples(const QString &path, QString *error) const
{
    return textfile::writeAtomically(path, pattern::formatSamplesCsv(samples_), error);
}

QWidget *PatternDesignerWindow::inchingAdjLabel() const
{
    return inching_ ? inching_->findChild<QWidget *>(QStringLiteral("Adj_mode")) : nullptr;
}

void PatternDesignerWindow::TForm14_Timer1Timer()
{
    if (app_.adjustmentMode()) {
        QWidget *other = inchingAdjLabel();
        if (Adj_mode->palette().color(QPalette::WindowText) == Qt::black) {
            setTextColour(Adj_mode, kYellow);
            if (other)
                setTextColour(other, Qt::black);
        } else {
            setTextColour(Adj_mode, Qt::black);
            if (other)
                setTextColour(other, Qt::red);
        }
    }
    if (StatusTicks == 0) {
        Timer1.stop();
        MessSts->hide();
        recording_ = false;
        return;
    }
    Timer1.setInterval(500);
    const uint32_t rsts = uint32_t(app_.link().registerValue(regmap::RSTS));
    const uint32_t code = regmap::scmCode(rsts);
    const pattern::StatusLine line = pattern::statusLine(code, StatusTicks);
    StatusTicks = line.ticksLeft;
    // Waiting for STA names the way out: the AI switch starts without it.
    MessSts->setText(code == pattern::kScmWaitingForSta
                         ? tr("%1 - to start without STA: STOP, switch AI on, execute again")
                               .arg(app_.languageText(line.text))
                         : app_.languageText(line.text));
    setTextColour(MessSts, MessSts->palette().color(QPalette::WindowText) == Qt::black ? Qt::gray : Qt::black);
}

void PatternDesignerWindow::TForm14_F_StopClick() { app_.link().requestStop(); }

void PatternDesignerWindow::TForm14_AImClick()
{
    app_.setAiFlag(!app_.aiFlag());
}

void PatternDesignerWindow::retranslate()
{
    setWindowTitle(tr("  Design the data of pattern"));
    findChild<QLabel *>(QStringLiteral("Label1"))->setText(tr("Pattern Number"));
    findChild<QLabel *>(QStringLiteral("Label2"))->setText(tr("MODE"));
    findChild<QLabel *>(QStringLiteral("Label3"))->setText(tr("Direction"));
    findChild<QLabel *>(QStringLiteral("Label4"))->setText(tr("COMMAND"));
    findChild<QLabel *>(QStringLiteral("Label5"))->setText(tr("Comment"));
    findChild<QLabel *>(QStringLiteral("Label7"))->setText(tr("x 0.5: FH 4095 pps"));
    totalCaption_->setText(tr("Total"));
    Button1->setText(tr("up"));
    Button2->setText(tr("down"));
    SelectNumber->setText(tr("select"));
    B_GO->setText(tr("execute"));
    BitBtn1->setText(tr("save"));
    F_Stop->setText(tr("STOP"));
    F_Stop->setToolTip(tr("Stops the motion at once (STOP command)"));
    B_Close->setText(tr("Close"));
    Bdemo->setText(tr("demo"));
    SaveSamplesCsv->setText(tr("Save measured samples (CSV)..."));
    setSwitch(Ex_state, Ex_state->property("on").toBool(), tr("Excitation\nON"), tr("Excitation\nOFF"),
              QColor(0x80, 0xFF, 0x80));
    setSwitch(Cd_state, Cd_state->property("on").toBool(), tr("Current\ndown ON"), tr("Current\ndown OFF"),
              QColor(0xFF, 0xC0, 0x80));

    FHpps->setToolTip(tr("FH: the top speed in pps (pulses per second).\n"
                         "The chip runs it in steps of the magnification (1 to 8191 steps, RFH1)."));
    FLpps->setToolTip(tr("FL: the start and stop speed in pps (pulses per second), below FH.\n"
                         "The chip runs it in steps of the magnification (1 to 8191 steps, RFL)."));
    UpSec->setToolTip(tr("Acceleration time from FL to FH in ms (RUR, up to 65535)."));
    DwSec->setToolTip(tr("Deceleration time from FH to FL in ms (RDR, up to 65535)."));
    AllPulse->setToolTip(tr("Number of pulses to output (RMV, 1 to 268435455)."));
    clks->setToolTip(tr("Clock of the HXM5847 in MHz (above 0, at most 20; the KVR48 runs at 9.8304)."));
    Scurve->setToolTip(tr("Accelerate and decelerate along an S-curve instead of a straight ramp."));
    bai->setToolTip(tr("Allow the half magnification (x 0.5) for top speeds of 4095 pps or less."));
    Const->setToolTip(tr("Run at the start speed FL only, without acceleration or deceleration."));
    SelNum->setToolTip(tr("Pattern number 0 to 31 in the pattern table."));
    SelMode->setToolTip(tr("Operation the pattern runs (RMD operation mode)."));
    Im_Direction->setToolTip(tr("Direction of motion: click to change between + and \u2212."));
    SelCommand->setToolTip(tr("Start command the pattern uses."));
    E_com->setToolTip(tr("Comment stored with the pattern."));
    AIm->setToolTip(tr("AI: clears MSY in RMD when a pattern starts, so the pattern starts at once "
                       "without waiting for the STA input (the synchronous start signal)"));
}

void PatternDesignerWindow::showAiFlag()
{
    setSwitch(AIm, app_.aiFlag(), QStringLiteral("AI"), QStringLiteral("AI"), QColor(QLatin1String(AppState::kAiOnColourName)));
}

namespace {

double withExcitation(double riop, int mode) // 1 on, 0 off, -1 toggle
{
    int64_t v = int64_t(riop);
    if (mode == 1 || (mode == -1 && !(v & 1)))
        v |= 1;
    else
        v &= ~int64_t(1);
    return double(v);
}

} // namespace

// The menu items keep the new port value when the service does not take
// it; the picture switches give the old one back.
void PatternDesignerWindow::postExcitation(int mode, bool restoreOnTimeout)
{
    LinkService &link = app_.link();
    const double previous = link.riopValue();
    link.setRiopValue(withExcitation(previous, mode));
    if (!PostRequestAndWait(ServiceRequest::RiopWrite, langtext::RequestNotAccepted) && restoreOnTimeout)
        link.setRiopValue(previous);
}

void PatternDesignerWindow::TForm14_ExcitationONN1Click() { postExcitation(1, false); }

void PatternDesignerWindow::TForm14_ExcitationOFFF1Click() { postExcitation(0, false); }

void PatternDesignerWindow::ExcitationToggle() { postExcitation(-1, true); }

void PatternDesignerWindow::CurrentDownToggle()
{
    if (PostRequestAndWait(CurrentDownOn ? ServiceRequest::ClearErcl : ServiceRequest::SetErcl, langtext::ChipDidNotTakeRequest))
        CurrentDownOn = !CurrentDownOn;
}

// ---- adjustment mode and environment ----

void PatternDesignerWindow::TForm14_AdjustmentmodeA1Click() { app_.setAdjustmentMode(!app_.adjustmentMode()); }

void PatternDesignerWindow::setAdjustment(bool on)
{
    if (on == adjustmentShown_) {
        AdjustmentmodeA1->setChecked(on);
        return;
    }
    adjustmentShown_ = on;
    app_.setAdjustmentMode(on);
    QWidget *inching = inching_;
    QWidget *inchingCd = inching ? inching->findChild<QWidget *>(QStringLiteral("Cd_state")) : nullptr;
    QWidget *inchingAdj = inchingAdjLabel();
    if (on) {
        AdjustmentmodeA1->setChecked(true);
        Cd_state->show();
        BitBtn1->setEnabled(false);
        SetRENV1A1->setEnabled(false);
        inchingWasVisible_ = inching && inching->isVisible();
        if (inching) {
            inching->show();
            inching->raise();
        }
        if (inchingCd)
            inchingCd->show();
        Adj_mode->show();
        if (inchingAdj)
            inchingAdj->show();
        setBackground(Panel1, Qt::red);
        Timer1.start(500);
        return;
    }
    AdjustmentmodeA1->setChecked(false);
    BitBtn1->setEnabled(true);
    SetRENV1A1->setEnabled(true);
    if (!CurrentDownOn && PostRequestAndWait(ServiceRequest::SetErcl, langtext::ChipDidNotTakeRequest))
        CurrentDownOn = true;
    Adj_mode->hide();
    Cd_state->hide();
    if (inchingAdj)
        inchingAdj->hide();
    if (inchingCd)
        inchingCd->hide();
    setBackground(Panel1, QGuiApplication::palette().color(QPalette::Button));
    Timer1.stop();
    if (inching && !inchingWasVisible_)
        inching->hide();
}

// The environment dialog edits RENV1, RENV2 and RMD of the design
// registers and merges them back itself when confirmed.
void PatternDesignerWindow::TForm14_SetRENV1A1Click() { environment_.Launch(); }

// ---- data file ----

void PatternDesignerWindow::TForm14_LoadEEPROMdataE1Click()
{
    if (app_.programRunning()) {
        ShowMessage(app_.languageText(10));
        return;
    }
    if (ReadDataFile(app_) == 0)
        app_.setPatternsModified(1);
}

void PatternDesignerWindow::TForm14_SaveEEPROMdataD1Click()
{
    const QString path = app_.projectDataFilePath();
    // Before a project exists there is no data file of its own: ask for one.
    const bool written = path.isEmpty() ? SaveDataFileAs(app_) : WriteProjectDataFile(app_, path);
    if (written)
        app_.setPatternsModified(0);
}

// ---- activation ----

void PatternDesignerWindow::FormActivate()
{
    if (!firstActivationDone) {
        firstActivationDone = true;
        LoadPattern(0);
        RecomputeProfile();
    }
    if (ReloadOnActivate) {
        ReloadOnActivate = false;
        LoadPattern(SelNum->currentIndex());
    }
}

void PatternDesignerWindow::noteChipStillRunning()
{
    const uint32_t scm = regmap::scmCode(uint32_t(app_.link().registerValue(regmap::RSTS)));
    if (!app_.chipReady() || scm == 0)
        return;
    emit statusNotice(tr("The pattern designer was closed while the chip is still running the pattern; "
                         "open it again to follow the run or to stop it."));
}

// Every way of closing comes here: the close box, "Close", "Escape (&X)"
// (QDialog's close event rejects) and the Esc key.
void PatternDesignerWindow::reject()
{
    QDialog::reject();
    noteChipStillRunning();
}

void PatternDesignerWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormActivate();
    showAiFlag();
}

void PatternDesignerWindow::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}
