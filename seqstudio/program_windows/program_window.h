#pragma once
// ProgramWindow "  Program": the sequencer program window. An editor for the
// program source with an insert menu, find, breakpoints and line colours;
// Assemble, Step, Go, Stop and Abort on the simulator core
// (program/simulator.h), in virtual or real simulation; the program files
// (import, save, the project's program). The widgets are
// program_window_ui, the find dialog program_find_dialog; the register
// viewer (RegisterViewerWindow) and the input box (InputBoxDialog) belong to it.
//
// Entry points for the project side (all on the window thread):
//   setProject(folder, name)         the project whose files Save Program writes
//   loadProjectProgram(folder, name) project load: clears the editor, loads
//                                    folder/name.vaz when it exists, no changes
//   saveProgram()                    writes folder/name.vaz (header added once);
//                                    false when it could not be written
//   runActive()                      Go is running (project operations refuse
//                                    with message 10 then)

#include "pattern/pattern_table.h"
#include "program/command_table.h"
#include "program/program_changes.h"
#include "program/run_recorder.h"
#include "program/simulator.h"
#include "program_windows/pattern_pick_dialog.h"
#include "program_windows/program_window_ui.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <vector>

class AppState;
class InputBoxDialog;
class MotionTimelineWindow;
class ProgramEditor;
class ProgramFindDialog;
class QTimer;
class RegisterViewerWindow;

class ProgramWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 600;

    // What the editor shows of the last assembly.
    enum class EditorState {
        Plain,       // edited or never assembled: no colours
        Assembling,
        Coloured,    // assembled: code lines, breakpoints and the current line coloured
        Recolouring, // the colours are being redrawn; text changes then are the window's own
    };

    ProgramWindow(AppState &state, const CommandTable &commands, QWidget *parent = nullptr);
    ~ProgramWindow() override;

    // Project side.
    void setProject(const QString &folder, const QString &name);
    void loadProjectProgram(const QString &folder, const QString &name);
    bool saveProgram();
    seqprog::ProgramChanges programChanges() const;
    bool runActive() const { return sim_.runTimerActive(); }
    const QString &imagePath() const { return imagePath_; }
    QString currentFileName() const;
    EditorState editorState() const { return editorState_; }

    // The main window's "Load Program (&P)" and "Save Program (&R)".
    void importProgramFromMainMenu();
    void saveProgramAs();

    // What the tool buttons and the Project menu do.
    void assemble();
    void step();
    void go();
    void stop() { sim_.stopButton(); }
    void abort() { sim_.abort(); }
    void importProgram();
    void showRegisterViewer();
    // Break On/Off on the caret's line (a right click that opens the insert
    // menu, or a click in the margin, puts the caret on its line first).
    void toggleBreakpointAtCaret();
    // Finds the find dialog's text from the caret; false (message 302) when
    // there is none.
    bool findNext();
    void selectMode(seqprog::SimulationMode mode);

    // The service asked to stop the run timer.
    void stopRunTimerFromService() { sim_.stopRunTimer(); }

    seqprog::Simulator &simulator() { return sim_; }
    ProgramEditor *editor() const { return ui_.editor; }
    RegisterViewerWindow *registerViewer() const { return registerViewer_; }
    // Tool > Motion timeline: the record of the current or last Go in real
    // simulation (made on first use).
    MotionTimelineWindow &motionTimeline();
    const seqprog::RunRecorder &runRecorder() const { return recorder_; }
    InputBoxDialog *inputBox() const { return inputBox_; }
    QStringList editorLines() const;
    void setEditorText(const QStringList &lines);

    // Seams: the pattern picker (the pattern grid once it is installed),
    // the file dialogs, the time source.
    PatternPicker pickPattern;
    // Returns the chosen path or an empty text (cancel).
    std::function<QString(const QString &title, const QString &filter, bool save)> chooseFile;
    // Time source of the simulator's waits; the monotonic clock by default.
    std::function<int64_t()> clock;

signals:
    // A note for the main window's status line.
    void statusNotice(const QString &text);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void connectToolRow();
    void connectMenus();
    void connectInsertMenu();
    void connectEditor();
    void connectAppState();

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
    void setRunTimer(int ms);
    void controlsChanged();
    void showWaitTime(int elapsedMs);
    void showChipWaitNotice(int phase);
    void stoppedAtBreakpoint(int line);
    bool interruptChecked() const;

    QString text(int n) const;
    int assembleProgram();
    void makePlain();
    void applyColours();
    void refreshLabels();
    void setCaption();
    void setProgramChanges(seqprog::ProgramChanges changes);
    void showProgramChanges(seqprog::ProgramChanges changes);
    void showExcitation(bool on);
    void changeExcitation(int change);
    // Draws the AI switch from AiFlag (the pattern designer switches it too).
    void showAiFlag();
    void showMotionTimeline();
    void toggleBreakpoint(int line);
    // Opens the insert menu at a viewport position; the caret stays where it is.
    void showInsertMenuAt(const QPoint &viewportPos);

    // Program files.
    bool loadSource(const QString &path);
    // Import: offers to save, asks for a file, loads it; the image path
    // follows the file.
    void loadChosenSource(seqprog::ProgramChanges changesAfter);
    // The editor lines with the 9-line header, which is also put into the
    // editor when its first line lacks the mark.
    QStringList withHeader();

    // The insert menu.
    void insertLine(const QString &text);
    bool askInput(const QString &prompt, int minimum, int maximum, QString *value);
    void insertWait(bool milliseconds);
    void insertRegister(int r);
    void insertJump(const QString &head);
    void insertLabel();
    void insertPattern();
    bool patternDefined(int n) const;
    void onTextChanged();

    // Starts and ends the run record as Go runs; records each service tick.
    void followRunRecord();
    // The link was lost: the run and its record end there.
    void endRunOnLostLink();
    void recordServiceTick();
    // A pattern of a run on the chip that waits for STA says so, and how to
    // go on without it, in the status line. The way on assembles again: Go
    // after Abort goes on past the aborted pattern, as after any abort.
    void explainStaWait();
    // Real simulation rests on the HALT until Stop: the status line says so
    // while it does.
    void explainHaltRest();

    ProgramWindowUi ui_;
    AppState &state_;
    const CommandTable &commands_;
    seqprog::Simulator sim_;
    QElapsedTimer monotonic_;
    QTimer *runTimer_ = nullptr;     // Timer1: stopped until Go
    QTimer *patternTimer_ = nullptr; // Timer2: pattern completion, 100 ms, always
    RegisterViewerWindow *registerViewer_ = nullptr;
    InputBoxDialog *inputBox_ = nullptr;
    ProgramFindDialog *findDialog_ = nullptr;
    PatternPickDialog *pickDialog_ = nullptr;
    seqprog::RunRecorder recorder_;
    MotionTimelineWindow *timeline_ = nullptr;
    bool timelinePlaced_ = false; // placed once; then where the user leaves it
    bool runTimerWasActive_ = false;
    QString staWaitNotice_; // the status line's text while it is shown
    QString haltNotice_;    // likewise

    EditorState editorState_ = EditorState::Plain;
    QString imagePath_;
    QString projectFolder_;
    QString projectName_;
    std::vector<int> codeLines_; // lines that produced code in the last assembly, while coloured
    bool loading_ = false;       // the window itself changes the text
};
