#pragma once
// The widgets of the program window and how they are laid out; the window
// (program_window) gives them their behaviour. Every control keeps the
// object name the language file addresses.

#include <array>

class ProgramEditor;
class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QToolButton;
class QWidget;

struct ProgramWindowUi {
    ProgramEditor *editor = nullptr; // mm1

    // The tool row.
    QToolButton *importProgram = nullptr;  // BT_ld
    QToolButton *saveProgram = nullptr;    // BT_sv
    QToolButton *insertPattern = nullptr;  // BT_SelPrg
    QToolButton *insertCommand = nullptr;  // BT_SelCom: opens the insert menu
    QToolButton *assemble = nullptr;       // BT_Assenble
    QToolButton *step = nullptr;           // BT_step
    QToolButton *go = nullptr;             // BT_go
    QToolButton *stop = nullptr;           // BT_brk
    QToolButton *abort = nullptr;          // BT_Abort
    QToolButton *registers = nullptr;      // BT_reg
    QToolButton *aiSwitch = nullptr;       // AIm
    QToolButton *realSwitch = nullptr;     // RIm
    QToolButton *excitation = nullptr;     // Ex_state

    // Below the tool row: the simulator's notices, the caret's line, insert or overwrite.
    QLabel *notice = nullptr;    // timeX
    QLabel *lineNumber = nullptr; // LinuNum
    QLabel *typingMode = nullptr; // mm_mode

    // File menu.
    QAction *importAction = nullptr;  // LoadProgramP1
    QAction *saveAction = nullptr;    // SaveProgramR1
    QAction *escapeAction = nullptr;  // Escap1
    // Project menu.
    QAction *assembleAction = nullptr; // assembleA1
    QAction *goAction = nullptr;       // ExecutionE1
    QAction *stepAction = nullptr;     // StepexecutionS1
    QAction *stopAction = nullptr;     // stopAction
    QAction *findAction = nullptr;     // searchS1
    QAction *resetAction = nullptr;    // KVR48ResetC1
    // Tool menu.
    QAction *registersAction = nullptr;     // ViewRegisterV2
    QAction *timelineAction = nullptr;      // MotionTimeline1
    QAction *virtualAction = nullptr;       // VirtualsimulationK1
    QAction *realAction = nullptr;          // RealsimulationR1
    QAction *excitationOnAction = nullptr;  // ExcitationONN1
    QAction *excitationOffAction = nullptr; // ExcitationOFFF1

    // The insert menu (right click in the editor, or the Cmd button).
    QMenu *insertMenu = nullptr;         // PopupMenu1
    QAction *patternItem = nullptr;      // Program1
    QAction *waitItem = nullptr;         // Settime1
    QAction *waitMsItem = nullptr;       // Settime2
    QAction *excitationOnItem = nullptr; // excitationON
    QAction *excitationOffItem = nullptr; // eexcitationOFF
    std::array<QAction *, 16> registerItems{}; // REG0..REG15
    std::array<QAction *, 16> decrementItems{}; // DEC0..DEC15
    std::array<QAction *, 16> jnzItems{};       // REG_J00..REG_J15
    QAction *jmpItem = nullptr;        // JMP2
    QAction *jpiItem = nullptr;        // JPI1
    QAction *haltItem = nullptr;       // HALT1
    QAction *labelItem = nullptr;      // Label1
    QAction *breakpointItem = nullptr; // BreakOnOff1

    void setupUi(QMainWindow *window);

private:
    void buildToolRow(QWidget *bar);
    void buildMenus(QMainWindow *window);
    void buildInsertMenu(QMainWindow *window);
    // The keys of the tool buttons, after their hints.
    void showKeysInTips();
};
