/*
 * Builds the command select window from the kLayout table. Each name becomes a fixed-width button,
 * stored in buttons, next to a white caption that regui supplies under its "L_" name. Empty names
 * become spacer rows. A click passes the command's code to state_.link().sendCommand. Close only
 * hides the window, and event keeps it on screen each time it is shown.
 */
#include "register_windows/command_window.h"

#include "core/app_state.h"
#include "common/register_map.h"
#include "register_windows/register_dialog_ui.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Top to bottom; an empty name leaves a gap between two groups.
constexpr const char *kLayout[] = {
    "STAFL", "STAFH1", "STAFH2", "STAUD1", "STAUD2", "CNTFL", "CNTFH1", "CNTFH2", "CNTUD1",
    "CNTUD2", "", "FCHGL", "FCHGH1", "FCHGH2", "FSCHL", "FSCHH1", "FSCHH2", "", "EMGSP",
    "STOP", "SDSTP", "", "CUNR", "TRST", "", "SRST", "SRDS", "SREN", "", "ERCO", "ERCR", "STAO"};

} // namespace

CommandWindow::CommandWindow(AppState &state, QWidget *parent) : QWidget(parent, Qt::Tool), state_(state)
{
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("  Command select")); // the same in every language
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Every button gets the width of the text "FSCHH1" plus padding.
    const int buttonWidth = fontMetrics().horizontalAdvance(QStringLiteral("FSCHH1")) + 24;
    for (const char *name : kLayout) {
        if (!*name) {
            // An empty name uses a grid row of its own, with no widgets and an 8-pixel minimum
            // height.
            grid->setRowMinimumHeight(row++, 8);
            continue;
        }
        const QString n = QString::fromLatin1(name);
        auto *b = new QPushButton(n, this);
        b->setObjectName(n);
        b->setFixedWidth(buttonWidth);
        b->setAutoDefault(false);
        // A name that commandCode does not know gives code 0.
        const uint8_t code = regmap::commandCode(name).value_or(0);
        connect(b, &QPushButton::clicked, this, [this, code] { state_.link().sendCommand(code); });
        // Descriptions come from the language file; white, as a text field.
        QLabel *l = regui::caption(this, ("L_" + std::string(name)).c_str(), QString());
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        l->setMargin(2);
        buttons[n] = b;
        grid->addWidget(b, row, 0);
        grid->addWidget(l, row++, 1);
    }
    Close = new QPushButton(this);
    Close->setText(QStringLiteral("Close"));
    Close->setObjectName(QStringLiteral("Close"));
    connect(Close, &QPushButton::clicked, this, &QWidget::hide);
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    outer->addLayout(grid);
    outer->addSpacing(6);
    outer->addWidget(Close, 0, Qt::AlignRight);
    adjustSize();
    // Centred vertically; the main window places it beside itself.
    regui::placeCentred(this);
}

bool CommandWindow::event(QEvent *e)
{
    if (e->type() == QEvent::Show)
        regui::keepOnScreen(this);
    // Focus moves to Close on the first activation only; later activations leave focus where it
    // is.
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        Close->setFocus();
    }
    return QWidget::event(e);
}
