/*
 * Builds the pattern designer's widget tree into the fields of `PatternDesignerWindowUi` and
 * defines the pattern number list's popup hooks. `setupUi` wraps everything in one frame that
 * fills the dialog, then stacks the pattern row, the comment row, a middle row (inputs and
 * registers on the left, chart on the right) and the action row, and adds the menu bar last. Each
 * builder creates its widgets with the panel or a group box as parent, stores them in the struct
 * and gives them their object names through `named` or `makeLabel`.
 */
#include "pattern_windows/pattern_designer_window_ui.h"

#include "pattern/pattern_table.h"
#include "pattern_windows/pattern_controls_widget.h"
#include "pattern_windows/profile_chart_widget.h"
#include "shared_windows/retranslate_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

void PatternNumberList::showPopup()
{
    // An empty style sheet is the mark that `hidePopup`'s deferred check looks for; anything that
    // sets a style sheet again before that check runs counts as a choice.
    setStyleSheet(QString());
    QComboBox::showPopup();
}

void PatternNumberList::hidePopup()
{
    QComboBox::hidePopup();
    // Deferred by one event-loop pass so that `activated`, which comes after the close, is handled
    // first and can restyle the list. With `this` as context, the call is dropped if the list is
    // destroyed first. The callback is only called when one is set.
    QTimer::singleShot(0, this, [this] {
        if (styleSheet().isEmpty() && closedWithoutChoice)
            closedWithoutChoice();
    });
}

namespace {

// `name` may be null, which leaves the object name empty, as for captions nothing addresses by
// name.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The filter is parented to the edit, so it goes away with it. `point` is passed on to
// `NumberKeyFilter`; here it is true only for the accel/decel times and the clock.
QLineEdit *makeEdit(QWidget *parent, const char *name, const char *text, bool point)
{
    auto *e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(new NumberKeyFilter(e, point));
    e->setMaximumWidth(110);
    return e;
}

// Returns its argument so a widget can be created and named in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The outer layout has zero margins so the panel covers the whole client area. `buildMenus` must
// come last because it fetches this outer layout through `window->layout()`.
void PatternDesignerWindowUi::setupUi(QDialog *window)
{
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    // Without auto-fill, a background colour set on the panel's palette would not be painted.
    panel = named(new QFrame(window), "Panel1");
    panel->setAutoFillBackground(true);
    outer->addWidget(panel);
    auto *main = new QVBoxLayout(panel);
    main->addLayout(buildPatternRow());
    main->addLayout(buildCommentRow());

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(buildInputs(window));
    left->addWidget(buildRegisters());
    middle->addLayout(left);
    middle->addWidget(buildChart(), 1);
    main->addLayout(middle, 1);
    main->addLayout(buildActionRow());
    buildMenus(window);
}

QLayout *PatternDesignerWindowUi::buildPatternRow()
{
    auto *top = new QHBoxLayout;
    numberCaption = makeLabel(panel, "Label1", QString());
    top->addWidget(numberCaption);
    patternNumber = named(new PatternNumberList(panel), "SelNum");
    for (int n = 0; n < pattern::kPatternCount; ++n)
        patternNumber->addItem(QStringLiteral("%1").arg(n, 2));
    top->addWidget(patternNumber);
    numberUp = named(new QPushButton(panel), "Button1");
    numberDown = named(new QPushButton(panel), "Button2");
    selectNumber = named(new QPushButton(panel), "SelectNumber");
    for (QPushButton *b : {numberUp, numberDown, selectNumber}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addSpacing(16);
    modeCaption = makeLabel(panel, "Label2", QString());
    top->addWidget(modeCaption);
    mode = named(new QComboBox(panel), "SelMode");
    for (const char *item : {"連続動作", "原点復帰動作", "原点抜け出し動作", "EL 抜け出し動作", "位置決め動作", "タイマ動作"})
        mode->addItem(QString::fromUtf8(item));
    // Index 4 is the fifth of the six items, 位置決め動作.
    mode->setCurrentIndex(4);
    // The language texts replace the items later; the list follows them.
    mode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(mode);
    directionCaption = makeLabel(panel, "Label3", QString());
    top->addWidget(directionCaption);
    direction = makeSwitch(panel, "Im_Direction", QString());
    direction->setMinimumWidth(64);
    top->addWidget(direction);
    commandCaption = makeLabel(panel, "Label4", QString());
    top->addWidget(commandCaption);
    command = named(new QComboBox(panel), "SelCommand");
    command->addItems({QStringLiteral("STAFL   (40h)"), QStringLiteral("STAUD1 (43h)")});
    // STAUD1 is preselected, and the list is disabled so the user cannot change it here.
    command->setCurrentIndex(1);
    command->setEnabled(false);
    top->addWidget(command);
    top->addStretch();
    return top;
}

QLayout *PatternDesignerWindowUi::buildCommentRow()
{
    auto *row = new QHBoxLayout;
    commentCaption = makeLabel(panel, "Label5", QString());
    row->addWidget(commentCaption);
    comment = named(new QLineEdit(panel), "E_com");
    comment->setMaxLength(pattern::kMaxCommentLength);
    row->addWidget(comment);
    return row;
}

QGroupBox *PatternDesignerWindowUi::buildInputs(QDialog *window)
{
    auto *box = new QGroupBox(panel);
    auto *grid = new QGridLayout(box);
    FHpps = makeEdit(box, "FHpps", "1000", false);
    FLpps = makeEdit(box, "FLpps", "500", false);
    UpSec = makeEdit(box, "UpSec", "1000", true);
    DwSec = makeEdit(box, "DwSec", "1000", true);
    AllPulse = makeEdit(box, "AllPulse", "2000", false);
    clockMHz = makeEdit(box, "clks", "9.8304", true);
    // `QT_TRANSLATE_NOOP` only marks the captions for extraction and leaves them plain `const char
    // *`; they are translated in the `Retranslated` callback below under the same context.
    const std::tuple<const char *, QLineEdit *, const char *> rows[] = {
        {QT_TRANSLATE_NOOP("PatternDesignerWindow", "FH"), FHpps, "pps"},
        {QT_TRANSLATE_NOOP("PatternDesignerWindow", "FL"), FLpps, "pps"},
        {QT_TRANSLATE_NOOP("PatternDesignerWindow", "Accel."), UpSec, "ms"},
        {QT_TRANSLATE_NOOP("PatternDesignerWindow", "Decel."), DwSec, "ms"},
        {QT_TRANSLATE_NOOP("PatternDesignerWindow", "Pulses"), AllPulse, "pulse"},
        {QT_TRANSLATE_NOOP("PatternDesignerWindow", "Clock"), clockMHz, "MHz"}};
    int r = 0;
    for (const auto &[name, edit, unit] : rows) {
        auto *caption = new QLabel(box);
        // `name = name` copies the pointer, because C++17 lambdas cannot capture a structured
        // binding directly.
        Retranslated(window, [caption, name = name] {
            caption->setText(QCoreApplication::translate("PatternDesignerWindow", name));
        });
        grid->addWidget(caption, r, 0);
        grid->addWidget(edit, r, 1);
        // Units are shown as given and are not translated.
        grid->addWidget(new QLabel(QString::fromLatin1(unit), box), r, 2);
        ++r;
    }
    sCurve = named(new QCheckBox(QStringLiteral("S-curve accel/decel"), box), "Scurve");
    halfMagnification = named(new QCheckBox(QStringLiteral("Magnification of one"), box), "bai");
    constantSpeed = named(new QCheckBox(QStringLiteral("Constant speed"), box), "Const");
    // The check boxes and the note row span all three columns of the caption, edit and unit grid.
    grid->addWidget(sCurve, r++, 0, 1, 3);
    grid->addWidget(halfMagnification, r++, 0, 1, 3);
    auto *halfRow = new QHBoxLayout;
    halfRow->addSpacing(20);
    halfMagnificationCaption = makeLabel(box, "Label7", QString());
    halfRow->addWidget(halfMagnificationCaption);
    halfRow->addWidget(makeLabel(box, "Label6", QStringLiteral("or less is permitted")));
    halfRow->addStretch();
    grid->addLayout(halfRow, r++, 0, 1, 3);
    grid->addWidget(constantSpeed, r++, 0, 1, 3);
    // A stretch below the last row keeps the fields packed at the top when the box grows.
    grid->setRowStretch(r, 1);
    return box;
}

QGroupBox *PatternDesignerWindowUi::buildRegisters()
{
    auto *box = new QGroupBox(panel);
    auto *grid = new QGridLayout(box);
    // Each entry holds the address of a struct field, so the loop fills `SetRMV` through `SetRDP`
    // in place.
    const std::tuple<const char *, const char *, QLabel **> regs[] = {
        {"RMV =", "SetRMV", &SetRMV}, {"RFL =", "SetRFL", &SetRFL}, {"RFH1 =", "SetRFH1", &SetRFH1},
        {"RUR =", "SetRUR", &SetRUR}, {"RDR =", "SetRDR", &SetRDR}, {"RMG =", "SetRMG", &SetRMG},
        {"RDP =", "SetRDP", &SetRDP}};
    int r = 0;
    for (const auto &[caption, name, label] : regs) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), box), r, 0, Qt::AlignRight);
        *label = makeLabel(box, name, QString());
        (*label)->setMinimumWidth(90);
        grid->addWidget(*label, r, 1);
        ++r;
    }
    magnification = makeLabel(box, "bairitu", QString());
    // Row 5 is the sixth table entry, RMG, so the magnification shows beside `SetRMG`.
    grid->addWidget(magnification, 5, 2);
    // `r` is 7 here, the row after the last register.
    grid->setRowStretch(r, 1);
    return box;
}

QGroupBox *PatternDesignerWindowUi::buildChart()
{
    auto *box = new QGroupBox(panel);
    auto *grid = new QGridLayout(box);
    RealFHpps = makeLabel(box, "RealFHpps", QString());
    RealFLpps = makeLabel(box, "RealFLpps", QString());
    RealRMV = makeLabel(box, "RealRMV", QString());
    RealUpSec = makeLabel(box, "RealUpSec", QString());
    RealDwSec = makeLabel(box, "RealDwSec", QString());
    RealTopSec = makeLabel(box, "RealTopSec", QString());
    RealUpCnt = makeLabel(box, "RealUpCnt", QString());
    RealTopCnt = makeLabel(box, "RealTopCnt", QString());
    RealDwCnt = makeLabel(box, "RealDwCnt", QString());
    for (QLabel *l : {RealUpSec, RealDwSec, RealTopSec, RealUpCnt, RealTopCnt, RealDwCnt})
        l->setAlignment(Qt::AlignCenter);
    auto *above = new QHBoxLayout;
    fhCaption = makeLabel(box, "LabelFH", QStringLiteral("FH"));
    above->addWidget(fhCaption);
    above->addWidget(RealFHpps);
    above->addSpacing(16);
    above->addWidget(new QLabel(QStringLiteral("FL"), box));
    above->addWidget(RealFLpps);
    above->addStretch();
    totalCaption = new QLabel(box);
    above->addWidget(totalCaption);
    above->addWidget(RealRMV);
    grid->addLayout(above, 0, 0, 1, 3);
    chart = new ProfileChartWidget(box);
    chart->setMinimumSize(460, 250);
    grid->addWidget(chart, 1, 0, 1, 3);
    // Columns 0 to 2 under the chart are accel, top and decel. Row 2 holds the times and row 3 the
    // pulse counts.
    grid->addWidget(RealUpSec, 2, 0);
    grid->addWidget(RealTopSec, 2, 1);
    grid->addWidget(RealDwSec, 2, 2);
    grid->addWidget(RealUpCnt, 3, 0);
    grid->addWidget(RealTopCnt, 3, 1);
    grid->addWidget(RealDwCnt, 3, 2);
    return box;
}

QLayout *PatternDesignerWindowUi::buildActionRow()
{
    execute = named(new QPushButton(panel), "B_GO");
    aiSwitch = makeSwitch(panel, "AIm", QStringLiteral("AI"));
    aiSwitch->setMinimumWidth(36);
    save = named(new QPushButton(panel), "BitBtn1");
    stop = named(new QPushButton(QStringLiteral("STOP"), panel), "F_Stop");
    stop->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #C00000; font-weight: bold; }"));
    excitation = makeSwitch(panel, "Ex_state", QString());
    currentDown = makeSwitch(panel, "Cd_state", QString());
    excitation->setMinimumWidth(64);
    currentDown->setMinimumWidth(64);
    currentDown->hide();
    status = makeLabel(panel, "MessSts", QString());
    // Its room stays while hidden, so the buttons do not jump during a run.
    QSizePolicy statusPolicy = status->sizePolicy();
    // Without this, hiding the status would give its room to the close button and shift the row.
    statusPolicy.setRetainSizeWhenHidden(true);
    // A long status text wraps instead of widening the window.
    statusPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    status->setWordWrap(true);
    status->setSizePolicy(statusPolicy);
    status->hide();
    adjustmentNote = makeLabel(panel, "Adj_mode", QStringLiteral("Adjustment mode"));
    adjustmentNote->hide();
    close = named(new QPushButton(panel), "B_Close");
    demo = named(new QPushButton(panel), "Bdemo");
    demo->setEnabled(false);
    demo->hide();
    // In a `QDialog`, auto-default push buttons become the default on focus and are pressed by
    // Enter; turning it off keeps Enter in an edit from firing a button.
    for (QPushButton *b : {execute, save, stop, close, demo})
        b->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    // The casts give the initializer list one element type, since the widgets are of different
    // classes.
    for (QWidget *w : {static_cast<QWidget *>(execute), static_cast<QWidget *>(aiSwitch),
                       static_cast<QWidget *>(save), static_cast<QWidget *>(stop),
                       static_cast<QWidget *>(excitation), static_cast<QWidget *>(currentDown)})
        row->addWidget(w);
    row->addSpacing(12);
    // Only the status label stretches, so it takes the free width of the row.
    row->addWidget(status, 1);
    row->addWidget(adjustmentNote);
    row->addWidget(close);
    return row;
}

void PatternDesignerWindowUi::buildMenus(QDialog *window)
{
    auto *bar = new QMenuBar(window);
    // Setting the bar on the outer layout puts it above the panel, outside the area the panel
    // colours.
    window->layout()->setMenuBar(bar);
    // Both lambdas capture by reference; they are used only inside this function.
    auto menu = [&](const char *name, const char *caption) {
        return named(bar->addMenu(QString::fromUtf8(caption)), name);
    };
    auto item = [&](QMenu *m, const char *name, const char *caption) {
        return named(m->addAction(QString::fromUtf8(caption)), name);
    };
    fileMenu = menu("FILEF1", "File (&F)");
    newItem = item(fileMenu, "NewN1", "New (&N)");
    // The New item and the separator after it exist but are hidden.
    newItem->setVisible(false);
    fileMenu->addSeparator()->setVisible(false);
    importData = item(fileMenu, "LoadEEPROMdataE1", "Import EEPROM data (&E)");
    saveData = item(fileMenu, "SaveEEPROMdataD1", "Save EEPROM data (D)");
    saveSamples = item(fileMenu, "SaveSamplesCsv", "Save measured samples (CSV)...");
    // Starts disabled; nothing in this file enables it.
    saveSamples->setEnabled(false);
    fileMenu->addSeparator();
    // Items inserted before `chartItemsBefore` land between these two separators, above Escape.
    chartItemsBefore = fileMenu->addSeparator();
    escape = item(fileMenu, "EscapeX1", "Escape (&X)");
    settingMenu = menu("RegisterR1", "Setting (&S)");
    environment = item(settingMenu, "SetRENV1A1", "Environmental setting (&S)");
    adjustmentMode = item(settingMenu, "AdjustmentmodeA1", "Adjustment mode (&A)");
    // Checkable, so the item itself shows whether adjustment mode is on.
    adjustmentMode->setCheckable(true);
    toolMenu = menu("ToolT1", "Tool (&T)");
    excitationOn = item(toolMenu, "ExcitationONN1", "Excitation ON (&N)");
    excitationOff = item(toolMenu, "ExcitationOFFF1", "Excitation OFF (&F)");
}
