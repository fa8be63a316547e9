/*
 * Jogs the motor from a small dialog. Start checks the speed and, in step mode, the count. It
 * writes them with the direction into the design registers, makes sure the excitation bit of RIOP
 * is set, and then runs the designed operation. A 200 ms timer polls RCUN for the position and
 * RSTS for the STA wait. AppState signals drive the excitation and current-down indicators. Clicks
 * on the direction and base switches flip their text, and other code reads that text back.
 */
#include "pattern_windows/inching_window.h"
#include "shared_windows/retranslate_ui.h"

#include "common/bit_fields.h"
#include "core/app_state.h"
#include "i18n/language_texts.h"
#include "i18n/message_service.h"
#include "pattern_windows/pattern_controls_widget.h"
#include "pattern/designer_rules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The step count goes into RMV, a 28-bit register.
constexpr int64_t kMaxStepCount = 0x0FFFFFFF;

} // namespace

InchingWindow::InchingWindow(AppState &app, QWidget *parent)
    : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("TForm20"));

    // Shows "0" until the first timer tick.
    l_RCUN1 = new QLabel(QStringLiteral("0"), this);
    l_RCUN1->setObjectName(QStringLiteral("l_RCUN1"));
    QFont big = l_RCUN1->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    l_RCUN1->setFont(big);
    l_RCUN1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l_RCUN1->setMinimumWidth(200);
    l_RCUN1->setFrameShape(QFrame::Panel);
    l_RCUN1->setFrameShadow(QFrame::Sunken);
    setBackground(l_RCUN1, QColor(0xFF, 0xFF, 0x80));
    l_base = makeSwitch(this, "l_base", QStringLiteral("dec"));
    l_base->setMinimumWidth(40);
    e_FL = new QLineEdit(QStringLiteral("10"), this);
    e_FL->setObjectName(QStringLiteral("e_FL"));
    l_dir = makeSwitch(this, "l_dir", QStringLiteral("+"));
    l_dir->setMinimumWidth(40);
    QFont dirFont = l_dir->font();
    dirFont.setBold(true);
    dirFont.setPointSizeF(dirFont.pointSizeF() * 1.5);
    l_dir->setFont(dirFont);
    SelMode = new QComboBox(this);
    SelMode->setObjectName(QStringLiteral("SelMode"));
    SelMode->addItems({QStringLiteral("Continuous run"), QStringLiteral("Step run")});
    e_step = new QLineEdit(QStringLiteral("1"), this);
    e_step->setObjectName(QStringLiteral("e_step"));
    pulseLabel = new QLabel(this);
    pulseLabel->setObjectName(QStringLiteral("Label5"));
    for (QLineEdit *e : {e_FL, e_step}) {
        e->installEventFilter(new NumberKeyFilter(e, false));
        e->setMaximumWidth(100);
    }
    b_start = new QPushButton(this);
    b_start->setObjectName(QStringLiteral("b_start"));
    b_stop = new QPushButton(this);
    b_stop->setObjectName(QStringLiteral("b_stop"));
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    b_exit = new QPushButton(this);
    b_exit->setObjectName(QStringLiteral("b_exit"));
    // No auto-default buttons, so Enter in a field does not press one of them.
    for (QPushButton *b : {b_start, b_stop, Button1, b_exit})
        b->setAutoDefault(false);
    Ex_state = makeSwitch(this, "Ex_state", QString());
    Cd_state = makeSwitch(this, "Cd_state", QString());
    // The "on" property holds each indicator's state, so retranslation can pick the matching text.
    Ex_state->setProperty("on", false);
    Cd_state->setProperty("on", true);
    Cd_state->hide();
    Adj_mode = new QLabel(QStringLiteral("Adjustment mode"), this);
    Adj_mode->setObjectName(QStringLiteral("Adj_mode"));
    Adj_mode->hide();
    staNote = new QLabel(this);
    staNote->setObjectName(QStringLiteral("StaNote"));
    staNote->setWordWrap(true);
    // Shown by the timer only while the chip waits for STA.
    staNote->hide();

    auto *grid = new QGridLayout;
    auto *positionCaption = new QLabel(this);
    grid->addWidget(positionCaption, 0, 0);
    grid->addWidget(l_RCUN1, 0, 1, 1, 2);
    grid->addWidget(l_base, 0, 3);
    auto *speedCaption = new QLabel(this);
    grid->addWidget(speedCaption, 1, 0);
    grid->addWidget(e_FL, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("pps"), this), 1, 2);
    grid->addWidget(l_dir, 1, 3);
    grid->addWidget(SelMode, 2, 0);
    grid->addWidget(e_step, 2, 1);
    grid->addWidget(pulseLabel, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(b_start);
    buttons->addWidget(b_stop);
    buttons->addWidget(Button1);
    auto *switches = new QHBoxLayout;
    switches->addWidget(Ex_state);
    switches->addWidget(Cd_state);
    switches->addWidget(Adj_mode);
    switches->addStretch();
    switches->addWidget(b_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addLayout(switches);
    layout->addWidget(staNote);
    // A fixed-size layout makes the window resize to fit when staNote appears or hides.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Retranslated(this, [this, positionCaption, speedCaption] {
        setWindowTitle(QStringLiteral(" Inching operation"));
        positionCaption->setText(QStringLiteral("Position"));
        speedCaption->setText(QStringLiteral("Passing speed"));
        b_start->setText(QStringLiteral("start"));
        b_stop->setText(QStringLiteral("stop"));
        Button1->setText(QStringLiteral("Position clear"));
        b_exit->setText(QStringLiteral("exit"));
        pulseLabel->setText(QStringLiteral("pulse"));
        staNote->setText(tr("The chip waits for the STA input. To start without STA: stop, switch AI on "
                            "in the pattern designer or the program window, and start again."));
        // The text is chosen from the stored state, so a language change keeps the current
        // indicator reading.
        Ex_state->setText(Ex_state->property("on").toBool() ? tr("Excitation\nON") : tr("Excitation\nOFF"));
        Cd_state->setText(Cd_state->property("on").toBool() ? tr("Current\ndown ON") : tr("Current\ndown OFF"));
        e_FL->setToolTip(tr("Passing speed in pps, 1 to 8191"));
        l_dir->setToolTip(tr("Direction of motion: click to change"));
        l_base->setToolTip(tr("Position shown in decimal (dec) or hexadecimal (hex): click to change"));
    });

    connect(b_start, &QPushButton::clicked, this, &InchingWindow::TForm20_b_startClick);
    connect(b_stop, &QPushButton::clicked, this, &InchingWindow::TForm20_b_stopClick);
    connect(Button1, &QPushButton::clicked, this, &InchingWindow::TForm20_Button1Click);
    connect(b_exit, &QPushButton::clicked, this, &QWidget::close);
    connect(SelMode, &QComboBox::currentIndexChanged, this, &InchingWindow::TForm20_SelModeChange);
    l_dir->onClick = [this] { TForm20_l_dirClick(); };
    l_base->onClick = [this] { TForm20_l_baseClick(); };
    // These clicks only emit signals; the indicators change when AppState reports back through the
    // connections below.
    Ex_state->onClick = [this] { emit excitationToggleClicked(); };
    Cd_state->onClick = [this] { emit currentDownToggleClicked(); };
    connect(&app_, &AppState::excitationIndicatorsChanged, this, [this](bool on) {
        Ex_state->setProperty("on", on);
        Ex_state->setText(on ? tr("Excitation\nON") : tr("Excitation\nOFF"));
        setBackground(Ex_state, on ? QColor(0x80, 0xFF, 0x80) : QColor(0xE0, 0xE0, 0xE0));
    });
    connect(&app_, &AppState::cdIndicatorsChanged, this, [this](bool on) {
        Cd_state->setProperty("on", on);
        Cd_state->setText(on ? tr("Current\ndown ON") : tr("Current\ndown OFF"));
        setBackground(Cd_state, on ? QColor(0xFF, 0xC0, 0x80) : QColor(0xE0, 0xE0, 0xE0));
    });
    // Sets the first direction colour and disables the step field for the default continuous mode.
    showDirection();
    TForm20_SelModeChange();

    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, &InchingWindow::TForm20_Timer1Timer);
    // Polls every 200 ms.
    Timer1.start(200);

    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void InchingWindow::TForm20_b_startClick()
{
    // Only the leading digits count: "12abc" reads as 12, and blank text reads as 0.
    const int64_t speed = pattern::parseIntegerText(e_FL->text());
    if (!pattern::passingSpeedValid(speed)) {
        ShowMessage(QStringLiteral("Please set the value from 1 to 8191."));
        return;
    }
    // Index 0 is continuous run.
    const bool stepRun = SelMode->currentIndex() != 0;
    // The count is read in both modes but checked only in step mode.
    const int64_t count = pattern::parseIntegerText(e_step->text());
    // A count beyond the 28-bit RMV would run a different number of pulses,
    // and 0 pulses is no step.
    if (stepRun && (count < 1 || count > kMaxStepCount)) {
        ShowMessage(tr("Please set the value from 1 to %1.").arg(kMaxStepCount));
        return;
    }
    LinkService &link = app_.link();
    // The direction comes from the switch's text.
    pattern::applyInchingStart(link.designRegisters(), l_dir->text() == QLatin1String("-"), stepRun, speed, count);
    // The motor is excited first.
    const int64_t riop = int64_t(link.riopValue());
    // Bit 0 of RIOP is set only when clear. If that write fails, nothing starts.
    if ((riop & 1) == 0 && !app_.writeRiopAndWait(double(riop | 1), langtext::RequestNotAccepted))
        return;
    link.runDesignedOperation();
}

void InchingWindow::TForm20_b_stopClick() { app_.link().requestStop(); }

void InchingWindow::TForm20_Button1Click() { app_.link().clearPosition(); }

void InchingWindow::showDirection()
{
    setBackground(l_dir, l_dir->text() == QLatin1String("+") ? QColor(0x80, 0xFF, 0xFF) : QColor(0xFF, 0x80, 0xFF));
}

void InchingWindow::TForm20_l_dirClick()
{
    l_dir->setText(l_dir->text() == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+"));
    showDirection();
}

void InchingWindow::TForm20_l_baseClick()
{
    l_base->setText(l_base->text() == QLatin1String("dec") ? QStringLiteral("hex") : QStringLiteral("dec"));
    // Refreshes the position at once instead of waiting for the next tick.
    TForm20_Timer1Timer();
}

void InchingWindow::TForm20_SelModeChange()
{
    const bool step = SelMode->currentIndex() != 0;
    e_step->setEnabled(step);
    pulseLabel->setEnabled(step);
}

void InchingWindow::TForm20_Timer1Timer()
{
    // Read as signed 32-bit. Decimal shows the sign, and hex shows the two's complement bits, e.g.
    // -1 as FFFFFFFF.
    const int32_t rcun = app_.link().registerValue(regmap::RCUN);
    l_RCUN1->setText(l_base->text() == QLatin1String("dec") ? QString::number(rcun)
                                                            : QString::asprintf("%08X", uint32_t(rcun)));
    // The start sets MSY (RMD 1080h..1095h): without the AI switch the chip
    // waits for STA, and this note gives the way on.
    const uint32_t scm = regmap::scmCode(uint32_t(app_.link().registerValue(regmap::RSTS)));
    const bool waiting = scm == pattern::kScmWaitingForSta;
    // Visibility changes only when the state differs, so the fixed-size window is not re-laid out
    // on every tick.
    if (staNote->isVisibleTo(this) != waiting)
        staNote->setVisible(waiting);
}
