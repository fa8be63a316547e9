/*
 * Builds the register viewer and updates it. The constructor lays out sixteen value labels in two
 * columns of eight, each after its name. It adds an "INT on" checkbox and an Escape button that
 * hides the window. showRegister then rewrites one label as two hex digits followed by " h".
 */
#include "program_windows/register_viewer_window.h"
#include "shared_windows/retranslate_ui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

RegisterViewerWindow::RegisterViewerWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TForm17"));
    auto *grid = new QGridLayout(this);
    for (int r = 0; r < 16; ++r) {
        auto *name = new QLabel(QStringLiteral("REG%1").arg(r), this);
        auto *value = new QLabel(QStringLiteral("00 h"), this);
        value->setObjectName(QStringLiteral("L_reg%1").arg(r));
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000 h")) + 8);
        L_reg[std::size_t(r)] = value;
        // REG0..REG7 fill columns 0 and 1, REG8..REG15 columns 2 and 3. For example, r = 11 lands
        // in row 3, with its name in column 2 and its value in column 3.
        grid->addWidget(name, r % 8, (r / 8) * 2);
        grid->addWidget(value, r % 8, (r / 8) * 2 + 1);
    }
    CB_int = new QCheckBox(this);
    CB_int->setObjectName(QStringLiteral("CB_int"));
    Escape = new QPushButton(this);
    Retranslated(this, [this] {
        setWindowTitle(QStringLiteral("Value of register"));
        CB_int->setText(QStringLiteral("INT on"));
        Escape->setText(QStringLiteral("Escape"));
        // Wide enough for the whole title beside the title bar's buttons.
        setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 120);
    });
    Escape->setObjectName(QStringLiteral("Escape"));
    // Row 8 sits below the sixteen registers; the checkbox spans the left pair of columns and
    // Escape the right pair.
    grid->addWidget(CB_int, 8, 0, 1, 2);
    grid->addWidget(Escape, 8, 2, 1, 2);
    // Acts on mouse-down.
    connect(Escape, &QPushButton::pressed, this, &QWidget::hide);
}

void RegisterViewerWindow::showRegister(int r, uint8_t value)
{
    // Numbers outside 0..15 are ignored, so they never index past L_reg; value 10 shows as "0A h"
    // and 255 as "FF h".
    if (r >= 0 && r < 16)
        L_reg[std::size_t(r)]->setText(QString::asprintf("%02X h", value));
}
