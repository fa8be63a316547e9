#pragma once
// ProgramWindow "  Program": the sequencer program window. An editor for the
// program source with an insert menu, find, breakpoints and line colours;
// Assemble, Step, Go, Stop and Abort on the simulator core
// (program/simulator.h), in virtual or real simulation; the program files
// (import, save, the project's program). The register viewer (RegisterViewerWindow) and
// the input box (InputBoxDialog) belong to it.
//
// Entry points for the project side (all public, all on the window thread):
//   setProject(folder, name)        the project whose files Save Program writes
//   LoadProjectProgram(folder, name) project load: clears the editor, loads
//                                   folder/name.vaz when it exists, state 0
//   SaveProgram()                   writes folder/name.vaz (header added once);
//                                   false when it could not be written
//   programModState() / setProgramModState(v)  the program half of the
//                                   modified flags, kept in the application state
//   runActive()                     Go is running (project operations refuse
//                                   with message 10 then)

#include "service/link_service.h"
#include "pattern/pattern_table.h"
#include "program/command_table.h"
#include "program_windows/pattern_pick_dialog.h"
#include "program/simulator.h"
#include "program/run_recorder.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class AppState;
class ProgramEditor;
class QAction;
class QActionGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class RegisterViewerWindow;
class InputBoxDialog;
class MotionTimelineWindow;


class ProgramWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 600;

    ProgramWindow(AppState &state, const CommandTable &commands, QWidget *parent = nullptr);
    ~ProgramWindow() override;

    // 0 edited or plain, 1 assembling, 2 assembled and coloured, 3 recolouring.
    int EditorState = 0;

    // Project side.
    void setProject(const QString &folder, const QString &name);
    void LoadProjectProgram(const QString &folder, const QString &name);
    bool SaveProgram();
    int programModState() const;
    void setProgramModState(int value);
    bool runActive() const { return sim_.runTimerActive(); }
    const QString &imagePath() const { return imagePath_; }
    QString currentFileName() const;

    // The hidden main-window items "Load Program (&P)" and "Save Program (&R)".
    void LoadProgramFromMainMenu();
    void SaveProgramFromMainMenu();

    // Handlers.
    void BT_AssenbleClick();
    void BT_stepClick();
    void BT_goClick();
    void BT_brkClick() { sim_.stopButton(); }
    void BT_AbortClick() { sim_.abort(); }
    void BT_ldClick(); // Import Program
    void BT_regMouseDown();
    // Break On/Off: the caret's line (a right click that opens the insert
    // menu, or a click in the margin, puts the caret on its line first).
    void BreakOnOffClick();
    void toggleBreakpoint(int line);
    // Opens the insert menu at a viewport position, the caret moved there.
    void showInsertMenuAt(const QPoint &viewportPos);
    void searchClick();
    // Finds the find dialog's text from the caret; false (message 302) when
    // there is none.
    bool findNext();
    void selectMode(seqprog::SimulationMode mode);
    void insertLine(const QString &text);
    // The insert menu's items that ask something.
    void insertWait(bool milliseconds);
    void insertRegister(int r);
    void insertJump(const QString &head);
    void insertLabel();
    void insertPattern();

    // The service asked to stop the run timer (the main window's signal).
    void stopRunTimerFromService() { sim_.stopRunTimer(); }
    // The main window's excitation indicator.
    void showExcitation(bool on);
    // Draws the AI switch from AiFlag (the pattern designer switches it too).
    void showAiFlag();

    seqprog::Simulator &simulator() { return sim_; }
    ProgramEditor *editor() const { return mm1; }
    RegisterViewerWindow *registerViewer() const { return Form17; }
    // Tool > Motion timeline: the record of the current or last Go in real
    // simulation (made on first use).
    MotionTimelineWindow &motionTimeline();
    const seqprog::RunRecorder &runRecorder() const { return recorder_; }
    InputBoxDialog *inputBox() const { return Form18; }
    QStringList editorLines() const;
    void setEditorText(const QStringList &lines);

    // Seams: the pattern picker (the pattern grid once it is installed),
    // the file dialogs, the designer's execute button.
    PatternPicker pickPattern;
    // Returns the chosen path or an empty text (cancel).
    std::function<QString(const QString &title, const QString &filter, bool save)> chooseFile;
    // Time source of the simulator's waits; the monotonic clock by default.
    std::function<int64_t()> clock;

    // Controls, named as the language file addresses them.
    ProgramEditor *mm1 = nullptr;
    QLabel *LinuNum = nullptr, *mm_mode = nullptr, *timeX = nullptr;
    QToolButton *BT_ld = nullptr, *BT_sv = nullptr, *BT_SelPrg = nullptr, *BT_SelCom = nullptr,
                *BT_Assenble = nullptr, *BT_step = nullptr, *BT_go = nullptr, *BT_reg = nullptr,
                *BT_brk = nullptr, *BT_Abort = nullptr, *AIm = nullptr, *RIm = nullptr, *Ex_state = nullptr;
    QMenu *FileF1 = nullptr, *Project1 = nullptr, *ToolT1 = nullptr, *SettingT1 = nullptr, *PopupMenu1 = nullptr;
    QAction *LoadProgramP1 = nullptr, *SaveProgramR1 = nullptr, *Escap1 = nullptr, *NewN1 = nullptr,
            *LoadEepromDatF16 = nullptr, *SoadEepromDatF16 = nullptr;
    QAction *assembleA1 = nullptr, *ExecutionE1 = nullptr, *StepexecutionS1 = nullptr, *searchS1 = nullptr,
            *KVR48ResetC1 = nullptr;
    QAction *MotionTimeline1 = nullptr;
    QAction *ViewRegisterV2 = nullptr, *VirtualsimulationK1 = nullptr, *RealsimulationR1 = nullptr,
            *ExcitationONN1 = nullptr, *ExcitationOFFF1 = nullptr;
    QAction *Program1 = nullptr, *Settime1 = nullptr, *Settime2 = nullptr, *excitationON = nullptr,
            *eexcitationOFF = nullptr, *JMP2 = nullptr, *JPI1 = nullptr, *HALT1 = nullptr, *Label1 = nullptr,
            *BreakOnOff1 = nullptr, *close1 = nullptr;
    // Beyond the menus of old: Stop, with its key.
    QAction *stopAction = nullptr;
    std::array<QAction *, 16> REG{}, DEC{}, REG_J{};
    QTimer Timer1; // run timer: stopped until Go
    QTimer Timer2; // pattern completion: 100 ms, always
    QDialog *FindDialog1 = nullptr;
    QLineEdit *findText = nullptr;
    QRadioButton *findUp = nullptr, *findDown = nullptr;
    QCheckBox *findMatchCase = nullptr, *findWholeWord = nullptr;

signals:
    // A note for the main window's status line.
    void statusNotice(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // What the simulator is given and what it tells.
    seqprog::SimulatorNeeds simulatorNeeds();
    void followSimulator();
    void pumpEvents();
    int64_t clockMs();
    void showMessage(int languageText);
    int askYesNo(int languageText);
    void registerChanged(int r);
    void currentLineChanged(int previous, int line);
    void caretToTextStart();
    void focusEditor();
    void setRunTimer(int ms);
    void controlsChanged();
    void setDesignerGoEnabled(bool on);
    void showWaitTime(int elapsedMs);
    void showChipWaitNotice(int phase);
    void stoppedAtBreakpoint(int line);
    bool interruptChecked() const;

    void buildMenus();
    void buildInsertMenu();
    void buildToolButtons(QWidget *bar);
    void buildFindDialog();
    QString text(int n) const;
    int assembleProgram();
    void makePlain();
    void applyColours();
    void selectLine(int line);
    void refreshLabels();
    void setCaption();
    bool loadSource(const QString &path);
    // Import: offers to save, asks for a file, loads it; the image path
    // follows the file.
    void loadChosenSource(int modStateAfter);
    // The editor lines with the 9-line header, which is also put into the
    // editor when its first line lacks the mark.
    QStringList withHeader();
    bool askInput(const QString &prompt, int minimum, int maximum, QString *value);
    bool patternDefined(int n) const;
    void onTextChanged();
    void showKeysInTips();

    void showProgramModState(int value);
    // Starts and ends the run record as Go runs; records each service tick.
    void followRunRecord();
    void recordServiceTick();
    // A pattern of a run on the chip that waits for STA says so, and how to
    // go on without it, in the status line. The way on assembles again: Go
    // after Abort goes on past the aborted pattern, as after any abort.
    void explainStaWait();
    // Real simulation rests on the HALT until Stop: the status line says so
    // while it does.
    void explainHaltRest();

    AppState &state_;
    const CommandTable &commands_;
    seqprog::Simulator sim_;
    QElapsedTimer monotonic_;
    RegisterViewerWindow *Form17 = nullptr;
    InputBoxDialog *Form18 = nullptr;
    seqprog::RunRecorder recorder_;
    MotionTimelineWindow *timeline_ = nullptr;
    bool timelinePlaced_ = false; // placed once; then where the user leaves it
    bool runTimerWasActive_ = false;
    QString staWaitNotice_; // the status line's text while it is shown
    QString haltNotice_;    // likewise
    PatternPickDialog *pickDialog_ = nullptr;
    QActionGroup *modeGroup_ = nullptr;

    QString imagePath_;
    QString projectFolder_;
    QString projectName_;
    std::vector<int> codeLines_; // lines that produced code in the last assembly, while coloured
    bool overwrite_ = false;
    bool loading_ = false; // the window itself changes the text
    int keySelectionStart_ = 0;
    int keySelectionLength_ = 0;
};
