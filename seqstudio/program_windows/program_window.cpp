#include "program_windows/program_window.h"
#include "shared_windows/retranslate_ui.h"

#include "base/window_placement.h"
#include "common/bit_fields.h"
#include "core/app_state.h"
#include "pattern/designer_rules.h"
#include "i18n/message_service.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "program/editor_aids.h"
#include "program_windows/input_box_dialog.h"
#include "program_windows/motion_timeline_window.h"
#include "program_windows/program_editor_widget.h"
#include "program/program_files.h"
#include "program_windows/register_viewer_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

using seqprog::SimulationMode;

namespace {

const QColor kCodeLine(0xFF, 0xFF, 0x80);
const QColor kBreakLine(0x00, 0xFF, 0xFF);
const QColor kCurrentLine(0x00, 0x80, 0xC0);
const QColor kCurrentOnBreak(0xFF, 0x00, 0x00);
const QColor kRunningBackground(0xFF, 0xE0, 0xFF);

constexpr const char *kProgramFilter = QT_TRANSLATE_NOOP("ProgramWindow", "Program set files(*.vaz *.VAZ);;All files(*)");
constexpr const char *kSaveFilter = QT_TRANSLATE_NOOP("ProgramWindow", "Program files(*.vaz *.VAZ);;All files(*)");
constexpr const char *kFileSelectTitle = QT_TRANSLATE_NOOP("ProgramWindow", "Program file select");
constexpr const char *kPatternDefinedWhere = QT_TRANSLATE_NOOP(
    "ProgramWindow", "A pattern is defined when the pattern designer saves it (Save) or a data file is loaded.");

QAction *addItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QMenu *addMenu(QWidget *parent, const char *name, const char *caption)
{
    auto *menu = new QMenu(QString::fromUtf8(caption), parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// A picture switch: a small checkable button whose face says what it stands for.
QToolButton *addSwitch(QWidget *parent, const char *name, const char *face, const char *tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    Retranslated(b, [b, face, tip] {
        b->setText(QCoreApplication::translate("ProgramWindow", face));
        b->setToolTip(QCoreApplication::translate("ProgramWindow", tip));
    });
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: #808080; padding: 2px 4px; }"
                                    "QToolButton:checked { color: white; background: #D02020; }"));
    return b;
}

} // namespace

ProgramWindow::ProgramWindow(AppState &state, const CommandTable &commands, QWidget *parent)
    : QMainWindow(parent), state_(state), commands_(commands), sim_(state.link(), simulatorNeeds()),
      recorder_(state.PatternTable, [this] { return clockMs(); }),
      imagePath_(QString::fromLatin1(seqprog::kDefaultImagePath))
{
    setObjectName(QStringLiteral("TForm16"));
    Retranslated(this, [this] { setWindowTitle(tr("  Program")); });
    monotonic_.start();
    followSimulator();

    Form17 = new RegisterViewerWindow(this);
    Form18 = new InputBoxDialog(this);
    pickDialog_ = new PatternPickDialog(state_.PatternTable, this);
    pickPattern = [this](const QString &fileName) { return pickDialog_->pick(fileName); };
    chooseFile = [this](const QString &title, const QString &filter, bool save) {
        return patternfiles::chooseFile(save, title, filter, state_.documentsFolder(), this);
    };

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto *bar = new QWidget(central);
    buildToolButtons(bar);
    layout->addWidget(bar);
    mm1 = new ProgramEditor(central);
    mm1->setObjectName(QStringLiteral("mm1"));
    // No undo: a restored text would not match the program that was
    // assembled, coloured and stepped. Ctrl+Z only empties the history.
    mm1->setUndoRedoEnabled(false);
    layout->addWidget(mm1, 1);
    setCentralWidget(central);

    buildMenus();
    buildInsertMenu();
    buildFindDialog();
    mm1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mm1, &QWidget::customContextMenuRequested, this, &ProgramWindow::showInsertMenuAt);
    mm1->installEventFilter(this);
    mm1->viewport()->installEventFilter(this);
    connect(mm1, &QPlainTextEdit::textChanged, this, &ProgramWindow::onTextChanged);
    connect(mm1, &QPlainTextEdit::cursorPositionChanged, this, &ProgramWindow::refreshLabels);
    // A click in the margin puts the caret on that line, as a click in the
    // text does, and toggles its breakpoint.
    connect(mm1, &ProgramEditor::gutterClicked, this, [this](int line) {
        if (sim_.runTimerActive())
            return;
        mm1->setTextCursor(QTextCursor(mm1->document()->findBlockByNumber(line)));
        BreakOnOffClick();
    });
    showKeysInTips();

    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, [this] {
        sim_.runTimerTick(EditorState == 2);
        explainHaltRest();
    });
    Timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&Timer2, &QTimer::timeout, this, [this] { sim_.patternTimerTick(); });
    Timer2.start(100);

    setMinimumWidth(kMinimumWidth);
    resize(680, 560);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    selectMode(SimulationMode::Virtual);
    connect(&state_, &AppState::programModStateChanged, this, &ProgramWindow::showProgramModState);
    connect(&state_, &AppState::aiFlagChanged, this, &ProgramWindow::showAiFlag);
    connect(&state_, &AppState::excitationIndicatorsChanged, this, &ProgramWindow::showExcitation);
    connect(&state_, &AppState::programTimerStopRequested, this, &ProgramWindow::stopRunTimerFromService);
    connect(&state_, &AppState::registersRefreshed, this, &ProgramWindow::recordServiceTick);
    connect(&state_, &AppState::registersRefreshed, this, &ProgramWindow::explainStaWait);
    connect(&state_, &AppState::hardwareGroupChanged, this, [this](bool enabled) {
        if (!enabled)
            sim_.linkLost();
    });
    showProgramModState(state_.programModState());
    controlsChanged();
    Retranslated(this, [this] { refreshLabels(); });
}

ProgramWindow::~ProgramWindow()
{
    Timer1.stop();
    Timer2.stop();
}

QString ProgramWindow::text(int n) const { return state_.languageText(n); }

void ProgramWindow::buildToolButtons(QWidget *bar)
{
    auto *outer = new QVBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto *row = new QHBoxLayout;
    outer->addLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto button = [&](QToolButton *&b, const char *name, const char *hint, QStyle::StandardPixmap icon,
                            const char *face) {
        b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        Retranslated(b, [b, hint, face] {
            b->setToolTip(tr(hint));
            if (face)
                b->setText(tr(face));
        });
        b->setAutoRaise(true);
        if (face) {
            b->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; padding: 2px 4px; }"));
        } else {
            b->setIcon(style()->standardIcon(icon));
        }
        row->addWidget(b);
    };
    button(BT_ld, "BT_ld", QT_TR_NOOP("Load program"), QStyle::SP_DialogOpenButton, nullptr);
    button(BT_sv, "BT_sv", QT_TR_NOOP("Save program"), QStyle::SP_DialogSaveButton, nullptr);
    row->addSpacing(6);
    button(BT_SelPrg, "BT_SelPrg", QT_TR_NOOP("Select program pattern numbers"), QStyle::SP_CustomBase, "P#");
    button(BT_SelCom, "BT_SelCom", QT_TR_NOOP("Select command"), QStyle::SP_CustomBase, QT_TR_NOOP("Cmd"));
    row->addSpacing(6);
    button(BT_Assenble, "BT_Assenble", QT_TR_NOOP("Assemble"), QStyle::SP_CustomBase, "ASM");
    button(BT_step, "BT_step", QT_TR_NOOP("Step execution"), QStyle::SP_MediaSkipForward, nullptr);
    button(BT_go, "BT_go", QT_TR_NOOP("Execution"), QStyle::SP_MediaPlay, nullptr);
    button(BT_brk, "BT_brk", QT_TR_NOOP("Stop"), QStyle::SP_MediaStop, nullptr);
    button(BT_Abort, "BT_Abort", QT_TR_NOOP("Abort"), QStyle::SP_BrowserStop, nullptr);
    button(BT_reg, "BT_reg", QT_TR_NOOP("View register"), QStyle::SP_FileDialogDetailedView, nullptr);
    row->addSpacing(6);
    AIm = addSwitch(bar, "AIm", "AI", QT_TR_NOOP("AI: clears MSY in RMD when a pattern starts, so the pattern starts at once "
                                               "without waiting for the STA input (the synchronous start signal)"));
    AIm->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: #808080; padding: 2px 4px; }"
                                      "QToolButton:checked { color: black; background: %1; }")
                           .arg(QLatin1String(AppState::kAiOnColourName)));
    RIm = addSwitch(bar, "RIm", QT_TR_NOOP("REAL"), QT_TR_NOOP("Real simulation: run the program on the module"));
    Ex_state = addSwitch(bar, "Ex_state", QT_TR_NOOP("EX"), QT_TR_NOOP("Excitation of the motor (on/off)"));
    for (QToolButton *b : {AIm, RIm, Ex_state})
        row->addWidget(b);
    row->addStretch(1);
    // Below the buttons: the simulator's notices on the left, the line
    // counter and the mode on the right.
    auto *labels = new QHBoxLayout;
    labels->setContentsMargins(4, 0, 4, 0);
    timeX = new QLabel(bar);
    timeX->setObjectName(QStringLiteral("timeX"));
    labels->addWidget(timeX, 1);
    LinuNum = new QLabel(bar);
    LinuNum->setObjectName(QStringLiteral("LinuNum"));
    mm_mode = new QLabel(bar);
    mm_mode->setObjectName(QStringLiteral("mm_mode"));
    for (QLabel *l : {LinuNum, mm_mode}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labels->addWidget(l);
    }
    outer->addLayout(labels);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    LinuNum->setFont(mono);
    Retranslated(LinuNum, [this] {
        LinuNum->setToolTip(tr("The caret's line, counted from 0 as the numbers in the margin are"));
    });

    connect(BT_ld, &QToolButton::clicked, this, &ProgramWindow::BT_ldClick);
    connect(BT_sv, &QToolButton::clicked, this, &ProgramWindow::SaveProgram);
    connect(BT_SelPrg, &QToolButton::clicked, this, &ProgramWindow::insertPattern);
    connect(BT_SelCom, &QToolButton::released, this, [this] { PopupMenu1->popup(QCursor::pos()); });
    connect(BT_Assenble, &QToolButton::clicked, this, &ProgramWindow::BT_AssenbleClick);
    connect(BT_step, &QToolButton::clicked, this, &ProgramWindow::BT_stepClick);
    connect(BT_go, &QToolButton::clicked, this, &ProgramWindow::BT_goClick);
    connect(BT_brk, &QToolButton::clicked, this, &ProgramWindow::BT_brkClick);
    connect(BT_Abort, &QToolButton::clicked, this, &ProgramWindow::BT_AbortClick);
    connect(BT_reg, &QToolButton::pressed, this, &ProgramWindow::BT_regMouseDown);
    connect(AIm, &QToolButton::clicked, this, [this](bool on) {
        state_.setAiFlag(on);
    });
    connect(RIm, &QToolButton::clicked, this, [this] {
        selectMode(sim_.state().mode == SimulationMode::Real ? SimulationMode::Virtual : SimulationMode::Real);
    });
    connect(Ex_state, &QToolButton::clicked, this, [this] {
        sim_.changeExcitation(-1);
        showExcitation(int64_t(state_.link().riopValue()) & 1);
    });
}

void ProgramWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    FileF1 = addMenu(this, "FileF1", "File (&F)");
    NewN1 = addItem(FileF1, "NewN1", QStringLiteral("New (&N)"));
    LoadProgramP1 = addItem(FileF1, "LoadProgramP1", QStringLiteral("Import Program (&P)"));
    SaveProgramR1 = addItem(FileF1, "SaveProgramR1", QStringLiteral("Save Program (&R)"));
    LoadEepromDatF16 = addItem(FileF1, "LoadEepromDatF16", QStringLiteral("Load EPROM data (&E)"));
    SoadEepromDatF16 = addItem(FileF1, "SoadEepromDatF16", QStringLiteral("Save EEPROM data(&D)"));
    FileF1->addSeparator();
    Escap1 = addItem(FileF1, "Escap1", QStringLiteral("Escape (&E)"));
    // The pattern files are the pattern designer's; "New" does nothing.
    for (QAction *a : {NewN1, LoadEepromDatF16, SoadEepromDatF16})
        a->setVisible(false);
    bar->addMenu(FileF1);

    Project1 = addMenu(this, "Project1", "Project (&P)");
    assembleA1 = addItem(Project1, "assembleA1", QStringLiteral("assemble (&A)"));
    ExecutionE1 = addItem(Project1, "ExecutionE1", QStringLiteral("Execution (&E)"));
    StepexecutionS1 = addItem(Project1, "StepexecutionS1", QStringLiteral("Step execution (&S)"));
    searchS1 = addItem(Project1, "searchS1", QStringLiteral("Search (&F)"));
    KVR48ResetC1 = addItem(Project1, "KVR48ResetC1", QStringLiteral("Reset KVR48 (&C)"));
    stopAction = new QAction(tr("Stop"), this);
    stopAction->setObjectName(QStringLiteral("stopAction"));
    Project1->insertAction(searchS1, stopAction);
    Project1->insertSeparator(searchS1);
    assembleA1->setShortcut(QKeySequence(Qt::Key_F7));
    ExecutionE1->setShortcut(QKeySequence(Qt::Key_F5));
    StepexecutionS1->setShortcut(QKeySequence(Qt::Key_F10));
    stopAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    searchS1->setShortcut(QKeySequence(QKeySequence::Find));
    bar->addMenu(Project1);

    ToolT1 = addMenu(this, "ToolT1", "Tool (&T)");
    ViewRegisterV2 = addItem(ToolT1, "ViewRegisterV2", QStringLiteral("View Register (&V)"));
    MotionTimeline1 = addItem(ToolT1, "MotionTimeline1", tr("Motion timeline (&M)"));
    SettingT1 = addMenu(this, "SettingT1", "Setting (&T)");
    ToolT1->addMenu(SettingT1);
    VirtualsimulationK1 = addItem(SettingT1, "VirtualsimulationK1", QStringLiteral("Virtual simulation (&K)"));
    RealsimulationR1 = addItem(SettingT1, "RealsimulationR1", QStringLiteral("Real simulation (&R)"));
    modeGroup_ = new QActionGroup(this);
    for (QAction *a : {VirtualsimulationK1, RealsimulationR1}) {
        a->setCheckable(true);
        modeGroup_->addAction(a);
    }
    ExcitationONN1 = addItem(ToolT1, "ExcitationONN1", QStringLiteral("Excitation ON (&N)"));
    ExcitationOFFF1 = addItem(ToolT1, "ExcitationOFFF1", QStringLiteral("Excitation OFF (&F)"));
    bar->addMenu(ToolT1);

    connect(LoadProgramP1, &QAction::triggered, this, &ProgramWindow::BT_ldClick);
    connect(SaveProgramR1, &QAction::triggered, this, &ProgramWindow::SaveProgram);
    connect(Escap1, &QAction::triggered, this, &QWidget::close);
    connect(assembleA1, &QAction::triggered, this, &ProgramWindow::BT_AssenbleClick);
    connect(ExecutionE1, &QAction::triggered, this, &ProgramWindow::BT_goClick);
    connect(StepexecutionS1, &QAction::triggered, this, &ProgramWindow::BT_stepClick);
    connect(searchS1, &QAction::triggered, this, &ProgramWindow::searchClick);
    connect(stopAction, &QAction::triggered, this, &ProgramWindow::BT_brkClick);
    connect(KVR48ResetC1, &QAction::triggered, this, [this] { sim_.resetModule(); });
    connect(ViewRegisterV2, &QAction::triggered, this, &ProgramWindow::BT_regMouseDown);
    connect(MotionTimeline1, &QAction::triggered, this, [this] {
        MotionTimelineWindow &w = motionTimeline();
        w.refresh();
        // Beside this window on its first showing (over it, not over the
        // main window, when the screen has no free place); later where the
        // user left it.
        if (!timelinePlaced_) {
            if (const QScreen *screen = this->screen())
                w.move(placeNear(frameGeometry(), w.frameGeometry().size(), screen->availableGeometry()));
            timelinePlaced_ = true;
        }
        w.show();
        w.raise();
    });
    connect(VirtualsimulationK1, &QAction::triggered, this, [this] { selectMode(SimulationMode::Virtual); });
    connect(RealsimulationR1, &QAction::triggered, this, [this] { selectMode(SimulationMode::Real); });
    for (const auto &[item, change] : {std::pair{ExcitationONN1, 1}, std::pair{ExcitationOFFF1, 0}}) {
        connect(item, &QAction::triggered, this, [this, change = change] {
            sim_.changeExcitation(change);
            showExcitation(int64_t(state_.link().riopValue()) & 1);
        });
    }
    auto *find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(find, &QShortcut::activated, this, &ProgramWindow::searchClick);
}

void ProgramWindow::buildInsertMenu()
{
    PopupMenu1 = addMenu(this, "PopupMenu1", "");
    Program1 = addItem(PopupMenu1, "Program1", QStringLiteral("Select Program pattern number ..."));
    QMenu *wait = addMenu(this, "WAIT1", "WAIT");
    PopupMenu1->addMenu(wait);
    Settime1 = addItem(wait, "Settime1", QStringLiteral("Set time (x10ms)"));
    Settime2 = addItem(wait, "Settime2", QStringLiteral("Set time (1...15ms)"));
    Settime2->setVisible(false);
    QMenu *excitation = addMenu(this, "Excitation1", "Change excitation");
    PopupMenu1->addMenu(excitation);
    excitationON = addItem(excitation, "excitationON", QStringLiteral("Excitation ON"));
    eexcitationOFF = addItem(excitation, "eexcitationOFF", QStringLiteral("Excitation OFF"));
    QMenu *regs = addMenu(this, "REGset", "REG");
    QMenu *decs = addMenu(this, "DECset", "DEC");
    QMenu *jumps = addMenu(this, "JMP1", "JMP");
    QMenu *jnz = addMenu(this, "JNZ1", "JNZ");
    PopupMenu1->addMenu(regs);
    PopupMenu1->addMenu(decs);
    PopupMenu1->addMenu(jumps);
    jumps->addMenu(jnz);
    for (int r = 0; r < 16; ++r) {
        const QByteArray reg = "REG" + QByteArray::number(r);
        const QByteArray dec = "DEC" + QByteArray::number(r);
        const QByteArray jump = QByteArray("REG_J") + (r < 10 ? "0" : "") + QByteArray::number(r);
        REG[std::size_t(r)] = addItem(regs, reg.constData(), QString::fromLatin1(reg));
        DEC[std::size_t(r)] = addItem(decs, dec.constData(), QString::fromLatin1(dec));
        REG_J[std::size_t(r)] = addItem(jnz, jump.constData(), QString::fromLatin1(reg));
        connect(REG[std::size_t(r)], &QAction::triggered, this, [this, r] { insertRegister(r); });
        connect(DEC[std::size_t(r)], &QAction::triggered, this,
                [this, r] { insertLine(QStringLiteral("DEC%1").arg(r)); });
        connect(REG_J[std::size_t(r)], &QAction::triggered, this,
                [this, r] { insertJump(QStringLiteral("JNZ REG%1").arg(r)); });
    }
    JMP2 = addItem(jumps, "JMP2", QStringLiteral("JMP"));
    JPI1 = addItem(jumps, "JPI1", QStringLiteral("JPI"));
    HALT1 = addItem(PopupMenu1, "HALT1", QStringLiteral("HALT"));
    Label1 = addItem(PopupMenu1, "Label1", QStringLiteral("Label"));
    PopupMenu1->addSeparator();
    BreakOnOff1 = addItem(PopupMenu1, "BreakOnOff1", QStringLiteral("Break On/Off"));
    PopupMenu1->addSeparator();
    close1 = addItem(PopupMenu1, "close1", QStringLiteral("close"));

    connect(Program1, &QAction::triggered, this, &ProgramWindow::insertPattern);
    connect(Settime1, &QAction::triggered, this, [this] { insertWait(false); });
    connect(Settime2, &QAction::triggered, this, [this] { insertWait(true); });
    connect(excitationON, &QAction::triggered, this, [this] { insertLine(QStringLiteral("EX_ON")); });
    connect(eexcitationOFF, &QAction::triggered, this, [this] { insertLine(QStringLiteral("EX_OFF")); });
    connect(JMP2, &QAction::triggered, this, [this] { insertJump(QStringLiteral("JMP")); });
    connect(JPI1, &QAction::triggered, this, [this] { insertJump(QStringLiteral("JPI")); });
    connect(HALT1, &QAction::triggered, this, [this] { insertLine(QStringLiteral("HALT")); });
    connect(Label1, &QAction::triggered, this, &ProgramWindow::insertLabel);
    connect(BreakOnOff1, &QAction::triggered, this, &ProgramWindow::BreakOnOffClick);
}

void ProgramWindow::buildFindDialog()
{
    FindDialog1 = new QDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    findText = new QLineEdit(FindDialog1);
    findUp = new QRadioButton(FindDialog1);
    findDown = new QRadioButton(FindDialog1);
    findDown->setChecked(true);
    findMatchCase = new QCheckBox(FindDialog1);
    findWholeWord = new QCheckBox(FindDialog1);
    auto *next = new QPushButton(FindDialog1);
    next->setDefault(true);
    auto *cancel = new QPushButton(FindDialog1);
    auto *what = new QLabel(FindDialog1);
    Retranslated(FindDialog1, [this, next, cancel, what] {
        FindDialog1->setWindowTitle(tr("Find"));
        findUp->setText(tr("Up"));
        findDown->setText(tr("Down"));
        findMatchCase->setText(tr("Match case"));
        findWholeWord->setText(tr("Whole word"));
        next->setText(tr("Find Next"));
        cancel->setText(tr("Cancel"));
        what->setText(tr("Find what:"));
    });
    auto *grid = new QVBoxLayout(FindDialog1);
    auto *top = new QHBoxLayout;
    top->addWidget(what);
    top->addWidget(findText, 1);
    top->addWidget(next);
    auto *options = new QHBoxLayout;
    options->addWidget(findWholeWord);
    options->addWidget(findMatchCase);
    options->addStretch();
    options->addWidget(findUp);
    options->addWidget(findDown);
    options->addWidget(cancel);
    grid->addLayout(top);
    grid->addLayout(options);
    connect(next, &QPushButton::clicked, this, &ProgramWindow::findNext);
    connect(cancel, &QPushButton::clicked, FindDialog1, &QDialog::hide);
}

// --- the motion timeline ----------------------------------------------------

MotionTimelineWindow &ProgramWindow::motionTimeline()
{
    if (!timeline_) {
        timeline_ = new MotionTimelineWindow(recorder_, state_.PatternTable, this);
        connect(timeline_, &MotionTimelineWindow::lineChosen, this, [this](int line) {
            activateWindow();
            selectLine(line);
        });
    }
    return *timeline_;
}

void ProgramWindow::followRunRecord()
{
    // A record begins with the first Go in real simulation after an
    // assembly and ends with the run (and its wait for the chip). A later Go
    // (after a breakpoint, Stop or Abort) goes on with the same record; a Go
    // that only rests on the halt again adds nothing to it.
    const bool active = sim_.runTimerActive();
    const bool began = active && !runTimerWasActive_;
    runTimerWasActive_ = active;
    if (began && sim_.state().mode == SimulationMode::Real && !sim_.restingOnHalt()) {
        if (recorder_.trace().empty())
            recorder_.start();
        else
            recorder_.resume();
    } else if (recorder_.recording() && !active && !sim_.busy()) {
        recorder_.stop();
    } else {
        return;
    }
    explainStaWait(); // a run that ended waits for nothing
    if (timeline_ && timeline_->isVisible())
        timeline_->refresh();
}

void ProgramWindow::recordServiceTick()
{
    if (!recorder_.recording())
        return;
    recorder_.serviceTick(state_.link().registers(), sim_.state().currentLine);
    // The run rests on its halt until Stop: the record of the run ends there.
    if (sim_.restingOnHalt())
        recorder_.stop();
    if (timeline_ && timeline_->isVisible())
        timeline_->refresh();
}

void ProgramWindow::explainStaWait()
{
    const uint32_t scm = regmap::scmCode(uint32_t(state_.link().registerValue(regmap::RSTS)));
    const bool waiting = recorder_.recording() && scm == pattern::kScmWaitingForSta;
    if (waiting) {
        staWaitNotice_ = tr("Line %1 waits for the STA input - to start without STA: Abort, switch AI on, ASM, Execution")
                             .arg(sim_.state().currentLine);
        if (statusBar()->currentMessage() != staWaitNotice_)
            statusBar()->showMessage(staWaitNotice_);
    } else if (!staWaitNotice_.isEmpty()) {
        if (statusBar()->currentMessage() == staWaitNotice_)
            statusBar()->clearMessage();
        staWaitNotice_.clear();
    }
}

void ProgramWindow::explainHaltRest()
{
    const bool resting = sim_.runTimerActive() && sim_.restingOnHalt();
    if (resting) {
        haltNotice_ = tr("The program rests on its HALT at line %1; Stop ends the run.")
                          .arg(sim_.lineOf(sim_.state().pc));
        if (statusBar()->currentMessage() != haltNotice_)
            statusBar()->showMessage(haltNotice_);
    } else if (!haltNotice_.isEmpty()) {
        if (statusBar()->currentMessage() == haltNotice_)
            statusBar()->clearMessage();
        haltNotice_.clear();
    }
}

// --- the simulator's host ---------------------------------------------------

void ProgramWindow::pumpEvents()
{
    // This window's own timers rest while events run, so that neither can
    // re-enter the simulator during a wait; the main window's service timer
    // keeps running and serves the posted requests.
    const bool patternTimer = Timer2.isActive();
    Timer1.stop();
    Timer2.stop();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
    if (sim_.runTimerActive())
        Timer1.start(sim_.state().runInterval);
    if (patternTimer)
        Timer2.start(100);
}

int64_t ProgramWindow::clockMs() { return clock ? clock() : monotonic_.elapsed(); }

void ProgramWindow::showMessage(int n) { ShowMessage(text(n)); }

int ProgramWindow::askYesNo(int n) { return AskYesNo(text(n)); }

void ProgramWindow::registerChanged(int r)
{
    if (r >= 0 && r < 16)
        Form17->showRegister(r, sim_.state().reg[std::size_t(r)]);
}

void ProgramWindow::currentLineChanged(int, int line)
{
    applyColours();
    if (line >= 0) {
        QTextCursor c(mm1->document()->findBlockByNumber(line));
        mm1->setTextCursor(c);
        mm1->ensureCursorVisible();
    }
    refreshLabels();
}

void ProgramWindow::caretToTextStart()
{
    QTextCursor c = mm1->textCursor();
    c.movePosition(QTextCursor::Start);
    mm1->setTextCursor(c);
}

void ProgramWindow::focusEditor() { mm1->setFocus(); }

void ProgramWindow::setRunTimer(int ms)
{
    if (ms > 0)
        Timer1.start(ms);
    else
        Timer1.stop();
}

void ProgramWindow::controlsChanged()
{
    const bool stepGo = sim_.stepGoEnabled();
    const bool busy = sim_.busy();
    for (QToolButton *b : {BT_step, BT_go})
        b->setEnabled(stepGo);
    ExecutionE1->setEnabled(stepGo);
    StepexecutionS1->setEnabled(stepGo);
    BT_Assenble->setEnabled(!busy);
    assembleA1->setEnabled(!busy);
    BreakOnOff1->setEnabled(!sim_.runTimerActive());
    // Project operations, the data file import and the EEPROM writes follow the run.
    state_.setProgramRunning(sim_.runTimerActive());
    followRunRecord();
    explainHaltRest();
    BT_Abort->setEnabled(sim_.state().mode == SimulationMode::Real);
    if (mm1->isReadOnly() != busy) {
        mm1->setReadOnly(busy);
        QPalette p = mm1->palette();
        p.setColor(QPalette::Base, busy ? kRunningBackground : palette().color(QPalette::Base));
        mm1->setPalette(p);
    }
}

void ProgramWindow::setDesignerGoEnabled(bool on)
{
    state_.setDesignerGoAllowed(on);
}

void ProgramWindow::showWaitTime(int elapsedMs)
{
    timeX->setText(elapsedMs < 0 ? QString() : tr("WAIT tiem = %1msec").arg(elapsedMs));
}

void ProgramWindow::showChipWaitNotice(int phase)
{
    timeX->setStyleSheet(phase == 0 ? QString() : QStringLiteral("color: red;"));
    timeX->setText(phase == 1 ? text(seqprog::kMsgChipBusyNotice) : QString());
}

void ProgramWindow::stoppedAtBreakpoint(int line)
{
    statusBar()->showMessage(tr("Stopped at breakpoint, line %1").arg(line));
}

bool ProgramWindow::interruptChecked() const { return Form17->CB_int->isChecked(); }

// --- assembling and colours -------------------------------------------------

QStringList ProgramWindow::editorLines() const { return mm1->toPlainText().split(QLatin1Char('\n')); }

void ProgramWindow::setEditorText(const QStringList &lines)
{
    loading_ = true;
    mm1->setPlainText(lines.join(QLatin1Char('\n')));
    loading_ = false;
}

bool ProgramWindow::patternDefined(int n) const
{
    return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(state_.PatternTable[std::size_t(n)]);
}

void ProgramWindow::BT_AssenbleClick()
{
    if (sim_.busy())
        return;
    statusBar()->clearMessage();
    sim_.prepareAssembly();
    // The motion record belongs to the program as it was assembled.
    recorder_.clear();
    if (timeline_ && timeline_->isVisible())
        timeline_->refresh();
    EditorState = 1;
    const int result = assembleProgram();
    sim_.afterAssembly();
    if (result != 0) {
        EditorState = 0;
        return;
    }
    EditorState = 2;
    sim_.step(); // resets to address 0 and shows its line
    const int state = programModState();
    setProgramModState(state == 1 || state == 2 || state == 10 ? 10 : 0);
}

int ProgramWindow::assembleProgram()
{
    const seqprog::AssemblyResult r =
        seqprog::assemble(editorLines(), commands_, [this](int n) { return patternDefined(n); });
    // Every assembly clears the breakpoints, a failed one too.
    sim_.clearBreakpoints();
    if (!r.ok) {
        sim_.setAssembled(false);
        makePlain();
        // The selected line shows where; the message is the assembler's own.
        selectLine(r.errorLine);
        // A pattern run in the designer is not yet in the table: the status
        // line says where patterns come from.
        if (r.errorMessage == seqprog::kMsgPatternUndefined)
            statusBar()->showMessage(tr(kPatternDefinedWhere));
        ShowMessage(r.errorMessage ? text(r.errorMessage) : QCoreApplication::translate("Assembler", r.errorText));
        return -1;
    }
    sim_.setProgram(r.image, r.addressLines);
    QString error;
    if (!seqprog::writeProgramImage(imagePath_, r.image, &error)) {
        // Step and Go stay off: the program would not match its image file.
        sim_.setAssembled(false);
        makePlain();
        ShowMessage(text(seqprog::kMsgImageNotCreated));
        return -1;
    }
    codeLines_.clear();
    for (std::size_t i = 0; i < r.codeLines.size(); ++i)
        if (r.codeLines[i])
            codeLines_.push_back(int(i));
    applyColours();
    sim_.setAssembled(true);
    return 0;
}

void ProgramWindow::makePlain()
{
    codeLines_.clear();
    mm1->setExtraSelections({});
}

void ProgramWindow::applyColours()
{
    const int before = EditorState;
    EditorState = 3;
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(qsizetype(codeLines_.size()));
    const int current = sim_.state().currentLine;
    for (const int line : codeLines_) {
        const QTextBlock block = mm1->document()->findBlockByNumber(line);
        if (!block.isValid())
            continue;
        const bool onBreak = sim_.breakpoint(line);
        QColor fg = Qt::black;
        QColor bg = onBreak ? kBreakLine : kCodeLine;
        if (line == current) {
            fg = onBreak ? Qt::black : Qt::white;
            bg = onBreak ? kCurrentOnBreak : kCurrentLine;
        }
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(block);
        s.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        s.format.setBackground(bg);
        s.format.setForeground(fg);
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(s);
    }
    mm1->setExtraSelections(selections);
    // Colouring keeps the caret where it is, with no selection.
    QTextCursor c = mm1->textCursor();
    if (c.hasSelection()) {
        c.clearSelection();
        mm1->setTextCursor(c);
    }
    mm1->setFocus();
    EditorState = before;
}

void ProgramWindow::selectLine(int line)
{
    const QTextBlock block = mm1->document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    mm1->setFocus();
    mm1->setTextCursor(c);
    mm1->ensureCursorVisible();
}

void ProgramWindow::onTextChanged()
{
    if (EditorState == 3)
        return;
    if (EditorState == 2) {
        EditorState = 0;
        makePlain();
    }
    // Every change the user makes counts, typed or not (a drop or a paste
    // with the mouse too), so that closing never loses it unasked.
    if (!loading_)
        setProgramModState(2);
    sim_.setAssembled(false);
}

void ProgramWindow::refreshLabels()
{
    LinuNum->setText(tr("Line = [%1]").arg(mm1->textCursor().blockNumber(), 5));
    mm_mode->setProperty("overwriteMode", overwrite_);
    mm_mode->setText(QStringLiteral("[ ") + text(overwrite_ ? 301 : 300) + QStringLiteral(" ]"));
    mm_mode->setStyleSheet(overwrite_ ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
}

void ProgramWindow::setProgramModState(int value)
{
    state_.setProgramModState(value);
}

void ProgramWindow::showProgramModState(int value)
{
    BT_sv->setEnabled(value != 0);
    SaveProgramR1->setEnabled(value != 0);
}

// --- editor aids ------------------------------------------------------------

void ProgramWindow::insertLine(const QString &line)
{
    if (sim_.busy())
        return; // the editor is read-only during a run or step
    if (EditorState == 2) {
        EditorState = 0;
        makePlain();
    }
    const int firstVisible = mm1->verticalScrollBar()->value();
    QTextCursor c = mm1->textCursor();
    c.clearSelection();
    c.movePosition(QTextCursor::StartOfBlock);
    c.insertText(line + QLatin1Char('\n'));
    mm1->setTextCursor(c); // at the start of the line the caret was on
    mm1->verticalScrollBar()->setValue(firstVisible);
    setProgramModState(2);
}

bool ProgramWindow::askInput(const QString &prompt, int minimum, int maximum, QString *value)
{
    Form18->minimum = minimum;
    Form18->maximum = maximum;
    const bool ok = Form18->ask(prompt);
    if (ok)
        *value = Form18->text();
    return ok;
}

void ProgramWindow::insertWait(bool milliseconds)
{
    QString value;
    const bool ok = askInput(text(milliseconds ? 354 : 353), 1, milliseconds ? 15 : 255, &value);
    Form18->maximum = 255;
    if (ok)
        insertLine(milliseconds ? seqprog::millisecondWaitLine(value) : seqprog::waitLine(value));
}

void ProgramWindow::insertRegister(int r)
{
    QString value;
    // The register items take whatever limits the last prompt left.
    if (askInput(text(351), Form18->minimum, Form18->maximum, &value))
        insertLine(seqprog::registerLine(r, value));
}

void ProgramWindow::insertJump(const QString &head)
{
    QString label;
    const bool ok = askInput(text(352), -1, Form18->maximum, &label);
    Form18->minimum = 1;
    if (ok)
        insertLine(seqprog::jumpLine(head, label));
}

void ProgramWindow::insertLabel()
{
    QString name;
    const bool ok = askInput(tr("Jump Label input"), -1, Form18->maximum, &name);
    Form18->minimum = 1;
    if (ok)
        insertLine(seqprog::labelLine(name));
}

void ProgramWindow::insertPattern()
{
    if (!pickPattern)
        return;
    const PatternPick pick = pickPattern(state_.CurrentFileName);
    if (pick.cancelled || pick.number < 0 || pick.number >= pattern::kPatternCount)
        return;
    insertLine(seqprog::patternLine(pick.number, pick.staEdge, state_.PatternTable[std::size_t(pick.number)].comment));
}

void ProgramWindow::BT_stepClick()
{
    statusBar()->clearMessage();
    sim_.step();
}

void ProgramWindow::BT_goClick()
{
    statusBar()->clearMessage();
    sim_.go();
}

void ProgramWindow::BreakOnOffClick() { toggleBreakpoint(mm1->textCursor().blockNumber()); }

void ProgramWindow::showInsertMenuAt(const QPoint &viewportPos)
{
    // The right click moves the caret first, so that every item of the menu,
    // the insertions and Break On/Off alike, acts on the line clicked.
    mm1->setTextCursor(mm1->cursorForPosition(viewportPos));
    PopupMenu1->popup(mm1->viewport()->mapToGlobal(viewportPos));
}

// The keys of the tool buttons, after their hints.
void ProgramWindow::showKeysInTips()
{
    const std::pair<QToolButton *, QAction *> keyed[] = {
        {BT_Assenble, assembleA1}, {BT_step, StepexecutionS1}, {BT_go, ExecutionE1}, {BT_brk, stopAction}};
    for (const auto &[button, action] : keyed)
        button->setToolTip(QStringLiteral("%1 (%2)").arg(button->toolTip(),
                                                         action->shortcut().toString(QKeySequence::NativeText)));
}

void ProgramWindow::toggleBreakpoint(int line)
{
    if (EditorState != 2 || sim_.runTimerActive())
        return;
    EditorState = 3;
    if (!sim_.lineHasCode(line)) {
        EditorState = 2;
        ShowMessage(tr("This line is not command."));
        return;
    }
    sim_.setBreakpoint(line, !sim_.breakpoint(line));
    EditorState = 2;
    applyColours();
}

void ProgramWindow::searchClick()
{
    FindDialog1->show();
    FindDialog1->raise();
    findText->setFocus();
    findText->selectAll();
}

bool ProgramWindow::findNext()
{
    const QTextCursor c = mm1->textCursor();
    seqprog::FindOptions o;
    o.down = findDown->isChecked();
    o.matchCase = findMatchCase->isChecked();
    o.wholeWord = findWholeWord->isChecked();
    int from = c.position();
    if (c.hasSelection())
        from = o.down ? c.selectionEnd() : c.selectionStart() - 1;
    const QString what = findText->text();
    const int at = seqprog::findText(mm1->toPlainText(), what, from, o);
    if (at < 0) {
        ShowMessage(text(302));
        return false;
    }
    QTextCursor found(mm1->document());
    found.setPosition(at);
    found.setPosition(at + int(what.size()), QTextCursor::KeepAnchor);
    mm1->setFocus();
    mm1->setTextCursor(found);
    mm1->ensureCursorVisible();
    return true;
}

void ProgramWindow::selectMode(SimulationMode mode)
{
    sim_.setMode(mode);
    const bool real = mode == SimulationMode::Real;
    VirtualsimulationK1->setChecked(!real);
    RealsimulationR1->setChecked(real);
    RIm->setChecked(real);
}

void ProgramWindow::showExcitation(bool on) { Ex_state->setChecked(on); }

void ProgramWindow::BT_regMouseDown()
{
    // Beside this window, wholly on its screen.
    if (const QScreen *screen = this->screen())
        Form17->move(placeNear(frameGeometry(), Form17->frameGeometry().size(), screen->availableGeometry()));
    Form17->show();
    Form17->raise();
}

// --- program files ----------------------------------------------------------

void ProgramWindow::setCaption() { setWindowTitle(QFileInfo(imagePath_).fileName()); }

bool ProgramWindow::loadSource(const QString &path)
{
    QStringList lines;
    QString error;
    if (!seqprog::readProgramSource(path, &lines, &error)) {
        ShowMessage(tr("Cannot read [%1] : %2").arg(path, error));
        return false;
    }
    EditorState = 0;
    makePlain();
    setEditorText(lines);
    return true;
}

QStringList ProgramWindow::withHeader()
{
    QStringList lines = editorLines();
    if (seqprog::insertProgramHeader(&lines, state_.CurrentFileName)) {
        // Into the editor text itself, above the existing lines.
        QTextCursor c(mm1->document());
        c.movePosition(QTextCursor::Start);
        loading_ = true;
        c.insertText(seqprog::programHeader(state_.CurrentFileName).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        loading_ = false;
    }
    return lines;
}

void ProgramWindow::setProject(const QString &folder, const QString &name)
{
    projectFolder_ = folder;
    projectName_ = name;
}

void ProgramWindow::LoadProjectProgram(const QString &folder, const QString &name)
{
    setProject(folder, name);
    EditorState = 0;
    makePlain();
    setEditorText({});
    imagePath_ = QDir(folder).filePath(name + QStringLiteral(".sdc"));
    const QString source = QDir(folder).filePath(name + QStringLiteral(".vaz"));
    if (QFileInfo::exists(source))
        loadSource(source);
    setProgramModState(0);
    setCaption();
}

bool ProgramWindow::SaveProgram()
{
    if (projectName_.isEmpty())
        return false; // no project: nowhere to save
    const QDir folder(projectFolder_);
    imagePath_ = folder.filePath(projectName_ + QStringLiteral(".sdc"));
    const QString source = folder.filePath(projectName_ + QStringLiteral(".vaz"));
    state_.CurrentFileName = QFileInfo(source).fileName();
    const QStringList lines = withHeader();
    const bool written = seqprog::writeProgramSource(source, lines);
    if (written) {
        const int state = programModState();
        setProgramModState(state == 1 || state == 2 || state == 20 ? 20 : 0);
    } else {
        // The text stays in the editor and the program stays modified.
        ShowMessage(tr("Not Make [%1.vaz] file !!").arg(projectName_));
    }
    setCaption();
    return written;
}

void ProgramWindow::BT_ldClick()
{
    if (sim_.runTimerActive()) {
        ShowMessage(text(10));
        return;
    }
    // The project now holds an imported program that still has to be saved
    // under the project's name.
    loadChosenSource(1);
}

void ProgramWindow::LoadProgramFromMainMenu() { loadChosenSource(0); }

void ProgramWindow::loadChosenSource(int modStateAfter)
{
    if (programModState() != 0 && AskYesNo(text(40)) == 1)
        SaveProgram();
    const QString chosen = chooseFile(tr(kFileSelectTitle), tr(kProgramFilter), false);
    if (chosen.isEmpty())
        return;
    const QString path = seqprog::withDefaultExtension(chosen, QStringLiteral(".vaz"));
    if (!loadSource(path))
        return;
    imagePath_ = seqprog::imagePathForSource(path);
    setProgramModState(modStateAfter);
    setCaption();
}

void ProgramWindow::SaveProgramFromMainMenu()
{
    QString path;
    for (;;) {
        const QString chosen = chooseFile(tr(kFileSelectTitle), tr(kSaveFilter), true);
        if (chosen.isEmpty())
            return;
        path = seqprog::withDefaultExtension(chosen, QStringLiteral(".vaz"));
        if (!QFileInfo::exists(path) || AskYesNo(tr("Do you overwrite ?")) == 1)
            break;
    }
    const QStringList lines = withHeader();
    imagePath_ = seqprog::imagePathForSource(path);
    if (!seqprog::writeProgramSource(path, lines)) {
        ShowMessage(tr("Not Make [%1] file !!").arg(path));
    } else {
        setProgramModState(0);
    }
    setCaption();
}

// --- events -----------------------------------------------------------------

bool ProgramWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mm1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QTextCursor c = mm1->textCursor();
        keySelectionStart_ = c.selectionStart();
        keySelectionLength_ = c.selectionEnd() - c.selectionStart();
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Nothing is restored: the key only empties the history.
            mm1->document()->clearUndoRedoStacks();
            return true;
        }
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            overwrite_ = !overwrite_;
            mm1->setOverwriteMode(overwrite_);
            refreshLabels();
            return true;
        }
    } else if (watched == mm1 && event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && keySelectionLength_ > 0 &&
            !key->isAutoRepeat()) {
            QTextCursor c = mm1->textCursor();
            c.setPosition(std::min(keySelectionStart_, int(mm1->document()->characterCount()) - 1));
            mm1->setTextCursor(c);
            keySelectionLength_ = 0;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void ProgramWindow::showEvent(QShowEvent *e)
{
    showAiFlag();
    QMainWindow::showEvent(e);
}

void ProgramWindow::showAiFlag() { AIm->setChecked(state_.aiFlag()); }

void ProgramWindow::closeEvent(QCloseEvent *e)
{
    FindDialog1->hide();
    // Closing hides the window only: a run or step goes on without it.
    if (sim_.runTimerActive() || sim_.busy())
        emit statusNotice(tr("The program still runs; reopen its window to stop it."));
    QMainWindow::closeEvent(e);
}

void ProgramWindow::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    // Narrower than the tool row fits is refused.
    if (width() < kMinimumWidth)
        resize(kMinimumWidth + 10, height());
}

int ProgramWindow::programModState() const { return state_.programModState(); }

QString ProgramWindow::currentFileName() const { return state_.CurrentFileName; }

seqprog::SimulatorNeeds ProgramWindow::simulatorNeeds()
{
    seqprog::SimulatorNeeds needs;
    needs.pumpEvents = [this] { pumpEvents(); };
    needs.clockMs = [this] { return clockMs(); };
    needs.askYesNo = [this](int n) { return askYesNo(n); };
    needs.interruptChecked = [this] { return interruptChecked(); };
    return needs;
}

void ProgramWindow::followSimulator()
{
    using seqprog::Simulator;
    connect(&sim_, &Simulator::message, this, &ProgramWindow::showMessage);
    connect(&sim_, &Simulator::registerChanged, this, &ProgramWindow::registerChanged);
    connect(&sim_, &Simulator::currentLineChanged, this, &ProgramWindow::currentLineChanged);
    connect(&sim_, &Simulator::caretToTextStart, this, &ProgramWindow::caretToTextStart);
    connect(&sim_, &Simulator::focusEditor, this, &ProgramWindow::focusEditor);
    connect(&sim_, &Simulator::runTimerChanged, this, &ProgramWindow::setRunTimer);
    connect(&sim_, &Simulator::controlsChanged, this, &ProgramWindow::controlsChanged);
    connect(&sim_, &Simulator::designerGoEnabledChanged, this, &ProgramWindow::setDesignerGoEnabled);
    connect(&sim_, &Simulator::waitTimeShown, this, &ProgramWindow::showWaitTime);
    connect(&sim_, &Simulator::chipWaitNoticeShown, this, &ProgramWindow::showChipWaitNotice);
    connect(&sim_, &Simulator::stoppedAtBreakpoint, this, &ProgramWindow::stoppedAtBreakpoint);
    connect(&sim_, &Simulator::patternPosted, this,
            [this](int pattern, int line) { recorder_.patternPosted(pattern, line); });
    connect(&sim_, &Simulator::timedWaitBegan, this, [this](int ms, int line) { recorder_.waitBegan(ms, line); });
    connect(&sim_, &Simulator::timedWaitEnded, this, [this] { recorder_.waitEnded(); });
}
