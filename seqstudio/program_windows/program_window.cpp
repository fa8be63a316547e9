/*
 * Runs the program window: a source editor, the assembler, and a simulator that steps and runs the
 * assembled program, with a motion record of real runs. The simulator (sim_) calls back through
 * SimulatorNeeds for event pumping, the clock, yes/no questions and the interrupt box. It reports
 * through signals that followSimulator routes to colouring, timers, controls and notices.
 * editorState_ tracks whether the editor's colours match an assembled program: assemble moves it
 * through Assembling to Coloured, any edit drops it to Plain, and Recolouring makes onTextChanged
 * ignore changes while colours are applied.
 */
#include "program_windows/program_window.h"

#include "base/window_placement.h"
#include "common/bit_fields.h"
#include "core/app_state.h"
#include "i18n/message_service.h"
#include "pattern/designer_rules.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "program/editor_aids.h"
#include "program/program_files.h"
#include "program_windows/input_box_dialog.h"
#include "program_windows/motion_timeline_window.h"
#include "program_windows/program_editor_widget.h"
#include "program_windows/program_find_dialog.h"
#include "program_windows/register_viewer_window.h"
#include "shared_windows/retranslate_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using seqprog::ProgramChanges;
using seqprog::SimulationMode;

namespace {

constexpr const char *kProgramFilter = QT_TRANSLATE_NOOP("ProgramWindow", "Program set files(*.vaz *.VAZ);;All files(*)");
constexpr const char *kSaveFilter = QT_TRANSLATE_NOOP("ProgramWindow", "Program files(*.vaz *.VAZ);;All files(*)");
constexpr const char *kFileSelectTitle = QT_TRANSLATE_NOOP("ProgramWindow", "Program file select");
constexpr const char *kPatternDefinedWhere = QT_TRANSLATE_NOOP(
    "ProgramWindow", "A pattern is defined when the pattern designer saves it (Save) or a data file is loaded.");

} // namespace

ProgramWindow::ProgramWindow(AppState &state, const CommandTable &commands, QWidget *parent)
    : QMainWindow(parent), state_(state), commands_(commands), sim_(state.link(), simulatorNeeds()),
      runTimer_(new QTimer(this)), patternTimer_(new QTimer(this)),
      registerViewer_(new RegisterViewerWindow(this)), inputBox_(new InputBoxDialog(this)),
      findDialog_(new ProgramFindDialog(this)), pickDialog_(new PatternPickDialog(state.PatternTable, this)),
      recorder_(state.PatternTable, [this] { return clockMs(); }),
      imagePath_(QString::fromLatin1(seqprog::kDefaultImagePath))
{
    setObjectName(QStringLiteral("TForm16"));
    Retranslated(this, [this] { setWindowTitle(tr("  Program")); });
    monotonic_.start();
    ui_.setupUi(this);
    // Must follow setupUi, because one simulator connection targets ui_.editor.
    followSimulator();
    // pickPattern and chooseFile are replaceable function members; these defaults use the list
    // dialog and the shared file chooser.
    pickPattern = [this](const QString &fileName) { return pickDialog_->pick(fileName); };
    chooseFile = [this](const QString &title, const QString &filter, bool save) {
        return patternfiles::chooseFile(save, title, filter, state_.documentsFolder(), this);
    };

    connectToolRow();
    connectMenus();
    connectInsertMenu();
    connectEditor();
    connect(findDialog_, &ProgramFindDialog::findNextRequested, this, &ProgramWindow::findNext);

    runTimer_->setObjectName(QStringLiteral("Timer1"));
    connect(runTimer_, &QTimer::timeout, this, [this] {
        // Each tick advances the run; the argument tells the simulator whether the editor still
        // shows the assembled colours.
        sim_.runTimerTick(editorState_ == EditorState::Coloured);
        explainHaltRest();
    });
    patternTimer_->setObjectName(QStringLiteral("Timer2"));
    connect(patternTimer_, &QTimer::timeout, this, [this] { sim_.patternTimerTick(); });
    // The pattern timer runs every 100 ms from construction on, whether or not a program runs.
    patternTimer_->start(100);

    setMinimumWidth(kMinimumWidth);
    resize(680, 560);
    // Centres the window on the primary screen's free area; with no screen the window stays where
    // Qt puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Starts in virtual simulation; selectMode also brings the menu checks and the switch into
    // line.
    selectMode(SimulationMode::Virtual);
    connectAppState();
    // Shows the shared change state right away, since the signal connected just above reports only
    // later changes.
    showProgramChanges(state_.programChanges());
    controlsChanged();
    Retranslated(this, [this] { refreshLabels(); });
}

ProgramWindow::~ProgramWindow()
{
    // Stops both timers first, so neither fires into the simulator again.
    runTimer_->stop();
    patternTimer_->stop();
}

QString ProgramWindow::text(int n) const { return state_.languageText(n); }

void ProgramWindow::connectToolRow()
{
    connect(ui_.importProgram, &QToolButton::clicked, this, &ProgramWindow::importProgram);
    connect(ui_.saveProgram, &QToolButton::clicked, this, &ProgramWindow::saveProgram);
    connect(ui_.insertPattern, &QToolButton::clicked, this, &ProgramWindow::insertPattern);
    // On release the insert menu pops up at the mouse, the same menu the editor's context menu
    // shows.
    connect(ui_.insertCommand, &QToolButton::released, this, [this] { ui_.insertMenu->popup(QCursor::pos()); });
    connect(ui_.assemble, &QToolButton::clicked, this, &ProgramWindow::assemble);
    connect(ui_.step, &QToolButton::clicked, this, &ProgramWindow::step);
    connect(ui_.go, &QToolButton::clicked, this, &ProgramWindow::go);
    connect(ui_.stop, &QToolButton::clicked, this, &ProgramWindow::stop);
    connect(ui_.abort, &QToolButton::clicked, this, &ProgramWindow::abort);
    connect(ui_.registers, &QToolButton::pressed, this, &ProgramWindow::showRegisterViewer);
    connect(ui_.aiSwitch, &QToolButton::clicked, this, [this](bool on) { state_.setAiFlag(on); });
    connect(ui_.realSwitch, &QToolButton::clicked, this, [this] {
        // Toggles from the simulator's current mode, not from the button's own check state.
        selectMode(sim_.state().mode == SimulationMode::Real ? SimulationMode::Virtual : SimulationMode::Real);
    });
    // The button passes -1 to the simulator's changeExcitation; the menu items pass 1 and 0.
    connect(ui_.excitation, &QToolButton::clicked, this, [this] { changeExcitation(-1); });
}

void ProgramWindow::connectMenus()
{
    connect(ui_.importAction, &QAction::triggered, this, &ProgramWindow::importProgram);
    connect(ui_.saveAction, &QAction::triggered, this, &ProgramWindow::saveProgram);
    connect(ui_.escapeAction, &QAction::triggered, this, &QWidget::close);
    connect(ui_.assembleAction, &QAction::triggered, this, &ProgramWindow::assemble);
    connect(ui_.goAction, &QAction::triggered, this, &ProgramWindow::go);
    connect(ui_.stepAction, &QAction::triggered, this, &ProgramWindow::step);
    connect(ui_.findAction, &QAction::triggered, findDialog_, &ProgramFindDialog::present);
    connect(ui_.stopAction, &QAction::triggered, this, &ProgramWindow::stop);
    connect(ui_.resetAction, &QAction::triggered, this, [this] { sim_.resetModule(); });
    connect(ui_.registersAction, &QAction::triggered, this, &ProgramWindow::showRegisterViewer);
    connect(ui_.timelineAction, &QAction::triggered, this, &ProgramWindow::showMotionTimeline);
    connect(ui_.virtualAction, &QAction::triggered, this, [this] { selectMode(SimulationMode::Virtual); });
    connect(ui_.realAction, &QAction::triggered, this, [this] { selectMode(SimulationMode::Real); });
    connect(ui_.excitationOnAction, &QAction::triggered, this, [this] { changeExcitation(1); });
    connect(ui_.excitationOffAction, &QAction::triggered, this, [this] { changeExcitation(0); });
    auto *find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(find, &QShortcut::activated, findDialog_, &ProgramFindDialog::present);
}

void ProgramWindow::connectInsertMenu()
{
    connect(ui_.patternItem, &QAction::triggered, this, &ProgramWindow::insertPattern);
    connect(ui_.waitItem, &QAction::triggered, this, [this] { insertWait(false); });
    connect(ui_.waitMsItem, &QAction::triggered, this, [this] { insertWait(true); });
    connect(ui_.excitationOnItem, &QAction::triggered, this, [this] { insertLine(QStringLiteral("EX_ON")); });
    connect(ui_.excitationOffItem, &QAction::triggered, this, [this] { insertLine(QStringLiteral("EX_OFF")); });
    // Each register index r gets its own insert, DEC and JNZ items. For example, r = 2 inserts
    // "DEC2", or asks for a label after "JNZ REG2".
    for (int r = 0; r < int(ui_.registerItems.size()); ++r) {
        connect(ui_.registerItems[std::size_t(r)], &QAction::triggered, this, [this, r] { insertRegister(r); });
        connect(ui_.decrementItems[std::size_t(r)], &QAction::triggered, this,
                [this, r] { insertLine(QStringLiteral("DEC%1").arg(r)); });
        connect(ui_.jnzItems[std::size_t(r)], &QAction::triggered, this,
                [this, r] { insertJump(QStringLiteral("JNZ REG%1").arg(r)); });
    }
    connect(ui_.jmpItem, &QAction::triggered, this, [this] { insertJump(QStringLiteral("JMP")); });
    connect(ui_.jpiItem, &QAction::triggered, this, [this] { insertJump(QStringLiteral("JPI")); });
    connect(ui_.haltItem, &QAction::triggered, this, [this] { insertLine(QStringLiteral("HALT")); });
    connect(ui_.labelItem, &QAction::triggered, this, &ProgramWindow::insertLabel);
    connect(ui_.breakpointItem, &QAction::triggered, this, &ProgramWindow::toggleBreakpointAtCaret);
}

void ProgramWindow::connectEditor()
{
    ProgramEditor *editor = ui_.editor;
    connect(editor, &QWidget::customContextMenuRequested, this, &ProgramWindow::showInsertMenuAt);
    connect(editor, &QPlainTextEdit::textChanged, this, &ProgramWindow::onTextChanged);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &ProgramWindow::refreshLabels);
    connect(editor, &ProgramEditor::overwriteModeToggled, this, &ProgramWindow::refreshLabels);
    // A click in the margin puts the caret on that line, as a click in the
    // text does, and toggles its breakpoint.
    connect(editor, &ProgramEditor::gutterClicked, this, [this](int line) {
        // Ignored while the run timer is active; toggleBreakpoint refuses then as well.
        if (sim_.runTimerActive())
            return;
        ui_.editor->setTextCursor(QTextCursor(ui_.editor->document()->findBlockByNumber(line)));
        toggleBreakpointAtCaret();
    });
}

void ProgramWindow::connectAppState()
{
    connect(&state_, &AppState::programChangesChanged, this, &ProgramWindow::showProgramChanges);
    connect(&state_, &AppState::aiFlagChanged, this, &ProgramWindow::showAiFlag);
    connect(&state_, &AppState::excitationIndicatorsChanged, this, &ProgramWindow::showExcitation);
    connect(&state_, &AppState::programTimerStopRequested, this, &ProgramWindow::stopRunTimerFromService);
    // Two slots on one signal run in connection order: the tick is recorded first, then the STA
    // notice is checked against the new registers.
    connect(&state_, &AppState::registersRefreshed, this, &ProgramWindow::recordServiceTick);
    connect(&state_, &AppState::registersRefreshed, this, &ProgramWindow::explainStaWait);
    connect(&state_, &AppState::hardwareGroupChanged, this, [this](bool enabled) {
        // Losing the hardware group ends any running record and the simulator's run.
        if (!enabled)
            endRunOnLostLink();
    });
}

void ProgramWindow::changeExcitation(int change)
{
    sim_.changeExcitation(change);
    // Bit 0 of the link's RIOP value sets the excitation button's check.
    showExcitation(int64_t(state_.link().riopValue()) & 1);
}

// --- the motion timeline ----------------------------------------------------

MotionTimelineWindow &ProgramWindow::motionTimeline()
{
    // Created on first use and reused afterwards, so a window that never shows the timeline never
    // builds one.
    if (!timeline_) {
        timeline_ = new MotionTimelineWindow(recorder_, state_.PatternTable, this);
        connect(timeline_, &MotionTimelineWindow::lineChosen, this, [this](int line) {
            // A chosen line brings this window forward and selects that editor line.
            activateWindow();
            ui_.editor->selectLine(line);
        });
    }
    return *timeline_;
}

void ProgramWindow::showMotionTimeline()
{
    MotionTimelineWindow &w = motionTimeline();
    w.refresh();
    // Beside this window on its first showing (over it, not over the main
    // window, when the screen has no free place); later where the user left it.
    if (!timelinePlaced_) {
        if (const QScreen *screen = this->screen())
            w.move(placeNear(frameGeometry(), w.frameGeometry().size(), screen->availableGeometry()));
        timelinePlaced_ = true;
    }
    w.show();
    w.raise();
}

void ProgramWindow::followRunRecord()
{
    // A record begins with the first Go in real simulation after an
    // assembly and ends with the run (and its wait for the chip). A later Go
    // (after a breakpoint, Stop or Abort) goes on with the same record; a Go
    // that only rests on the halt again adds nothing to it.
    const bool active = sim_.runTimerActive();
    // began is true only on the call where the run timer turns from off to on; runTimerWasActive_
    // holds the previous call's state.
    const bool began = active && !runTimerWasActive_;
    runTimerWasActive_ = active;
    // Virtual runs and a Go that only rests on the halt start nothing. An empty trace starts a new
    // record; otherwise the same record resumes.
    if (began && sim_.state().mode == SimulationMode::Real && !sim_.restingOnHalt()) {
        if (recorder_.trace().empty())
            recorder_.start();
        else
            recorder_.resume();
    } else if (recorder_.recording() && !active && !sim_.busy()) {
        // Reached once the run timer is off and the simulator is no longer busy, so a wait for the
        // chip keeps the record open.
        recorder_.stop();
    } else {
        // Nothing changed: notices and the timeline stay as they are.
        return;
    }
    explainStaWait(); // a run that ended waits for nothing
    if (timeline_ && timeline_->isVisible())
        timeline_->refresh();
}

void ProgramWindow::endRunOnLostLink()
{
    // The record ends where the module last answered, and says why.
    if (recorder_.recording()) {
        recorder_.linkLost();
        // The time is the last sample in seconds with one decimal; for example, 12345 ms shows as
        // 12.3.
        statusBar()->showMessage(tr("The run ended at %1 s: the link to the module was lost.")
                                     .arg(recorder_.trace().lastTimeMs() / 1000.0, 0, 'f', 1));
        if (timeline_ && timeline_->isVisible())
            timeline_->refresh();
    }
    // The simulator is told in every case, whether or not a record runs.
    sim_.linkLost();
}

void ProgramWindow::recordServiceTick()
{
    if (!recorder_.recording())
        return;
    // Each service tick samples the link's registers together with the simulator's current line.
    recorder_.serviceTick(state_.link().registers(), sim_.state().currentLine);
    // The run rests on its halt until Stop: the record of the run ends there.
    if (sim_.restingOnHalt())
        recorder_.stop();
    if (timeline_ && timeline_->isVisible())
        timeline_->refresh();
}

void ProgramWindow::explainStaWait()
{
    // The SCM code comes from the RSTS register. The notice shows only while a record runs and
    // that code says the chip waits for STA.
    const uint32_t scm = regmap::scmCode(uint32_t(state_.link().registerValue(regmap::RSTS)));
    const bool waiting = recorder_.recording() && scm == pattern::kScmWaitingForSta;
    if (waiting) {
        staWaitNotice_ = tr("Line %1 waits for the STA input - to start without STA: Abort, switch AI on, ASM, Execution")
                             .arg(sim_.state().currentLine);
        // Set only when it differs, so each tick does not set the status bar again.
        if (statusBar()->currentMessage() != staWaitNotice_)
            statusBar()->showMessage(staWaitNotice_);
    } else if (!staWaitNotice_.isEmpty()) {
        // Cleared only if it is still the message shown, so a newer message is left alone.
        if (statusBar()->currentMessage() == staWaitNotice_)
            statusBar()->clearMessage();
        staWaitNotice_.clear();
    }
}

void ProgramWindow::explainHaltRest()
{
    const bool resting = sim_.runTimerActive() && sim_.restingOnHalt();
    if (resting) {
        // The line comes from the program counter through lineOf, not from currentLine.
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

// --- what the simulator is given and tells ---------------------------------------------------

void ProgramWindow::pumpEvents()
{
    // This window's own timers rest while events run, so that neither can
    // re-enter the simulator during a wait; the main window's service timer
    // keeps running and serves the posted requests.
    const bool patternTimer = patternTimer_->isActive();
    // The pattern timer restarts only if it was running before. The run timer follows the
    // simulator's state after the events, which may have started or ended a run.
    runTimer_->stop();
    patternTimer_->stop();
    // Handles events for at most 5 ms, then yields for 1 ms before the timers start again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
    if (sim_.runTimerActive())
        runTimer_->start(sim_.state().runInterval);
    if (patternTimer)
        patternTimer_->start(100);
}

// A clock function set from outside takes over; otherwise the time is milliseconds since
// construction.
int64_t ProgramWindow::clockMs() { return clock ? clock() : monotonic_.elapsed(); }

void ProgramWindow::showMessage(int n) { ShowMessage(text(n)); }

int ProgramWindow::askYesNo(int n) { return AskYesNo(text(n)); }

void ProgramWindow::registerChanged(int r)
{
    // Only registers 0 to 15 are shown; other indexes are ignored.
    if (r >= 0 && r < 16)
        registerViewer_->showRegister(r, sim_.state().reg[std::size_t(r)]);
}

void ProgramWindow::currentLineChanged(int, int line)
{
    applyColours();
    // A negative line means none: colours are refreshed but the caret stays.
    if (line >= 0)
        ui_.editor->showLine(line);
    refreshLabels();
}

void ProgramWindow::caretToTextStart()
{
    QTextCursor c = ui_.editor->textCursor();
    c.movePosition(QTextCursor::Start);
    ui_.editor->setTextCursor(c);
}

void ProgramWindow::setRunTimer(int ms)
{
    // Zero or less stops the timer; a positive value restarts it with that interval.
    if (ms > 0)
        runTimer_->start(ms);
    else
        runTimer_->stop();
}

void ProgramWindow::controlsChanged()
{
    // Called for each controlsChanged from the simulator. It also drives the motion record and the
    // halt notice, so those follow every state change reported.
    const bool stepGo = sim_.stepGoEnabled();
    const bool busy = sim_.busy();
    for (QToolButton *b : {ui_.step, ui_.go})
        b->setEnabled(stepGo);
    ui_.goAction->setEnabled(stepGo);
    ui_.stepAction->setEnabled(stepGo);
    ui_.assemble->setEnabled(!busy);
    ui_.assembleAction->setEnabled(!busy);
    ui_.breakpointItem->setEnabled(!sim_.runTimerActive());
    // Project operations, the data file import and the EEPROM writes follow the run.
    state_.setProgramRunning(sim_.runTimerActive());
    followRunRecord();
    explainHaltRest();
    // Abort is offered only in real simulation.
    ui_.abort->setEnabled(sim_.state().mode == SimulationMode::Real);
    // The editor turns read-only with the running background while the simulator is busy.
    ui_.editor->setRunning(busy);
}

void ProgramWindow::showWaitTime(int elapsedMs)
{
    // A negative time clears the notice.
    ui_.notice->setText(elapsedMs < 0 ? QString() : tr("WAIT tiem = %1msec").arg(elapsedMs));
}

void ProgramWindow::showChipWaitNotice(int phase)
{
    // Phase 0 clears the style and text, phase 1 shows the chip notice in red, and any other phase
    // leaves an empty red label.
    ui_.notice->setStyleSheet(phase == 0 ? QString() : QStringLiteral("color: red;"));
    ui_.notice->setText(phase == 1 ? text(seqprog::kMsgChipBusyNotice) : QString());
}

void ProgramWindow::stoppedAtBreakpoint(int line)
{
    statusBar()->showMessage(tr("Stopped at breakpoint, line %1").arg(line));
}

bool ProgramWindow::interruptChecked() const { return registerViewer_->CB_int->isChecked(); }

// --- assembling and colours -------------------------------------------------

QStringList ProgramWindow::editorLines() const { return ui_.editor->toPlainText().split(QLatin1Char('\n')); }

void ProgramWindow::setEditorText(const QStringList &lines)
{
    // loading_ marks the coming textChanged as not the user's, so the program is not flagged as
    // edited.
    loading_ = true;
    ui_.editor->setPlainText(lines.join(QLatin1Char('\n')));
    loading_ = false;
}

bool ProgramWindow::patternDefined(int n) const
{
    // Numbers outside the table count as undefined.
    return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(state_.PatternTable[std::size_t(n)]);
}

void ProgramWindow::assemble()
{
    // No assembly while a step or run is busy.
    if (sim_.busy())
        return;
    statusBar()->clearMessage();
    sim_.prepareAssembly();
    // The motion record belongs to the program as it was assembled.
    recorder_.clear();
    if (timeline_ && timeline_->isVisible())
        timeline_->refresh();
    editorState_ = EditorState::Assembling;
    const int result = assembleProgram();
    sim_.afterAssembly();
    // A failed assembly leaves the editor plain. A good one colours it, steps once and updates the
    // change state.
    if (result != 0) {
        editorState_ = EditorState::Plain;
        return;
    }
    editorState_ = EditorState::Coloured;
    sim_.step(); // resets to address 0 and shows its line
    // seqprog::afterAssembly maps the current change state to the one after an assembly.
    setProgramChanges(seqprog::afterAssembly(programChanges()));
}

int ProgramWindow::assembleProgram()
{
    // patternDefined is passed so the assembler can check pattern numbers against the shared
    // table.
    const seqprog::AssemblyResult r =
        seqprog::assemble(editorLines(), commands_, [this](int n) { return patternDefined(n); });
    // Every assembly clears the breakpoints, a failed one too.
    sim_.clearBreakpoints();
    if (!r.ok) {
        sim_.setAssembled(false);
        makePlain();
        // The selected line shows where; the message is the assembler's own.
        ui_.editor->selectLine(r.errorLine);
        // A pattern run in the designer is not yet in the table: the status
        // line says where patterns come from.
        if (r.errorMessage == seqprog::kMsgPatternUndefined)
            statusBar()->showMessage(tr(kPatternDefinedWhere));
        // A nonzero errorMessage is a message number looked up in the language texts. Otherwise
        // the assembler's own text is translated in the "Assembler" context.
        ShowMessage(r.errorMessage ? text(r.errorMessage) : QCoreApplication::translate("Assembler", r.errorText));
        return -1;
    }
    // The simulator gets the image before the file is written; a failed write then marks it
    // unassembled again.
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
    ui_.editor->clearLineColours();
}

void ProgramWindow::applyColours()
{
    // The previous state is restored afterwards, so Coloured stays Coloured across a recolouring.
    const EditorState before = editorState_;
    editorState_ = EditorState::Recolouring;
    ui_.editor->colourLines(codeLines_, sim_.state().currentLine, [this](int line) { return sim_.breakpoint(line); });
    ui_.editor->setFocus();
    editorState_ = before;
}

void ProgramWindow::onTextChanged()
{
    if (editorState_ == EditorState::Recolouring)
        return;
    // The first edit after an assembly drops the colours; later edits find the state already
    // Plain.
    if (editorState_ == EditorState::Coloured) {
        editorState_ = EditorState::Plain;
        makePlain();
    }
    // Every change the user makes counts, typed or not (a drop or a paste
    // with the mouse too), so that closing never loses it unasked.
    if (!loading_)
        setProgramChanges(ProgramChanges::Edited);
    // Every change, loaded text too, makes the simulator treat the program as not assembled.
    sim_.setAssembled(false);
}

void ProgramWindow::refreshLabels()
{
    const bool overwrite = ui_.editor->overwriteMode();
    // The caret's line, counted from 0 like the gutter, right-aligned in 5 characters.
    ui_.lineNumber->setText(tr("Line = [%1]").arg(ui_.editor->textCursor().blockNumber(), 5));
    ui_.typingMode->setProperty("overwriteMode", overwrite);
    // The bracketed mode text and its colour follow overwriteMode: red when overwriting, blue when
    // inserting.
    ui_.typingMode->setText(QStringLiteral("[ ") + text(overwrite ? 301 : 300) + QStringLiteral(" ]"));
    ui_.typingMode->setStyleSheet(overwrite ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
}

void ProgramWindow::setProgramChanges(ProgramChanges changes) { state_.setProgramChanges(changes); }

void ProgramWindow::showProgramChanges(ProgramChanges changes)
{
    const bool changed = changes != ProgramChanges::None;
    // Save is enabled only while the shared state records a change.
    ui_.saveProgram->setEnabled(changed);
    ui_.saveAction->setEnabled(changed);
}

// --- editor aids ------------------------------------------------------------

void ProgramWindow::insertLine(const QString &line)
{
    if (sim_.busy())
        return; // the editor is read-only during a run or step
    // Inserting drops the colours at once, as typing does through onTextChanged.
    if (editorState_ == EditorState::Coloured) {
        editorState_ = EditorState::Plain;
        makePlain();
    }
    // The scroll position is saved before the insert and restored after, so the view does not
    // jump.
    const int firstVisible = ui_.editor->verticalScrollBar()->value();
    QTextCursor c = ui_.editor->textCursor();
    c.clearSelection();
    c.movePosition(QTextCursor::StartOfBlock);
    c.insertText(line + QLatin1Char('\n'));
    ui_.editor->setTextCursor(c); // at the start of the line the caret was on
    ui_.editor->verticalScrollBar()->setValue(firstVisible);
    // Marked as edited here as well as through onTextChanged.
    setProgramChanges(ProgramChanges::Edited);
}

bool ProgramWindow::askInput(const QString &prompt, int minimum, int maximum, QString *value)
{
    // The limits stay in the shared input box after the prompt; the insert methods set and reset
    // them.
    inputBox_->minimum = minimum;
    inputBox_->maximum = maximum;
    const bool ok = inputBox_->ask(prompt);
    if (ok)
        *value = inputBox_->text();
    return ok;
}

void ProgramWindow::insertWait(bool milliseconds)
{
    QString value;
    // Millisecond waits allow 1 to 15 and plain waits 1 to 255; either way the maximum goes back
    // to 255 afterwards.
    const bool ok = askInput(text(milliseconds ? 354 : 353), 1, milliseconds ? 15 : 255, &value);
    inputBox_->maximum = 255;
    if (ok)
        insertLine(milliseconds ? seqprog::millisecondWaitLine(value) : seqprog::waitLine(value));
}

void ProgramWindow::insertRegister(int r)
{
    QString value;
    // The register items take whatever limits the last prompt left.
    if (askInput(text(351), inputBox_->minimum, inputBox_->maximum, &value))
        insertLine(seqprog::registerLine(r, value));
}

void ProgramWindow::insertJump(const QString &head)
{
    QString label;
    // The label prompt passes a minimum of -1, and the minimum is set back to 1 afterwards.
    const bool ok = askInput(text(352), -1, inputBox_->maximum, &label);
    inputBox_->minimum = 1;
    if (ok)
        insertLine(seqprog::jumpLine(head, label));
}

void ProgramWindow::insertLabel()
{
    QString name;
    const bool ok = askInput(tr("Jump Label input"), -1, inputBox_->maximum, &name);
    inputBox_->minimum = 1;
    if (ok)
        insertLine(seqprog::labelLine(name));
}

void ProgramWindow::insertPattern()
{
    if (!pickPattern)
        return;
    const PatternPick pick = pickPattern(state_.CurrentFileName);
    // A cancelled or out-of-range pick inserts nothing.
    if (pick.cancelled || pick.number < 0 || pick.number >= pattern::kPatternCount)
        return;
    // The inserted line carries the pattern's comment from the table.
    insertLine(seqprog::patternLine(pick.number, pick.staEdge, state_.PatternTable[std::size_t(pick.number)].comment));
}

void ProgramWindow::step()
{
    // Clears any earlier notice before the step.
    statusBar()->clearMessage();
    sim_.step();
}

void ProgramWindow::go()
{
    statusBar()->clearMessage();
    sim_.go();
}

void ProgramWindow::toggleBreakpointAtCaret() { toggleBreakpoint(ui_.editor->textCursor().blockNumber()); }

void ProgramWindow::showInsertMenuAt(const QPoint &viewportPos)
{
    // Only the left button moves the caret: the menu's items, the insertions
    // and Break On/Off alike, act on the caret's line.
    ui_.insertMenu->popup(ui_.editor->viewport()->mapToGlobal(viewportPos));
}

void ProgramWindow::toggleBreakpoint(int line)
{
    // Breakpoints apply only to a coloured, assembled program and never during a run.
    if (editorState_ != EditorState::Coloured || sim_.runTimerActive())
        return;
    // Lines without code get a message instead of a breakpoint.
    if (!sim_.lineHasCode(line)) {
        ShowMessage(tr("This line is not command."));
        return;
    }
    sim_.setBreakpoint(line, !sim_.breakpoint(line));
    // Recolours so the line's breakpoint colour shows at once.
    applyColours();
}

bool ProgramWindow::findNext()
{
    ProgramEditor *editor = ui_.editor;
    const QTextCursor c = editor->textCursor();
    const seqprog::FindOptions o = findDialog_->options();
    int from = c.position();
    // With a selection, a downward search starts at its end and an upward one just before its
    // start, so Find Next moves past the last match. For example, a match at 10..14 searches down
    // from 14 or up from 9.
    if (c.hasSelection())
        from = o.down ? c.selectionEnd() : c.selectionStart() - 1;
    const QString what = findDialog_->what();
    const int at = seqprog::findText(editor->toPlainText(), what, from, o);
    if (at < 0) {
        ShowMessage(text(302));
        return false;
    }
    QTextCursor found(editor->document());
    found.setPosition(at);
    // The found text is selected with the length of the searched string.
    found.setPosition(at + int(what.size()), QTextCursor::KeepAnchor);
    editor->setFocus();
    editor->setTextCursor(found);
    editor->ensureCursorVisible();
    return true;
}

void ProgramWindow::selectMode(SimulationMode mode)
{
    // The simulator switches first, then the menu checks and the switch are made to agree.
    sim_.setMode(mode);
    const bool real = mode == SimulationMode::Real;
    ui_.virtualAction->setChecked(!real);
    ui_.realAction->setChecked(real);
    ui_.realSwitch->setChecked(real);
}

void ProgramWindow::showExcitation(bool on) { ui_.excitation->setChecked(on); }

void ProgramWindow::showRegisterViewer()
{
    // Beside this window, wholly on its screen.
    if (const QScreen *screen = this->screen())
        registerViewer_->move(
            placeNear(frameGeometry(), registerViewer_->frameGeometry().size(), screen->availableGeometry()));
    registerViewer_->show();
    registerViewer_->raise();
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
    // The colours drop before the new text arrives, so they never mark lines of the old program.
    editorState_ = EditorState::Plain;
    makePlain();
    setEditorText(lines);
    return true;
}

QStringList ProgramWindow::withHeader()
{
    QStringList lines = editorLines();
    // The header goes both into the returned lines and into the editor, so the saved file and the
    // editor agree. loading_ keeps the insertion from marking the program edited.
    if (seqprog::insertProgramHeader(&lines, state_.CurrentFileName)) {
        // Into the editor text itself, above the existing lines.
        QTextCursor c(ui_.editor->document());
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

void ProgramWindow::loadProjectProgram(const QString &folder, const QString &name)
{
    setProject(folder, name);
    editorState_ = EditorState::Plain;
    makePlain();
    // The editor is emptied first, so a project without a source file opens with empty text.
    setEditorText({});
    // The image path follows the project either way; for example, name "a" gives a.sdc in the
    // folder.
    imagePath_ = QDir(folder).filePath(name + QStringLiteral(".sdc"));
    const QString source = QDir(folder).filePath(name + QStringLiteral(".vaz"));
    if (QFileInfo::exists(source))
        loadSource(source);
    // Loading a project's program counts as no change.
    setProgramChanges(ProgramChanges::None);
    setCaption();
}

bool ProgramWindow::saveProgram()
{
    if (projectName_.isEmpty())
        return false; // no project: nowhere to save
    const QDir folder(projectFolder_);
    // Both file names come from the project name, for example a.sdc and a.vaz for project "a".
    imagePath_ = folder.filePath(projectName_ + QStringLiteral(".sdc"));
    const QString source = folder.filePath(projectName_ + QStringLiteral(".vaz"));
    // Set before withHeader, so the header names the source being written.
    state_.CurrentFileName = QFileInfo(source).fileName();
    const QStringList lines = withHeader();
    const bool written = seqprog::writeProgramSource(source, lines);
    if (written) {
        // On success seqprog::afterSave maps the current change state.
        setProgramChanges(seqprog::afterSave(programChanges()));
    } else {
        // The text stays in the editor and the program stays modified.
        ShowMessage(tr("Not Make [%1.vaz] file !!").arg(projectName_));
    }
    setCaption();
    return written;
}

void ProgramWindow::importProgram()
{
    if (sim_.runTimerActive()) {
        ShowMessage(text(10));
        return;
    }
    // The project now holds an imported program that still has to be saved
    // under the project's name.
    loadChosenSource(ProgramChanges::Imported);
}

void ProgramWindow::importProgramFromMainMenu() { loadChosenSource(ProgramChanges::None); }

void ProgramWindow::loadChosenSource(ProgramChanges changesAfter)
{
    // Unsaved changes can be saved first when AskYesNo returns 1; the load goes on either way.
    if (programChanges() != ProgramChanges::None && AskYesNo(text(40)) == 1)
        saveProgram();
    const QString chosen = chooseFile(tr(kFileSelectTitle), tr(kProgramFilter), false);
    if (chosen.isEmpty())
        return;
    const QString path = seqprog::withDefaultExtension(chosen, QStringLiteral(".vaz"));
    if (!loadSource(path))
        return;
    // The image path follows from the final source path, after a successful read only.
    imagePath_ = seqprog::imagePathForSource(path);
    setProgramChanges(changesAfter);
    setCaption();
}

void ProgramWindow::saveProgramAs()
{
    QString path;
    // Asks again until a new name or a confirmed overwrite is chosen; an empty choice cancels the
    // whole save.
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
        // Save As clears the change state outright, unlike saveProgram.
        setProgramChanges(ProgramChanges::None);
    }
    setCaption();
}

// --- events -----------------------------------------------------------------

void ProgramWindow::showEvent(QShowEvent *e)
{
    // The AI switch is brought in line each time the window shows.
    showAiFlag();
    QMainWindow::showEvent(e);
}

void ProgramWindow::showAiFlag() { ui_.aiSwitch->setChecked(state_.aiFlag()); }

void ProgramWindow::closeEvent(QCloseEvent *e)
{
    // The find dialog is hidden along with the window.
    findDialog_->hide();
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

ProgramChanges ProgramWindow::programChanges() const { return state_.programChanges(); }

QString ProgramWindow::currentFileName() const { return state_.CurrentFileName; }

seqprog::SimulatorNeeds ProgramWindow::simulatorNeeds()
{
    seqprog::SimulatorNeeds needs;
    // Each callback captures this and reaches the window's timers, dialogs and register viewer.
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
    connect(&sim_, &Simulator::focusEditor, ui_.editor, [this] { ui_.editor->setFocus(); });
    connect(&sim_, &Simulator::runTimerChanged, this, &ProgramWindow::setRunTimer);
    connect(&sim_, &Simulator::controlsChanged, this, &ProgramWindow::controlsChanged);
    // The designer's Go permission passes from the simulator straight into AppState.
    connect(&sim_, &Simulator::designerGoEnabledChanged, &state_, &AppState::setDesignerGoAllowed);
    connect(&sim_, &Simulator::waitTimeShown, this, &ProgramWindow::showWaitTime);
    connect(&sim_, &Simulator::chipWaitNoticeShown, this, &ProgramWindow::showChipWaitNotice);
    connect(&sim_, &Simulator::stoppedAtBreakpoint, this, &ProgramWindow::stoppedAtBreakpoint);
    // These three connections feed posted patterns and timed waits into the motion record.
    connect(&sim_, &Simulator::patternPosted, this,
            [this](int pattern, int line) { recorder_.patternPosted(pattern, line); });
    connect(&sim_, &Simulator::timedWaitBegan, this, [this](int ms, int line) { recorder_.waitBegan(ms, line); });
    connect(&sim_, &Simulator::timedWaitEnded, this, [this] { recorder_.waitEnded(); });
}
