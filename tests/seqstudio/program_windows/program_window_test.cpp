// The program window offscreen: assembling and colours, the enable rules,
// breakpoints, the insert menu, the input box and the program files.

#include "seqstudio/support/widget_lookup.h"
#include "seqstudio/support/app_test_support.h"

#include "core/app_state.h"
#include "seqstudio/support/scripted_messages.h"
#include "program_windows/input_box_dialog.h"
#include "seqstudio/support/program_test_support.h"
#include "program_windows/program_editor_widget.h"
#include "program/program_files.h"
#include "program_windows/program_window.h"
#include "program_windows/register_viewer_window.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

using Kind = ScriptedMessages::Kind;

namespace {

// Expected backgrounds in the editor's extra selections: kCode for an assembled command line,
// kBreak for a line with a breakpoint, kCurrent for the line at the current address, and
// kCurrentOnBreak when the current line also has a breakpoint. The tests pair each with the text
// colour that colours() reads.
const QColor kCode(0xFF, 0xFF, 0x80);
const QColor kBreak(0x00, 0xFF, 0xFF);
const QColor kCurrent(0x00, 0x80, 0xC0);
const QColor kCurrentOnBreak(0xFF, 0x00, 0x00);

// Each test gets a ProgramWindow of its own, built offscreen on an AppState with no main window.
// The window loads project "M1" from a fresh temporary folder.
class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::app();
        // From here on, message boxes are scripted and their texts recorded for messages().
        // TearDown stops the scripting again.
        scriptedMessages().start();
        commands = shippedCommands();
        // Every pattern gets a clock, an FL value and the comment "comment n". A pattern picked
        // through the insert menu then ends its inserted line with that comment, e.g. pattern 5
        // gives "# comment 5".
        for (int n = 0; n < pattern::kPatternCount; ++n) {
            patterns[std::size_t(n)].workValues[pattern::WorkClock] = "9.8304";
            patterns[std::size_t(n)].workValues[pattern::WorkFL] = "500";
            patterns[std::size_t(n)].comment = QStringLiteral("comment %1").arg(n);
        }
        // Catalog numbers run from 1 to kTextCount inclusive, and each text becomes "T" followed
        // by its number. Text 286 therefore reads "T286", so the expected messages below name
        // catalog entries by number.
        for (int n = 1; n <= MessageCatalog::kTextCount; ++n)
            state.catalog().setText(n, QStringLiteral("T%1").arg(n));
        w = std::make_unique<ProgramWindow>(state, commands);
        w->loadProjectProgram(dir.path(), "M1");
    }
    void TearDown() override { scriptedMessages().stop(); }

    // Returns only plain message records. Yes/no questions are read separately through
    // Kind::YesNo.
    QStringList messages() const { return scriptedMessages().texts(Kind::Message); }

    void setText(const QString &text) { w->editor()->setPlainText(text); }

    // Background and text colour of each coloured line.
    std::map<int, std::pair<QColor, QColor>> colours() const
    {
        // The map is keyed by block number, so a later selection on the same line replaces an
        // earlier one. Each value holds the background colour first and the text colour second.
        std::map<int, std::pair<QColor, QColor>> out;
        for (const QTextEdit::ExtraSelection &s : w->editor()->extraSelections())
            out[s.cursor.blockNumber()] = {s.format.background().color(), s.format.foreground().color()};
        return out;
    }

    // `line` is 0-based. The caret lands at the start of that block with no selection.
    void caretToLine(int line)
    {
        w->editor()->setTextCursor(QTextCursor(w->editor()->document()->findBlockByNumber(line)));
    }

    // A right click with the mouse on `line`: the press, then the context
    // menu the editor opens; the menu is closed again.
    void rightClickOnLine(int line)
    {
        // The click point is the centre of the caret rectangle at the start of the block, in
        // viewport coordinates. It is mapped to global coordinates for the context menu event.
        QWidget *viewport = w->editor()->viewport();
        const QTextBlock block = w->editor()->document()->findBlockByNumber(line);
        const QPoint at = w->editor()->cursorRect(QTextCursor(block)).center();
        const QPoint global = viewport->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        // The context menu event opens PopupMenu1. If the menu did not show, the assert returns
        // from this helper only, and the calling test goes on. hide() closes the menu so that
        // later triggers run without it.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, global);
        QCoreApplication::sendEvent(viewport, &click);
        ASSERT_TRUE(apptest::child<QMenu>(*w, "PopupMenu1").isVisible());
        apptest::child<QMenu>(*w, "PopupMenu1").hide();
    }

    // Press and release go straight to the editor. `text` is what the key types, and it stays
    // empty for keys such as Home or Insert.
    void typeKey(int key, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w->editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w->editor(), &release);
    }

    // Lets events run until the run timer has stopped (or 10 s passed).
    void waitForRunEnd()
    {
        // Polls in 20 ms slices so that the run timer's events are processed, for at most 10 s.
        QElapsedTimer t;
        t.start();
        while (w->runActive() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // After a timeout this check fails, but the test keeps going.
        EXPECT_FALSE(w->runActive());
    }

    // Answers the next input box with `text` (OK), or cancels it when
    // `text` is null; out-of-range answers are cancelled after the message.
    void answerInputBox(const QString &text)
    {
        // The zero-delay single-shot fires on the next pass of the event loop. That pass happens
        // inside the input box opened by the following trigger, so the box is already showing when
        // the lambda runs.
        QTimer::singleShot(0, w.get(), [this, text] {
            InputBoxDialog *box = w->inputBox();
            if (text.isNull()) {
                box->reject();
                return;
            }
            box->Ed_Input->setText(text);
            box->Bt_OK->click();
            // An out-of-range value leaves the box open after OK, once its message is shown.
            // Rejecting the box then lets the caller's trigger return.
            if (box->isVisible())
                box->reject();
        });
    }

    QTemporaryDir dir;
    LinkbridgeDevice device;
    // The state is built on `device`, so `device` must be declared before it.
    AppState state{device, LinkServiceNeeds::withoutWindows(nullptr, [](int) {})};
    CommandTable commands;
    // This is a reference into `state`, so the values filled in by SetUp land in the table the
    // window uses.
    pattern::PatternTable &patterns = state.PatternTable;
    // Declared last, so it is destroyed first, before the state and command table it was built
    // from.
    std::unique_ptr<ProgramWindow> w;
};

TEST_F(ProgramWindowTest, AssemblyWritesTheImageColoursCodeAndEnablesStepAndGo)
{
    setText("# counted loop\nREG0 2\n:L\nDEC0\nJNZ REG0 L\n\nHALT");
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_step").isEnabled());
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::Edited);
    w->assemble();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(w->editorState(), ProgramWindow::EditorState::Coloured);
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::AssembledOnly);
    for (QToolButton *b : {&apptest::child<QToolButton>(*w, "BT_step"), &apptest::child<QToolButton>(*w, "BT_go"), &apptest::child<QToolButton>(*w, "BT_Assenble")})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(apptest::child<QAction>(*w, "ExecutionE1").isEnabled());

    QFile image(dir.filePath("M1.sdc"));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    // The image holds one hex byte per line, each line ending in a newline; the file is read back
    // raw.
    EXPECT_EQ(image.readAll(), "60\n02\n70\n80\n02\nFF\nFF\n");

    const auto c = colours();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c.at(1), std::make_pair(kCurrent, QColor(Qt::white))) << "address 0 is current after the reset";
    for (int line : {3, 4, 6})
        EXPECT_EQ(c.at(line), std::make_pair(kCode, QColor(Qt::black))) << line;

    w->step();
    EXPECT_EQ(w->registerViewer()->L_reg[0]->text(), "02 h");
    EXPECT_EQ(colours().at(3).first, kCurrent);
    EXPECT_EQ(colours().at(1).first, kCode);
    EXPECT_EQ(apptest::child<QLabel>(*w, "LinuNum").text(), "Line = [    3]");

    // The first edit removes the colours and disables Step and Go.
    typeKey(Qt::Key_X, "x");
    // One typed character is enough to drop the editor back to Plain. That takes away the colours,
    // the Step button and the step menu item.
    EXPECT_EQ(w->editorState(), ProgramWindow::EditorState::Plain);
    EXPECT_TRUE(w->editor()->extraSelections().isEmpty());
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_step").isEnabled());
    EXPECT_FALSE(apptest::child<QAction>(*w, "StepexecutionS1").isEnabled());
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::Edited);
}

TEST_F(ProgramWindowTest, AssemblyErrorsSelectTheLineAndShowTheirText)
{
    struct Case {
        const char *source;
        int line;
        QString message;
    };
    const Case cases[] = {
        {"HALT\n# fine\nFOO 1", 2, "T286"},
        {"JMP nowhere\nHALT", 0, "T291"},
        {"REG1 1\nREG1", 1, "T288"},
        {"# long\nHALT\nREG1 1 2", 2, "T289"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // Records are cleared so that messages() holds only this case's message.
        scriptedMessages().clearRecords();
        setText(c.source);
        w->assemble();
        EXPECT_EQ(messages(), QStringList{c.message}) << "the selected line shows where";
        EXPECT_EQ(w->editorState(), ProgramWindow::EditorState::Plain);
        EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());
        EXPECT_EQ(w->editor()->textCursor().blockNumber(), c.line);
        // The selection spans the whole faulty line, so the selected text equals the block's text.
        EXPECT_EQ(w->editor()->textCursor().selectedText(), w->editor()->document()->findBlockByNumber(c.line).text());
    }
    // The error a newcomer meets first: the status line says where patterns
    // come from, the message stays the assembler's.
    state.PatternTable[7] = pattern::PatternRecord{};
    // Pattern 7 has just been reset to an empty record, so assembling "P7" fails with T295 and the
    // status bar adds the hint.
    scriptedMessages().clearRecords();
    setText("HALT\nP7");
    w->assemble();
    EXPECT_EQ(messages(), QStringList{"T295"});
    EXPECT_EQ(w->statusBar()->currentMessage(),
              "A pattern is defined when the pattern designer saves it (Save) or a data file is loaded.");

    // A faulty line far down is scrolled into view.
    w->resize(600, 300);
    // The window is 300 px high and the faulty line is block 300, below 300 filler lines. That
    // line can be visible only if the editor scrolls to it.
    setText(QString("# filler\n").repeated(300) + "FOO 1");
    w->assemble();
    // cursorRect is in viewport coordinates, so its centre lying inside the viewport's rect means
    // the line is on screen.
    const QRect caret = w->editor()->cursorRect();
    EXPECT_TRUE(w->editor()->viewport()->rect().contains(caret.center())) << caret.y();
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), 300);

    // An image file that cannot be written: message 294, nothing coloured.
    w->loadProjectProgram(dir.filePath("no/such/folder"), "M1");
    setText("HALT");
    scriptedMessages().clearRecords();
    // The folder does not exist, so writing M1.sdc fails. The text stays uncoloured and Step stays
    // disabled.
    w->assemble();
    EXPECT_EQ(messages(), QStringList{"T294"});
    EXPECT_TRUE(w->editor()->extraSelections().isEmpty());
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_step").isEnabled());
}

TEST_F(ProgramWindowTest, BreakpointsStopARunOnTheirLine)
{
    setText("# loop\nREG0 2\n:L\nDEC0\nJNZ REG0 L\nREG1 7\nHALT");
    w->assemble();

    caretToLine(0);
    w->toggleBreakpointAtCaret();
    EXPECT_EQ(messages(), QStringList{"This line is not command."});
    caretToLine(5);
    w->toggleBreakpointAtCaret();
    EXPECT_EQ(colours().at(5).first, kBreak);
    emit w->editor()->gutterClicked(3); // a click in the margin: the caret goes there
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), 3);
    EXPECT_EQ(colours().at(3).first, kBreak);
    w->toggleBreakpointAtCaret();
    EXPECT_EQ(colours().at(3).first, kCode);

    // While the run is active, Break On/Off, Step and Assemble are disabled and the editor is
    // read-only.
    w->go();
    EXPECT_FALSE(apptest::child<QAction>(*w, "BreakOnOff1").isEnabled());
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_step").isEnabled());
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_Assenble").isEnabled());
    EXPECT_TRUE(w->editor()->isReadOnly());
    waitForRunEnd();
    EXPECT_EQ(w->simulator().state().currentLine, 5);
    EXPECT_EQ(colours().at(5), std::make_pair(kCurrentOnBreak, QColor(Qt::black)));
    EXPECT_EQ(w->registerViewer()->L_reg[1]->text(), "00 h") << "stopped before the breakpoint line";
    EXPECT_TRUE(apptest::child<QAction>(*w, "BreakOnOff1").isEnabled());
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());
    EXPECT_FALSE(w->editor()->isReadOnly());

    EXPECT_EQ(w->statusBar()->currentMessage(), "Stopped at breakpoint, line 5");
    // The step executes the breakpoint line itself and clears the notice.
    w->step();
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty()) << "a step clears the notice";

    // A program without HALT runs into its end.
    setText("REG2 1\nDEC2");
    w->assemble();
    scriptedMessages().clearRecords();
    w->go();
    waitForRunEnd();
    EXPECT_EQ(messages(), QStringList{"T296"});
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), 1);
    EXPECT_EQ(w->registerViewer()->L_reg[2]->text(), "00 h");
}

TEST_F(ProgramWindowTest, BreakOnOffActsOnTheCaretLineAndEveryAssemblyClearsBreakpoints)
{
    setText("# loop\nREG0 2\n:L\nDEC0\nJNZ REG0 L\nREG1 7\nHALT");
    // The window is shown so that PopupMenu1 can become visible in rightClickOnLine.
    w->show();
    w->assemble();
    // From the tool button the menu acts on the caret's line.
    caretToLine(1);
    apptest::child<QToolButton>(*w, "BT_SelCom").click();
    apptest::child<QMenu>(*w, "PopupMenu1").hide();
    apptest::child<QAction>(*w, "BreakOnOff1").trigger();
    EXPECT_TRUE(w->simulator().breakpoint(1));
    // A right click on line 4 leaves the caret on line 5: Break On/Off acts
    // on the caret's line, not on the one clicked.
    caretToLine(5);
    rightClickOnLine(4);
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), 5);
    apptest::child<QAction>(*w, "BreakOnOff1").trigger();
    EXPECT_TRUE(w->simulator().breakpoint(5));
    EXPECT_FALSE(w->simulator().breakpoint(4));
    EXPECT_TRUE(w->simulator().breakpoint(1));

    // A successful assembly clears them, the text unchanged.
    w->assemble();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    for (int line : {1, 5}) {
        EXPECT_FALSE(w->simulator().breakpoint(line)) << line;
        EXPECT_EQ(colours().at(line).first, line == 1 ? kCurrent : kCode) << line;
    }
    // So does an assembly that fails.
    caretToLine(4);
    w->toggleBreakpointAtCaret();
    ASSERT_TRUE(w->simulator().breakpoint(4));
    QTextCursor c(w->editor()->document()->findBlockByNumber(5));
    c.insertText("FOO ");
    w->assemble();
    EXPECT_EQ(messages(), QStringList{"T286"}) << "the assembly failed";
    EXPECT_FALSE(w->simulator().breakpoint(4));
    // The whole block is selected and replaced by "REG1 7", so the text is back as it was. The
    // records are cleared before the next assembly.
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText("REG1 7");
    scriptedMessages().clearRecords();
    w->assemble();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_FALSE(w->simulator().breakpoint(4));
    EXPECT_EQ(colours().at(4).first, kCode);
}

TEST_F(ProgramWindowTest, CtrlZRestoresNothingAndTheKeysAreInTheMenus)
{
    setText("REG0 1\nHALT");
    caretToLine(0);
    typeKey(Qt::Key_Home);
    typeKey(Qt::Key_X, "#");
    w->assemble();
    ASSERT_TRUE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());
    // No undo step is left after the assembly, so the three shortcuts sent next have nothing to
    // bring back.
    EXPECT_FALSE(w->editor()->document()->isUndoAvailable());
    // Neither undo nor redo brings text back; the assembled program stays.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}) {
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(w->editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(w->editor(), &release);
    }
    // value(0) yields an empty string if the editor had no lines, so a failure reports a mismatch
    // rather than crashing.
    EXPECT_EQ(w->editorLines().value(0), "#REG0 1");
    EXPECT_EQ(w->editorState(), ProgramWindow::EditorState::Coloured);
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());

    // Ctrl+C copies the plain text and changes nothing: the program stays
    // assembled and coloured, as unedited as it was.
    const seqprog::ProgramChanges before = w->programChanges();
    QTextCursor line(w->editor()->document()->findBlockByNumber(1));
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    w->editor()->setTextCursor(line);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(w->editor(), &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "HALT");
    EXPECT_EQ(w->editorState(), ProgramWindow::EditorState::Coloured);
    EXPECT_EQ(w->programChanges(), before);
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());

    // Pairs each menu action with its expected shortcut. The loop reports the action's text on any
    // mismatch.
    const std::pair<QAction *, QKeySequence> keys[] = {
        {&apptest::child<QAction>(*w, "assembleA1"), QKeySequence(Qt::Key_F7)},
        {&apptest::child<QAction>(*w, "StepexecutionS1"), QKeySequence(Qt::Key_F10)},
        {&apptest::child<QAction>(*w, "ExecutionE1"), QKeySequence(Qt::Key_F5)},
        {&apptest::child<QAction>(*w, "stopAction"), QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {&apptest::child<QAction>(*w, "searchS1"), QKeySequence(Qt::CTRL | Qt::Key_F)}};
    for (const auto &[action, key] : keys)
        EXPECT_EQ(action->shortcut(), key) << action->text().toStdString();
    // Each tool button's tooltip ends with its shortcut in brackets.
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_Assenble").toolTip().endsWith("(F7)")) << apptest::child<QToolButton>(*w, "BT_Assenble").toolTip().toStdString();
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_brk").toolTip().endsWith("(Shift+F5)")) << apptest::child<QToolButton>(*w, "BT_brk").toolTip().toStdString();
}

TEST_F(ProgramWindowTest, InsertMenuItemsStackTheirLinesAboveTheCaret)
{
    setText("HALT");
    w->assemble();
    ASSERT_EQ(w->editorState(), ProgramWindow::EditorState::Coloured);
    w->pickPattern = [](const QString &fileName) {
        EXPECT_EQ(fileName, "no file");
        return PatternPick{false, 5, true};
    };
    struct Case {
        QAction *item;
        QString input; // null: no input box
        QString line;
    };
    // Each case gives an action, the answer for its input box (null when no box opens) and the
    // line it inserts. Settime1 with 7 writes "WAIT 70 msec" in its comment, while Settime2 with
    // 15 writes "WAIT 15 msec".
    const Case cases[] = {
        {&apptest::child<QAction>(*w, "Program1"), {}, "S5                # comment 5"},
        {&apptest::child<QAction>(*w, "Settime1"), "7", "WAIT  7        # WAIT 70 msec"},
        {&apptest::child<QAction>(*w, "Settime2"), "15", "WAT  15         # WAIT 15 msec"},
        {&apptest::child<QAction>(*w, "excitationON"), {}, "EX_ON"},
        {&apptest::child<QAction>(*w, "eexcitationOFF"), {}, "EX_OFF"},
        {&apptest::child<QAction>(*w, "REG4"), "100", "REG4  100"},
        {&apptest::child<QAction>(*w, "DEC15"), {}, "DEC15"},
        {&apptest::child<QAction>(*w, "REG_J03"), "loop", "JNZ REG3  loop"},
        {&apptest::child<QAction>(*w, "JMP2"), "end", "JMP  end"},
        {&apptest::child<QAction>(*w, "JPI1"), "int1", "JPI  int1"},
        {&apptest::child<QAction>(*w, "HALT1"), {}, "HALT"},
        {&apptest::child<QAction>(*w, "Label1"), "loop", ":loop"},
    };
    QStringList expected;
    // The answer is queued before the trigger so that it fires inside the box the trigger opens.
    for (const Case &c : cases) {
        if (!c.input.isNull())
            answerInputBox(c.input);
        c.item->trigger();
        expected << c.line;
        // The first insertion already removes the colours and disables Go.
        if (c.item == &apptest::child<QAction>(*w, "Program1")) {
            EXPECT_TRUE(w->editor()->extraSelections().isEmpty()) << "inserting removes the colours";
            EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());
        }
    }
    EXPECT_EQ(w->editorLines(), expected + QStringList{"HALT"});
    // The caret stays on HALT, which the twelve inserted lines have pushed down to block 12.
    EXPECT_EQ(w->editor()->textCursor().blockNumber(), int(expected.size()));
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::Edited);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

    // The pattern line without STA_edge and a two-digit number.
    w->pickPattern = [](const QString &) { return PatternPick{false, 12, false}; };
    // The new line goes above the caret, which is still on HALT, so it lands at index
    // expected.size().
    apptest::child<QAction>(*w, "Program1").trigger();
    EXPECT_EQ(w->editorLines().at(expected.size()), "P12               # comment 12");

    // Out of range: the message names the limits, nothing is inserted.
    const int lines = int(w->editorLines().size());
    // Three answers are rejected. 0 is below REG's minimum of 1, and 16 is above Settime2's 15.
    // "300abc" counts as 300, above the jump's 255; the jump's minimum of -1 is what lets a label
    // through.
    answerInputBox("0");
    apptest::child<QAction>(*w, "REG0").trigger();
    answerInputBox("16");
    apptest::child<QAction>(*w, "Settime2").trigger();
    answerInputBox("300abc");
    apptest::child<QAction>(*w, "JMP2").trigger();
    EXPECT_EQ(messages(), (QStringList{"Please set the value from 1 to 255.", "Please set the value from 1 to 15.",
                                       "Please set the value from -1 to 255."}));
    EXPECT_EQ(int(w->editorLines().size()), lines);
    // After the jump's box, the range reads 1 to 255 again rather than the -1 the jump used.
    EXPECT_EQ(w->inputBox()->minimum, 1);
    EXPECT_EQ(w->inputBox()->maximum, 255);

    // From a right click on the last line the item still goes above the caret.
    w->show();
    caretToLine(0);
    rightClickOnLine(lines - 1);
    apptest::child<QAction>(*w, "DEC0").trigger();
    EXPECT_EQ(w->editorLines().at(0), "DEC0");
    EXPECT_EQ(w->editorLines().at(lines), "HALT");
}

TEST_F(ProgramWindowTest, InputBoxChecksTheRangeAndItsCloseBoxCancels)
{
    InputBoxDialog *box = w->inputBox();
    struct Case {
        int minimum, maximum;
        const char *text;
        bool accepted;
    };
    // With a range of 1 to 255, "12abc" is accepted by its leading digits, while "abc" is not. A
    // minimum of -1 accepts the non-number "label" but still rejects "300", which is above the
    // maximum.
    const Case cases[] = {
        {1, 255, "255", true}, {1, 255, "256", false}, {1, 255, "12abc", true}, {1, 255, "abc", false},
        {1, 15, "15", true},   {1, 15, " 0", false},   {-1, 255, "label", true}, {-1, 255, "300", false},
    };
    for (const Case &c : cases) {
        box->minimum = c.minimum;
        box->maximum = c.maximum;
        // `c` is captured by reference. The lambda runs inside ask() while `c` is still the
        // current case.
        QTimer::singleShot(0, box, [box, &c] {
            box->Ed_Input->setText(c.text);
            box->Bt_OK->click();
            if (box->isVisible())
                box->reject();
        });
        EXPECT_EQ(box->ask("prompt"), c.accepted) << c.text;
    }
    // Closing the box after typing a valid "5" still makes ask() return false.
    QTimer::singleShot(0, box, [box] {
        box->Ed_Input->setText("5");
        box->close();
    });
    EXPECT_FALSE(box->ask("prompt"));
}

TEST_F(ProgramWindowTest, SaveAddsTheHeaderOnceAndAFailedSaveKeepsTheText)
{
    setText("HALT");
    EXPECT_TRUE(apptest::child<QToolButton>(*w, "BT_sv").isEnabled());
    // The first save writes M1.vaz with the header in front. The title names the image, M1.sdc,
    // while currentFileName names the source.
    ASSERT_TRUE(w->saveProgram());
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::SavedOnly);
    EXPECT_EQ(w->windowTitle(), "M1.sdc");
    EXPECT_EQ(w->currentFileName(), "M1.vaz");
    QStringList lines;
    ASSERT_TRUE(seqprog::readProgramSource(dir.filePath("M1.vaz"), &lines));
    // The header is built for "M1.vaz", and the editor now shows the same lines as the file.
    EXPECT_EQ(lines, seqprog::programHeader("M1.vaz") + QStringList{"HALT"});
    EXPECT_EQ(w->editorLines(), lines);
    // The editor already starts with the header, so this save leaves kHeaderLineCount + 1 lines
    // rather than adding a second header.
    ASSERT_TRUE(w->saveProgram());
    ASSERT_TRUE(seqprog::readProgramSource(dir.filePath("M1.vaz"), &lines));
    EXPECT_EQ(lines.size(), seqprog::kHeaderLineCount + 1) << "no second header";

    // A save that cannot be written: message, text and state stay.
    w->setProject(dir.filePath("missing"), "M2");
    // The typed key marks the text Edited. The save then fails because the "missing" folder does
    // not exist.
    typeKey(Qt::Key_X, "x");
    const QStringList text = w->editorLines();
    EXPECT_FALSE(w->saveProgram());
    EXPECT_EQ(messages(), QStringList{"Not Make [M2.vaz] file !!"});
    EXPECT_EQ(w->editorLines(), text);
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::Edited);
}

TEST_F(ProgramWindowTest, ImportAndProjectLoad)
{
    // Cancelling changes nothing.
    setText("HALT");
    // This local `state` hides the fixture member within this test.
    const seqprog::ProgramChanges state = w->programChanges();
    // Returning an empty name acts as a cancelled file dialog. The queued answer 0 takes care of
    // the save question asked first.
    w->chooseFile = [](const QString &title, const QString &, bool) {
        EXPECT_EQ(title, "Program file select");
        return QString();
    };
    scriptedMessages().queueAnswer(0); // do not save first
    w->importProgram();
    EXPECT_EQ(w->editorLines(), QStringList{"HALT"});
    EXPECT_EQ(w->imagePath(), dir.filePath("M1.sdc"));
    EXPECT_EQ(w->programChanges(), state);

    // A program from another folder assembles next to itself.
    QTemporaryDir other;
    QFile a(other.filePath("a.vaz"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    // The file uses CRLF line ends, but the editor lines come back without the carriage returns.
    a.write("REG1 1\r\nHALT\r\n");
    a.close();
    // The chosen path has no extension. The source read is a.vaz, and the image, named a.sdc, is
    // written beside it in the other folder.
    w->chooseFile = [&](const QString &, const QString &, bool) { return other.filePath("a"); };
    scriptedMessages().queueAnswer(0);
    w->importProgram();
    EXPECT_EQ(w->editorLines(), (QStringList{"REG1 1", "HALT"}));
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::Imported);
    EXPECT_EQ(w->windowTitle(), "a.sdc");
    w->assemble();
    EXPECT_TRUE(QFile::exists(other.filePath("a.sdc")));
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::AssembledOnly);
    // Saving returns the image path to the project's M1.sdc and marks the program unchanged
    // (None).
    ASSERT_TRUE(w->saveProgram());
    EXPECT_EQ(w->imagePath(), dir.filePath("M1.sdc"));
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::None);

    // Refused while a run is active.
    w->assemble();
    // While this run is active, the import is refused with T10. The test then stops the run and
    // waits for its timer to end.
    w->go();
    scriptedMessages().clearRecords();
    w->importProgram();
    EXPECT_EQ(messages().value(0), "T10");
    w->stop();
    waitForRunEnd();

    // A project whose source is missing loads empty, unmodified.
    w->loadProjectProgram(dir.path(), "none");
    // A missing source loads as a single empty line. With nothing changed, the save button stays
    // disabled.
    EXPECT_EQ(w->editorLines(), QStringList{""});
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::None);
    EXPECT_EQ(w->windowTitle(), "none.sdc");
    EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_sv").isEnabled());
}

TEST_F(ProgramWindowTest, FindSearchesDownAndUpAndSaysWhenNothingIsLeft)
{
    // "JMP end\n" covers offsets 0 to 7, ":End\n" covers 8 to 12, and "HALT # the end" starts at
    // 13. Without match case, the hits are at 4, then 9 ("End"), then 13 + 11 = 24.
    setText("JMP end\n:End\nHALT # the end");
    apptest::child<QLineEdit>(*w, "findText").setText("end");
    caretToLine(0);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->editor()->textCursor().selectionStart(), 4);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->editor()->textCursor().selectionStart(), 9);
    // With match case on, the search from 9 finds the lowercase "end" at 24. After that nothing is
    // left, so it gives T302 and returns false.
    apptest::child<QCheckBox>(*w, "findMatchCase").setChecked(true);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->editor()->textCursor().selectionStart(), 24);
    EXPECT_FALSE(w->findNext());
    EXPECT_EQ(messages(), QStringList{"T302"});
    // Searching up from 24 with match case skips "End" at 9 and stops at 4.
    apptest::child<QRadioButton>(*w, "findUp").setChecked(true);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->editor()->textCursor().selectionStart(), 4);
}

TEST_F(ProgramWindowTest, InsertKeyTogglesTheModeLabel)
{
    // The mode label shows catalog text 300 in insert mode and 301 in overwrite mode.
    EXPECT_EQ(apptest::child<QLabel>(*w, "mm_mode").text(), "[ T300 ]");
    typeKey(Qt::Key_Insert);
    EXPECT_EQ(apptest::child<QLabel>(*w, "mm_mode").text(), "[ T301 ]");
    EXPECT_TRUE(w->editor()->overwriteMode());
    typeKey(Qt::Key_Insert);
    EXPECT_EQ(apptest::child<QLabel>(*w, "mm_mode").text(), "[ T300 ]");
}

} // namespace

namespace {

TEST_F(ProgramWindowTest, SourcesOfAnyBytesOpenAndAssembleToOneMessage)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The cases are: a zero byte inside a command (the length of 14 keeps the literal from ending
    // at it), a 100000-character line after HALT, two sources with bytes outside ASCII, and 20000
    // empty lines before HALT.
    const Case cases[] = {
        {"nul", QByteArray("REG0 1\nHA\0LT\n", 14)},
        {"long", QByteArray("HALT\n") + QByteArray(100000, 'x')},
        {"sjis", QByteArray("# \x83\x65\x83\x58\x83\x67\nP\x82\xa0\n")},
        {"utf8-broken", QByteArray("\xff\xfe\xc3(\nHALT\n")},
        {"many", QByteArray(20000, '\n') + "HALT\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(dir.filePath(QStringLiteral("%1.vaz").arg(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        w->loadProjectProgram(dir.path(), c.name);
        scriptedMessages().clearRecords();
        w->assemble();
        // Each source opens, then fails to assemble with exactly one message. The editor stays
        // plain and Go stays disabled.
        EXPECT_EQ(messages().size(), 1) << messages().join('|').toStdString();
        EXPECT_EQ(w->editorState(), ProgramWindow::EditorState::Plain);
        EXPECT_FALSE(apptest::child<QToolButton>(*w, "BT_go").isEnabled());
    }
}

TEST_F(ProgramWindowTest, HiddenSaveAsksBeforeOverwriting)
{
    setText("HALT");
    const QString path = dir.filePath("other.vaz");
    // Copies a fixture to other.vaz so that the name chosen below already exists.
    QFile::copy(TEST_SOURCE_DIR "/tests/seqtool/fixtures/unknown_mnemonic.vaz", path);
    // The first dialog gets "other", which needs an overwrite answer. After No, the second dialog
    // gets an empty name, which cancels.
    QStringList answers{dir.filePath("other"), QString()};
    w->chooseFile = [&](const QString &, const QString &, bool save) {
        EXPECT_TRUE(save);
        return answers.takeFirst();
    };
    scriptedMessages().queueAnswer(0); // do not overwrite, then cancel
    w->saveProgramAs();
    EXPECT_EQ(scriptedMessages().texts(Kind::YesNo), QStringList{"Do you overwrite ?"});
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::Edited);
    EXPECT_EQ(w->editorLines(), QStringList{"HALT"});

    answers = QStringList{dir.filePath("other")};
    // With Yes, the file is overwritten with the header for "no file" plus HALT. The image path
    // becomes other.sdc.
    scriptedMessages().queueAnswer(1);
    w->saveProgramAs();
    QStringList lines;
    ASSERT_TRUE(seqprog::readProgramSource(path, &lines));
    EXPECT_EQ(lines, seqprog::programHeader("no file") + QStringList{"HALT"});
    EXPECT_EQ(w->programChanges(), seqprog::ProgramChanges::None);
    EXPECT_EQ(w->imagePath(), dir.filePath("other.sdc"));
    EXPECT_EQ(w->currentFileName(), "no file") << "this save keeps CurrentFileName";
}

} // namespace
