/*
 * Builds the three status monitor tool windows from the register field tables and redraws their
 * lamps from the link service's register image. Each constructor lays out a lamp and caption per
 * bit field and collects Lamp entries (label plus bit mask) in refresh order. Each Refresh method
 * reads its register once, passes every lamp to the register panel's DrawIndicator together with
 * the previous snapshot, and only then stores the new value as the snapshot. Lamp pictures are
 * copied from the panel's LED_R0, so the panel must exist first. Tooltips and captions are rebuilt
 * through Retranslated, and field lamps are also rebuilt on the language change signal.
 */
#include "register_windows/status_monitor_window.h"
#include "shared_windows/retranslate_ui.h"
#include <QCoreApplication>

#include "core/app_state.h"
#include "register_windows/register_panel.h"
#include "common/bit_fields.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Converts the caption as UTF-8 using its explicit length rather than relying on a terminator.
QString fieldCaption(const regmap::BitField &f)
{
    return QString::fromUtf8(f.caption.data(), qsizetype(f.caption.size()));
}

// A caption styled as a sunken white box with black text, used for the SZC number, the SCM status
// text and the PORT IN/OUT boxes. The palette is set on the label itself, so it overrides the grey
// of the panel around it.
QLabel *sunkenText(QWidget *parent, const char *name, const QString &text)
{
    QLabel *l = regui::caption(parent, name, text);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    return l;
}

// autoFillBackground is needed; without it a plain QFrame or QLabel does not paint the palette's
// Window colour.
void paint(QWidget *w, QColor colour)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

} // namespace

// Qt::Tool makes each monitor a tool window belonging to its parent. The class name passed in
// becomes the object name.
MonitorWindow::MonitorWindow(AppState &state, RegisterPanel &panel, QWidget *parent, const char *className, const char *caption)
    : QWidget(parent, Qt::Tool), state_(state), panel_(panel)
{
    setObjectName(QString::fromLatin1(className));
    setWindowTitle(QString::fromLatin1(caption));
}

// On each activation every PictureButton child goes back to its normal face, and each show pulls
// the window back onto the screen. The event still goes on to QWidget::event, so the normal
// handling is kept.
bool MonitorWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        for (regui::PictureButton *b : findChildren<regui::PictureButton *>())
            b->showNormal();
    }
    if (e->type() == QEvent::Show)
        regui::keepOnScreen(this);
    return QWidget::event(e);
}

// Every lamp starts as a copy of the panel's LED_R0 picture and is fixed to its size, so all lamps
// match the panel's indicators until DrawIndicator redraws them.
QLabel *MonitorWindow::makeLamp(QWidget *parent, const QString &name)
{
    auto *led = new QLabel(parent);
    led->setObjectName(name);
    led->setFixedSize(panel_.LED_R0->pixmap().size());
    led->setPixmap(panel_.LED_R0->pixmap());
    return led;
}

// Clicking the button hides the window instead of closing it. The caption is translated in the
// MonitorWindow context, so callers mark `text` with QT_TRANSLATE_NOOP in that same context.
regui::PictureButton *MonitorWindow::closeButton(const char *name, const char *text)
{
    auto *b = new regui::PictureButton(this, name, QString(), 80);
    Retranslated(b, [b, text] { b->setCaption(QCoreApplication::translate("MonitorWindow", text)); });
    connect(b, &regui::PictureButton::clicked, this, &QWidget::hide);
    return b;
}

// The meaning comes from language text number labelText when it is positive, and otherwise from
// the field's built-in caption. The lambda captures everything by value, so it can run again on
// every Retranslated pass and on every languageChanged signal. Example: RSTS bit 5 with labelText
// 0 gives a tip that names RSTS bit 5 and then shows the caption.
void MonitorWindow::explainLamp(QLabel *led, QLabel *text, const regmap::BitField &f, const char *registerName)
{
    const QString name = QString::fromLatin1(f.name.data(), qsizetype(f.name.size()));
    auto explain = [this, led, text, name, registerName, bit = f.firstBit, line = f.labelText,
                    fallback = fieldCaption(f)] {
        const QString meaning = line > 0 ? state_.languageText(line) : fallback;
        const QString tip = tr("%1 (%2 bit %3): %4\nLit while the bit is 1.")
                                .arg(name, QString::fromLatin1(registerName))
                                .arg(bit)
                                .arg(meaning.trimmed());
        led->setToolTip(tip);
        text->setToolTip(tip);
    };
    Retranslated(led, explain);
    connect(&state_, &AppState::languageChanged, led, explain);
}

// Only forwards to the panel, so all monitors share its drawing and its change detection against
// `previous`.
void MonitorWindow::drawLamp(const Lamp &lamp, int index, int32_t previous, QChar colour)
{
    panel_.DrawIndicator(lamp.led, index, previous, lamp.mask, colour);
}

// ---------------------------------------------------------------- RstsMonitorWindow RSTS

RstsMonitorWindow::RstsMonitorWindow(AppState &state, RegisterPanel &registerPanel, QWidget *parent)
    : MonitorWindow(state, registerPanel, parent, "TForm9", "  RSTS")
{
    // Two grey panels side by side, with the right one taking the extra width. The minimum-size
    // constraint keeps the window at least as large as its contents.
    auto *halves = new QHBoxLayout(this);
    halves->setSizeConstraint(QLayout::SetMinimumSize);
    halves->setContentsMargins(4, 4, 4, 4);
    auto *leftPanel = new QFrame(this);
    leftPanel->setObjectName(QStringLiteral("Panel1"));
    paint(leftPanel, QColor(0x8C, 0x8C, 0x8C));
    auto *rightPanel = new QFrame(this);
    rightPanel->setObjectName(QStringLiteral("Panel2"));
    paint(rightPanel, QColor(0x8C, 0x8C, 0x8C));
    auto *left = new QGridLayout(leftPanel);
    auto *right = new QGridLayout(rightPanel);
    for (QGridLayout *g : {left, right}) {
        g->setVerticalSpacing(3);
        g->setColumnStretch(1, 1);
    }
    halves->addWidget(leftPanel);
    halves->addWidget(rightPanel, 1);

    // Field captions get a lighter grey background and a one-pixel margin, so they stand out from
    // the panel behind them.
    auto label = [&](QWidget *parent, const QString &name, const QString &text) {
        QLabel *l = regui::caption(parent, name.toLatin1().constData(), text);
        paint(l, QColor(0x96, 0x96, 0x96));
        l->setMargin(1);
        return l;
    };
    const auto fields = regmap::fieldsOf(regmap::RSTS);

    // The phase excitation row: PH4 .. PH1, left to right.
    QLabel *phaseCaption = label(leftPanel, QStringLiteral("L_SPH"), QString());
    Retranslated(phaseCaption, [phaseCaption] { phaseCaption->setText(tr("Phase excitation monitor")); });
    left->addWidget(phaseCaption, 0, 0, 1, 2);
    auto *phases = new QHBoxLayout;
    std::array<Lamp, 4> phaseLamps{};
    // The loop runs from bit 3 down to 0 so that PH4 ends up leftmost. Each lamp is still stored
    // at phaseLamps[bit], so the copy below adds masks 1, 2, 4 and 8 in that order, which is what
    // RefreshRsts expects.
    for (int bit = 3; bit >= 0; --bit) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        QLabel *title = regui::caption(leftPanel, "", QStringLiteral("PH%1").arg(bit + 1));
        title->setAlignment(Qt::AlignCenter);
        title->setMinimumWidth(title->sizeHint().width() + 8);
        QLabel *led = makeLamp(leftPanel, QStringLiteral("led_ph%1").arg(bit + 1));
        Retranslated(led, [led, bit] {
            led->setToolTip(tr("PH%1 (RSTS bit %2): excitation phase output %1 of the motor driver\n"
                               "Lit while the bit is 1.").arg(bit + 1).arg(bit));
        });
        cell->addWidget(title);
        cell->addWidget(led, 0, Qt::AlignHCenter);
        phases->addLayout(cell);
        // The mask is 1 << bit; for example, bit 2 (PH3) gives 4.
        phaseLamps[size_t(bit)] = {led, int32_t(1u << bit)};
    }
    phases->addStretch(1);
    left->addLayout(phases, 1, 0, 1, 2);
    for (const Lamp &l : phaseLamps)
        lamps.push_back(l);

    // The phase caption and the phase row use left rows 0 and 1.
    int leftRow = 2, rightRow = 0;
    for (const regmap::BitField &f : fields) {
        // A field whose first bit is 18 or lower goes in the left panel; fields from bit 19 upward
        // go in the right panel.
        const bool onLeft = f.firstBit <= 18;
        // LED fields below bit 4 are already in the phase row, so skipping them keeps them out of
        // `lamps` a second time.
        if (f.firstBit < 4 && f.control == regmap::FieldControl::Led)
            continue; // the phase row
        QWidget *parent = onLeft ? leftPanel : rightPanel;
        QGridLayout *g = onLeft ? left : right;
        int &row = onLeft ? leftRow : rightRow;
        const QString name = QString::fromLatin1(f.name.data(), qsizetype(f.name.size()));
        // The Number field gets no Lamp entry; RefreshRsts writes its text from bits 8 to 11.
        if (f.control == regmap::FieldControl::Number) {
            led_SZC = sunkenText(parent, "led_SZC", QStringLiteral("0"));
            led_SZC->setAlignment(Qt::AlignCenter);
            led_SZC->setFixedWidth(led_SZC->fontMetrics().horizontalAdvance(QStringLiteral(" 000 ")) + 6);
            g->addWidget(led_SZC, row, 0);
            g->addWidget(label(parent, QStringLiteral("L_SZC"), fieldCaption(f)), row++, 1);
            continue;
        }
        // The status code field gets a caption row and then a full-width text row. The text set
        // here only sizes the box at the start; RefreshRsts replaces it.
        if (f.control == regmap::FieldControl::StatusCode) {
            g->addWidget(label(parent, QStringLiteral("L_SCM"), fieldCaption(f)), row++, 0, 1, 2);
            led_SCM = sunkenText(parent, "led_SCM", tr("Direction change timer is working"));
            led_SCM->setMinimumWidth(led_SCM->sizeHint().width() + 20);
            g->addWidget(led_SCM, row++, 0, 1, 2);
            continue;
        }
        QLabel *led = makeLamp(parent, QStringLiteral("led_") + name);
        g->addWidget(led, row, 0, Qt::AlignCenter);
        QLabel *text = label(parent, QStringLiteral("L_") + name, fieldCaption(f));
        explainLamp(led, text, f, "RSTS");
        g->addWidget(text, row++, 1);
        // Lamps are appended in field-table order, so RefreshRsts's mask thresholds only split the
        // groups correctly if the table lists bits in ascending order.
        lamps.push_back({led, int32_t(f.mask())});
    }
    // The stretch row under the last field keeps the fields packed at the top. On the right, the
    // close button goes in the row after the stretch, so it sits at the bottom.
    left->setRowStretch(leftRow, 1);
    IM_button = closeButton("IM_button", QT_TRANSLATE_NOOP("MonitorWindow", "Close"));
    right->setRowStretch(rightRow++, 1);
    right->addWidget(IM_button, rightRow, 0, 1, 2, Qt::AlignRight);
    regui::placeCentred(this);
}

// All three loops share index k, and each stops at the first lamp whose mask reaches the next
// group's threshold. Example: masks 1 to 0x80 are drawn first, then the SZC box, then masks up to
// 0x800000, then SCM, then the remaining lamps.
void RstsMonitorWindow::RefreshRsts()
{
    const auto rsts = static_cast<uint32_t>(state_.link().registerValue(regmap::RSTS));
    // Bits 0-7, then the SZC number, bits 12-23, the SCM text, bits 28-31.
    size_t k = 0;
    for (; k < lamps.size() && uint32_t(lamps[k].mask) < 0x100u; ++k)
        drawLamp(lamps[k], regmap::RSTS, previousRsts, u'R');
    // (rsts >> 8) & 0xF keeps bits 8 to 11; for example, 0x00000A00 passes 10 to szcText.
    led_SZC->setText(QString::fromStdString(regmap::szcText((rsts >> 8) & 0xFu)));
    for (; k < lamps.size() && uint32_t(lamps[k].mask) < 0x01000000u; ++k)
        drawLamp(lamps[k], regmap::RSTS, previousRsts, u'R');
    // The status code is mapped to a language text number, so the text follows the current
    // language.
    led_SCM->setText(state_.languageText(regmap::scmTextNumber(regmap::scmCode(rsts))));
    // Grows (never shrinks, so the window does not jump) for a longer text.
    if (led_SCM->sizeHint().width() > led_SCM->minimumWidth())
        led_SCM->setMinimumWidth(led_SCM->sizeHint().width());
    for (; k < lamps.size(); ++k)
        drawLamp(lamps[k], regmap::RSTS, previousRsts, u'R');
    // The snapshot changes only after every lamp has been drawn against the old one, as
    // DrawIndicator requires.
    previousRsts = static_cast<int32_t>(rsts);
}

// ---------------------------------------------------------------- RistMonitorWindow RIST

RistMonitorWindow::RistMonitorWindow(AppState &state, RegisterPanel &registerPanel, QWidget *parent)
    : MonitorWindow(state, registerPanel, parent, "TForm10", "  RIST")
{
    // One grid row per RIST field in table order, each with a lamp and a caption; a button row
    // goes underneath.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    paint(panel, QColor(0x8C, 0x8C, 0x8C));
    auto *grid = new QGridLayout(panel);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const regmap::BitField &f : regmap::fieldsOf(regmap::RIST)) {
        const QString name = QString::fromLatin1(f.name.data(), qsizetype(f.name.size()));
        QLabel *led = makeLamp(panel, QStringLiteral("led_") + name);
        QLabel *text = regui::caption(panel, (QStringLiteral("L_") + name).toLatin1().constData(),
                                      fieldCaption(f));
        paint(text, QColor(0x96, 0x96, 0x96));
        text->setMargin(1);
        explainLamp(led, text, f, "RIST");
        grid->addWidget(led, row, 0, Qt::AlignCenter);
        grid->addWidget(text, row++, 1);
        lamps.push_back({led, int32_t(f.mask())});
    }
    IM_button_G = new regui::PictureButton(this, "IM_button_G", QString(), 150);
    Retranslated(IM_button_G, [this] { IM_button_G->setCaption(tr("Clear RIST")); });
    // The click only asks the link service to clear the events; the lamps change at the next
    // refresh.
    connect(IM_button_G, &regui::PictureButton::clicked, this,
            [this] { state_.link().clearEvents(); });
    IM_button_C = closeButton("IM_button_C", QT_TRANSLATE_NOOP("MonitorWindow", "Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(IM_button_G);
    buttons->addStretch(1);
    buttons->addWidget(IM_button_C);
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(panel);
    outer->addLayout(buttons);
    regui::placeCentred(this);
}

// Every lamp is compared with the snapshot from the last refresh, and the snapshot is replaced
// afterwards.
void RistMonitorWindow::RefreshRist()
{
    for (const Lamp &l : lamps)
        drawLamp(l, regmap::RIST, previousRist, u'R');
    previousRist = state_.link().registerValue(regmap::RIST);
}

// ---------------------------------------------------------------- PortMonitorWindow PORT

PortMonitorWindow::PortMonitorWindow(AppState &state, RegisterPanel &registerPanel, QWidget *parent)
    : MonitorWindow(state, registerPanel, parent, "TForm11", "  PORT")
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    paint(panel, QColor(0x8C, 0x8C, 0x8C));
    auto *grid = new QGridLayout(panel);
    for (int n = 0; n < 4; ++n) {
        led_P[size_t(n)] = makeLamp(panel, QStringLiteral("led_P%1").arg(n));
        L_T[size_t(n)] = sunkenText(panel, QStringLiteral("L_T%1").arg(n).toLatin1().constData(),
                                    QStringLiteral("IN"));
        L_T[size_t(n)]->setAlignment(Qt::AlignCenter);
        // The fixed width fits "OUT" plus padding, so switching between IN and OUT never resizes
        // the window.
        L_T[size_t(n)]->setFixedWidth(L_T[size_t(n)]->fontMetrics().horizontalAdvance(QStringLiteral("OUT")) + 14);
        QLabel *led = led_P[size_t(n)];
        Retranslated(led, [led, n] {
            led->setToolTip(tr("PORT%1 (RIOP bit %1): the level of general-purpose port %1.\n"
                               "Blue: the port is an input; yellow: an output. Lit while the level is 1.").arg(n));
        });
        grid->addWidget(led_P[size_t(n)], n, 0, Qt::AlignCenter);
        grid->addWidget(regui::caption(panel, "", QStringLiteral(" PORT %1").arg(n)), n, 1);
        grid->addWidget(L_T[size_t(n)], n, 2);
    }
    IM_button = closeButton("IM_button", QT_TRANSLATE_NOOP("MonitorWindow", "Close"));
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(panel);
    outer->addWidget(IM_button, 0, Qt::AlignRight);
    regui::placeCentred(this);
}

// Bits 0 to 3 are the port levels and bits 8 to 11 the port directions. Example: riop 0x0201
// lights port 0 and marks port 1 as OUT.
void PortMonitorWindow::RefreshPort()
{
    const int32_t riop = state_.link().registerValue(regmap::RIOP);
    // A direction change alters a lamp's colour without changing its bit:
    // any change redraws all four.
    if (riop != previousRiop)
        previousRiop = ~riop;
    for (int n = 0; n < 4; ++n) {
        const bool output = (riop >> (8 + n)) & 1;
        L_T[size_t(n)]->setText(output ? QStringLiteral("OUT") : QStringLiteral("IN"));
        // Yellow is used for outputs and blue for inputs.
        drawLamp({led_P[size_t(n)], int32_t(1) << n}, regmap::RIOP, previousRiop, output ? u'Y' : u'B');
    }
    previousRiop = riop;
}
