/*
 * Builds the widgets of the program window. The layout is a row of tool buttons and picture
 * switches, a label row for notices, the caret's line and the typing mode, then the editor, the
 * menu bar and the editor's insert pop-up. The helpers in the anonymous namespace make the menus,
 * actions, switches and buttons, each with an object name taken as Latin-1. Texts that must follow
 * the language are set inside closures handed to Retranslated. setupUi builds the tool row and the
 * menus before showKeysInTips, because that step reads the buttons' hints and the actions'
 * shortcuts together.
 */
#include "program_windows/program_window_ui.h"

#include "core/app_state.h"
#include "program_windows/program_editor_widget.h"
#include "shared_windows/retranslate_ui.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's texts keep the window's translation context.
QString tr(const char *source) { return QCoreApplication::translate("ProgramWindow", source); }

// The caption is used exactly as passed, with no tr lookup. Callers therefore pass either a fixed
// literal or a text they have already translated.
QAction *addItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The caption is read as UTF-8 and is never translated. The window is the parent, so the menu
// lives as long as the window, whichever menu or bar it is added to.
QMenu *addMenu(QWidget *parent, const char *name, const char *caption)
{
    auto *menu = new QMenu(QString::fromUtf8(caption), parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// A picture switch: a small checkable button whose face says what it stands for.
QToolButton *addSwitch(QWidget *parent, const char *name, const char *face, const char *tip,
                       const QString &checkedStyle = QStringLiteral("color: white; background: #D02020;"))
{
    // The switch is checkable, so its checked state is what the window reads and sets.
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // The closure keeps the raw face and tip pointers and passes them to tr every time it runs.
    // Callers therefore pass string literals, which live as long as the program.
    Retranslated(b, [b, face, tip] {
        b->setText(tr(face));
        b->setToolTip(tr(tip));
    });
    b->setCheckable(true);
    b->setAutoRaise(true);
    // The checked style is placed into the :checked rule through %1. Unchecked, a switch shows
    // grey bold text; checked, it shows the given colours, red with white text by default.
    b->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: #808080; padding: 2px 4px; }"
                                    "QToolButton:checked { %1 }")
                         .arg(checkedStyle));
    return b;
}

// A tool button with a standard icon, or with a short bold face in place of one.
// A hint marked fixed is the same in every language; the others follow it.
enum class Hint { Translated, Fixed };

// With a face the button shows bold text and the icon argument is ignored; callers pass
// SP_CustomBase then. Without a face it shows the style's standard icon.
QToolButton *addButton(QWidget *bar, const char *name, const char *hint, QStyle::StandardPixmap icon,
                       const char *face, Hint language)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    Retranslated(b, [b, hint, face, language] {
        // A Fixed hint skips tr and is shown as Latin-1 in every language.
        b->setToolTip(language == Hint::Fixed ? QString::fromLatin1(hint) : tr(hint));
        if (face)
            b->setText(tr(face));
    });
    b->setAutoRaise(true);
    if (face)
        b->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; padding: 2px 4px; }"));
    else
        b->setIcon(bar->style()->standardIcon(icon));
    return b;
}

} // namespace

// Each widget made here is parented into the window's tree, so the window owns all of them.
void ProgramWindowUi::setupUi(QMainWindow *window)
{
    auto *central = new QWidget(window);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto *bar = new QWidget(central);
    buildToolRow(bar);
    layout->addWidget(bar);
    editor = new ProgramEditor(central);
    // The object name is "mm1", like the other Latin-1 names given to the widgets.
    editor->setObjectName(QStringLiteral("mm1"));
    // No undo: a restored text would not match the program that was
    // assembled, coloured and stepped. Ctrl+Z only empties the history.
    editor->setUndoRedoEnabled(false);
    // With a custom policy, a right click emits customContextMenuRequested with the position
    // instead of showing the editor's built-in menu.
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // A stretch factor of 1 gives the editor all the spare height; the tool row keeps its natural
    // size.
    layout->addWidget(editor, 1);
    window->setCentralWidget(central);

    // The menus are built before showKeysInTips runs, since it reads the shortcuts of
    // assembleAction, stepAction, goAction and stopAction.
    buildMenus(window);
    buildInsertMenu(window);
    showKeysInTips();
}

void ProgramWindowUi::buildToolRow(QWidget *bar)
{
    auto *outer = new QVBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto *row = new QHBoxLayout;
    outer->addLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The lambda takes the member pointer by reference so that it can store the new button, then
    // adds that button to the row in call order.
    const auto button = [&](QToolButton *&b, const char *name, const char *hint, QStyle::StandardPixmap icon,
                            const char *face, Hint language = Hint::Translated) {
        b = addButton(bar, name, hint, icon, face, language);
        row->addWidget(b);
    };
    // QT_TRANSLATE_NOOP only marks the text for extraction under the "ProgramWindow" context, the
    // same context the local tr uses. Unmarked hints are passed with Hint::Fixed and stay as
    // written.
    button(importProgram, "BT_ld", QT_TRANSLATE_NOOP("ProgramWindow", "Load program"), QStyle::SP_DialogOpenButton,
           nullptr);
    button(saveProgram, "BT_sv", "Save program", QStyle::SP_DialogSaveButton, nullptr, Hint::Fixed);
    row->addSpacing(6);
    // This button has a face, so "P#" replaces the icon and the SP_CustomBase argument is not
    // used.
    button(insertPattern, "BT_SelPrg", QT_TRANSLATE_NOOP("ProgramWindow", "Select program pattern numbers"),
           QStyle::SP_CustomBase, "P#");
    button(insertCommand, "BT_SelCom", "Select command", QStyle::SP_CustomBase,
           QT_TRANSLATE_NOOP("ProgramWindow", "Cmd"), Hint::Fixed);
    row->addSpacing(6);
    button(assemble, "BT_Assenble", QT_TRANSLATE_NOOP("ProgramWindow", "Assemble"), QStyle::SP_CustomBase, "ASM");
    button(step, "BT_step", "Step execution", QStyle::SP_MediaSkipForward, nullptr, Hint::Fixed);
    button(go, "BT_go", "Execution", QStyle::SP_MediaPlay, nullptr, Hint::Fixed);
    button(stop, "BT_brk", "Stop", QStyle::SP_MediaStop, nullptr, Hint::Fixed);
    button(abort, "BT_Abort", QT_TRANSLATE_NOOP("ProgramWindow", "Abort"), QStyle::SP_BrowserStop, nullptr);
    button(registers, "BT_reg", "View register", QStyle::SP_FileDialogDetailedView, nullptr, Hint::Fixed);
    row->addSpacing(6);
    // The AI switch is checked in black on AppState's AI-on colour instead of the default red. Its
    // face "AI" still goes through tr.
    aiSwitch = addSwitch(bar, "AIm", "AI",
                         QT_TRANSLATE_NOOP("ProgramWindow",
                                           "AI: clears MSY in RMD when a pattern starts, so the pattern starts at once "
                                           "without waiting for the STA input (the synchronous start signal)"),
                         QStringLiteral("color: black; background: %1;").arg(QLatin1String(AppState::kAiOnColourName)));
    realSwitch = addSwitch(bar, "RIm", QT_TRANSLATE_NOOP("ProgramWindow", "REAL"),
                           QT_TRANSLATE_NOOP("ProgramWindow", "Real simulation: run the program on the module"));
    excitation = addSwitch(bar, "Ex_state", QT_TRANSLATE_NOOP("ProgramWindow", "EX"),
                           QT_TRANSLATE_NOOP("ProgramWindow", "Excitation of the motor (on/off)"));
    for (QToolButton *b : {aiSwitch, realSwitch, excitation})
        row->addWidget(b);
    row->addStretch(1);

    // Below the buttons: the simulator's notices on the left, the line
    // counter and the mode on the right.
    auto *labels = new QHBoxLayout;
    // The labels row is indented by 4 pixels on each side, while the buttons row has no margins.
    labels->setContentsMargins(4, 0, 4, 0);
    notice = new QLabel(bar);
    notice->setObjectName(QStringLiteral("timeX"));
    // A stretch factor of 1 lets the notice take the free width, which keeps the line counter and
    // the mode against the right edge.
    labels->addWidget(notice, 1);
    lineNumber = new QLabel(bar);
    lineNumber->setObjectName(QStringLiteral("LinuNum"));
    typingMode = new QLabel(bar);
    typingMode->setObjectName(QStringLiteral("mm_mode"));
    for (QLabel *l : {lineNumber, typingMode}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labels->addWidget(l);
    }
    outer->addLayout(labels);
    // A typewriter font gives every digit the same width, so the counter does not jitter as the
    // number changes.
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    lineNumber->setFont(mono);
    QLabel *line = lineNumber;
    Retranslated(line, [line] {
        line->setToolTip(QCoreApplication::translate(
            "ProgramWindow", "The caret's line, counted from 0 as the numbers in the margin are"));
    });
}

void ProgramWindowUi::buildMenus(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    QMenu *file = addMenu(window, "FileF1", "File (&F)");
    QAction *newItem = addItem(file, "NewN1", QStringLiteral("New (&N)"));
    importAction = addItem(file, "LoadProgramP1", QStringLiteral("Import Program (&P)"));
    saveAction = addItem(file, "SaveProgramR1", QStringLiteral("Save Program (&R)"));
    QAction *loadData = addItem(file, "LoadEepromDatF16", QStringLiteral("Load EPROM data (&E)"));
    QAction *saveData = addItem(file, "SoadEepromDatF16", QStringLiteral("Save EEPROM data(&D)"));
    file->addSeparator();
    // Unlike most of this file's menu items, the Escape item is stored in a member.
    escapeAction = addItem(file, "Escap1", QStringLiteral("Escape (&E)"));
    // The pattern files are the pattern designer's; "New" does nothing.
    for (QAction *a : {newItem, loadData, saveData})
        a->setVisible(false);
    bar->addMenu(file);

    QMenu *project = addMenu(window, "Project1", "Project (&P)");
    assembleAction = addItem(project, "assembleA1", QStringLiteral("assemble (&A)"));
    goAction = addItem(project, "ExecutionE1", QStringLiteral("Execution (&E)"));
    stepAction = addItem(project, "StepexecutionS1", QStringLiteral("Step execution (&S)"));
    findAction = addItem(project, "searchS1", QStringLiteral("Search (&F)"));
    resetAction = addItem(project, "KVR48ResetC1", QStringLiteral("Reset KVR48 (&C)"));
    // Stop is made directly as an action parented to the window. It is then inserted before
    // Search, which gives the Project menu this order: assemble, Execution, Step execution, Stop,
    // a separator, Search, Reset KVR48.
    stopAction = new QAction(QCoreApplication::translate("ProgramWindow", "Stop"), window);
    stopAction->setObjectName(QStringLiteral("stopAction"));
    project->insertAction(findAction, stopAction);
    project->insertSeparator(findAction);
    assembleAction->setShortcut(QKeySequence(Qt::Key_F7));
    goAction->setShortcut(QKeySequence(Qt::Key_F5));
    stepAction->setShortcut(QKeySequence(Qt::Key_F10));
    // Shift+F5 stops and plain F5 runs, so the two keys sit together.
    stopAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    findAction->setShortcut(QKeySequence(QKeySequence::Find));
    bar->addMenu(project);

    QMenu *tool = addMenu(window, "ToolT1", "Tool (&T)");
    registersAction = addItem(tool, "ViewRegisterV2", QStringLiteral("View Register (&V)"));
    timelineAction = addItem(tool, "MotionTimeline1", QCoreApplication::translate("ProgramWindow", "Motion timeline (&M)"));
    QMenu *setting = addMenu(window, "SettingT1", "Setting (&T)");
    tool->addMenu(setting);
    virtualAction = addItem(setting, "VirtualsimulationK1", QStringLiteral("Virtual simulation (&K)"));
    realAction = addItem(setting, "RealsimulationR1", QStringLiteral("Real simulation (&R)"));
    // A QActionGroup is exclusive by default, so checking one simulation mode unchecks the other.
    auto *modes = new QActionGroup(window);
    for (QAction *a : {virtualAction, realAction}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    excitationOnAction = addItem(tool, "ExcitationONN1", QStringLiteral("Excitation ON (&N)"));
    excitationOffAction = addItem(tool, "ExcitationOFFF1", QStringLiteral("Excitation OFF (&F)"));
    bar->addMenu(tool);
}

void ProgramWindowUi::buildInsertMenu(QMainWindow *window)
{
    // The insert pop-up gets an empty caption because it is opened by position and never from a
    // bar.
    insertMenu = addMenu(window, "PopupMenu1", "");
    patternItem = addItem(insertMenu, "Program1", QStringLiteral("Select Program pattern number ..."));
    QMenu *wait = addMenu(window, "WAIT1", "WAIT");
    insertMenu->addMenu(wait);
    waitItem = addItem(wait, "Settime1", QStringLiteral("Set time (x10ms)"));
    waitMsItem = addItem(wait, "Settime2", QStringLiteral("Set time (1...15ms)"));
    // The millisecond wait item exists but stays hidden. Only the x10 ms item is offered unless
    // something shows it.
    waitMsItem->setVisible(false);
    QMenu *excitation = addMenu(window, "Excitation1", "Change excitation");
    insertMenu->addMenu(excitation);
    excitationOnItem = addItem(excitation, "excitationON", QStringLiteral("Excitation ON"));
    excitationOffItem = addItem(excitation, "eexcitationOFF", QStringLiteral("Excitation OFF"));
    QMenu *regs = addMenu(window, "REGset", "REG");
    QMenu *decs = addMenu(window, "DECset", "DEC");
    QMenu *jumps = addMenu(window, "JMP1", "JMP");
    QMenu *jnz = addMenu(window, "JNZ1", "JNZ");
    insertMenu->addMenu(regs);
    insertMenu->addMenu(decs);
    insertMenu->addMenu(jumps);
    jumps->addMenu(jnz);
    // One loop fills the REG, DEC and JNZ submenus with one item per index, up to the size of
    // registerItems. The three arrays are indexed together, so decrementItems and jnzItems must be
    // at least that long.
    for (std::size_t r = 0; r < registerItems.size(); ++r) {
        const QByteArray reg = "REG" + QByteArray::number(int(r));
        const QByteArray dec = "DEC" + QByteArray::number(int(r));
        // Only the JNZ object name pads the index to two digits: r=3 gives "REG_J03", and r=12
        // gives "REG_J12".
        const QByteArray jump = QByteArray("REG_J") + (r < 10 ? "0" : "") + QByteArray::number(int(r));
        registerItems[r] = addItem(regs, reg.constData(), QString::fromLatin1(reg));
        decrementItems[r] = addItem(decs, dec.constData(), QString::fromLatin1(dec));
        // A JNZ item is captioned with the register name alone, for example "REG3", because it
        // sits under the JNZ submenu.
        jnzItems[r] = addItem(jnz, jump.constData(), QString::fromLatin1(reg));
    }
    jmpItem = addItem(jumps, "JMP2", QStringLiteral("JMP"));
    jpiItem = addItem(jumps, "JPI1", QStringLiteral("JPI"));
    haltItem = addItem(insertMenu, "HALT1", QStringLiteral("HALT"));
    labelItem = addItem(insertMenu, "Label1", QStringLiteral("Label"));
    insertMenu->addSeparator();
    breakpointItem = addItem(insertMenu, "BreakOnOff1", QStringLiteral("Break On/Off"));
    insertMenu->addSeparator();
    // Closes the menu and nothing else.
    addItem(insertMenu, "close1", QStringLiteral("close"));
}

void ProgramWindowUi::showKeysInTips()
{
    // Only these four buttons have a menu action with a shortcut, so only they get a key in their
    // hint.
    const std::pair<QToolButton *, QAction *> keyed[] = {
        {assemble, assembleAction}, {step, stepAction}, {go, goAction}, {stop, stopAction}};
    // After the button's own hint, again on every change of language.
    for (const auto &[button, action] : keyed) {
        // The pair is copied into named captures because a C++17 lambda cannot capture structured
        // bindings.
        Retranslated(button, [button = button, action = action] {
            // The key is appended to whatever hint the button already has. For example, Go's hint
            // becomes "Execution (F5)" and Assemble's becomes "Assemble (F7)".
            button->setToolTip(QStringLiteral("%1 (%2)").arg(button->toolTip(),
                                                             action->shortcut().toString(QKeySequence::NativeText)));
        });
    }
}
