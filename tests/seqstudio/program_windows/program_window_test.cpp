// The program window offscreen: assembling and colours, the enable rules,
// breakpoints, the insert menu, the input box and the program files.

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

const QColor kCode(0xFF, 0xFF, 0x80);
const QColor kBreak(0x00, 0xFF, 0xFF);
const QColor kCurrent(0x00, 0x80, 0xC0);
const QColor kCurrentOnBreak(0xFF, 0x00, 0x00);

class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::app();
        scriptedMessages().start();
        commands = shippedCommands();
        for (int n = 0; n < pattern::kPatternCount; ++n) {
            patterns[std::size_t(n)].workValues[pattern::WorkClock] = "9.8304";
            patterns[std::size_t(n)].workValues[pattern::WorkFL] = "500";
            patterns[std::size_t(n)].comment = QStringLiteral("comment %1").arg(n);
        }
        for (int n = 1; n <= MessageCatalog::kTextCount; ++n)
            state.catalog().setText(n, QStringLiteral("T%1").arg(n));
        w = std::make_unique<ProgramWindow>(state, commands);
        w->LoadProjectProgram(dir.path(), "M1");
    }
    void TearDown() override { scriptedMessages().stop(); }

    QStringList messages() const { return scriptedMessages().texts(Kind::Message); }

    void setText(const QString &text) { w->mm1->setPlainText(text); }

    // Background and text colour of each coloured line.
    std::map<int, std::pair<QColor, QColor>> colours() const
    {
        std::map<int, std::pair<QColor, QColor>> out;
        for (const QTextEdit::ExtraSelection &s : w->mm1->extraSelections())
            out[s.cursor.blockNumber()] = {s.format.background().color(), s.format.foreground().color()};
        return out;
    }

    void caretToLine(int line)
    {
        w->mm1->setTextCursor(QTextCursor(w->mm1->document()->findBlockByNumber(line)));
    }

    void typeKey(int key, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w->mm1, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w->mm1, &release);
    }

    // Lets events run until the run timer has stopped (or 10 s passed).
    void waitForRunEnd()
    {
        QElapsedTimer t;
        t.start();
        while (w->runActive() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(w->runActive());
    }

    // Answers the next input box with `text` (OK), or cancels it when
    // `text` is null; out-of-range answers are cancelled after the message.
    void answerInputBox(const QString &text)
    {
        QTimer::singleShot(0, w.get(), [this, text] {
            InputBoxDialog *box = w->inputBox();
            if (text.isNull()) {
                box->reject();
                return;
            }
            box->Ed_Input->setText(text);
            box->Bt_OK->click();
            if (box->isVisible())
                box->reject();
        });
    }

    QTemporaryDir dir;
    LinkbridgeDevice device;
    AppState state{device, LinkServiceNeeds::withoutWindows(nullptr, [](int) {})};
    CommandTable commands;
    pattern::PatternTable &patterns = state.PatternTable;
    std::unique_ptr<ProgramWindow> w;
};

TEST_F(ProgramWindowTest, AssemblyWritesTheImageColoursCodeAndEnablesStepAndGo)
{
    setText("# counted loop\nREG0 2\n:L\nDEC0\nJNZ REG0 L\n\nHALT");
    EXPECT_FALSE(w->BT_step->isEnabled());
    EXPECT_EQ(w->programModState(), 2);
    w->BT_AssenbleClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(w->EditorState, 2);
    EXPECT_EQ(w->programModState(), 10);
    for (QToolButton *b : {w->BT_step, w->BT_go, w->BT_Assenble})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w->ExecutionE1->isEnabled());

    QFile image(dir.filePath("M1.sdc"));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_EQ(image.readAll(), "60\n02\n70\n80\n02\nFF\nFF\n");

    const auto c = colours();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c.at(1), std::make_pair(kCurrent, QColor(Qt::white))) << "address 0 is current after the reset";
    for (int line : {3, 4, 6})
        EXPECT_EQ(c.at(line), std::make_pair(kCode, QColor(Qt::black))) << line;

    w->BT_stepClick();
    EXPECT_EQ(w->registerViewer()->L_reg[0]->text(), "02 h");
    EXPECT_EQ(colours().at(3).first, kCurrent);
    EXPECT_EQ(colours().at(1).first, kCode);
    EXPECT_EQ(w->LinuNum->text(), "Line = [    3]");

    // The first edit removes the colours and disables Step and Go.
    typeKey(Qt::Key_X, "x");
    EXPECT_EQ(w->EditorState, 0);
    EXPECT_TRUE(w->mm1->extraSelections().isEmpty());
    EXPECT_FALSE(w->BT_step->isEnabled());
    EXPECT_FALSE(w->StepexecutionS1->isEnabled());
    EXPECT_EQ(w->programModState(), 2);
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
        scriptedMessages().clearRecords();
        setText(c.source);
        w->BT_AssenbleClick();
        EXPECT_EQ(messages(), QStringList{c.message}) << "the selected line shows where";
        EXPECT_EQ(w->EditorState, 0);
        EXPECT_FALSE(w->BT_go->isEnabled());
        EXPECT_EQ(w->mm1->textCursor().blockNumber(), c.line);
        EXPECT_EQ(w->mm1->textCursor().selectedText(), w->mm1->document()->findBlockByNumber(c.line).text());
    }
    // The error a newcomer meets first: the status line says where patterns
    // come from, the message stays the assembler's.
    state.PatternTable[7] = pattern::PatternRecord{};
    scriptedMessages().clearRecords();
    setText("HALT\nP7");
    w->BT_AssenbleClick();
    EXPECT_EQ(messages(), QStringList{"T295"});
    EXPECT_EQ(w->statusBar()->currentMessage(),
              "A pattern is defined when the pattern designer saves it (Save) or a data file is loaded.");

    // A faulty line far down is scrolled into view.
    w->resize(600, 300);
    setText(QString("# filler\n").repeated(300) + "FOO 1");
    w->BT_AssenbleClick();
    const QRect caret = w->mm1->cursorRect();
    EXPECT_TRUE(w->mm1->viewport()->rect().contains(caret.center())) << caret.y();
    EXPECT_EQ(w->mm1->textCursor().blockNumber(), 300);

    // An image file that cannot be written: message 294, nothing coloured.
    w->LoadProjectProgram(dir.filePath("no/such/folder"), "M1");
    setText("HALT");
    scriptedMessages().clearRecords();
    w->BT_AssenbleClick();
    EXPECT_EQ(messages(), QStringList{"T294"});
    EXPECT_TRUE(w->mm1->extraSelections().isEmpty());
    EXPECT_FALSE(w->BT_step->isEnabled());
}

TEST_F(ProgramWindowTest, BreakpointsStopARunOnTheirLine)
{
    setText("# loop\nREG0 2\n:L\nDEC0\nJNZ REG0 L\nREG1 7\nHALT");
    w->BT_AssenbleClick();

    caretToLine(0);
    w->BreakOnOffClick();
    EXPECT_EQ(messages(), QStringList{"This line is not command."});
    caretToLine(5);
    w->BreakOnOffClick();
    EXPECT_EQ(colours().at(5).first, kBreak);
    emit w->mm1->gutterClicked(3); // a click in the margin: the caret goes there
    EXPECT_EQ(w->mm1->textCursor().blockNumber(), 3);
    EXPECT_EQ(colours().at(3).first, kBreak);
    w->BreakOnOffClick();
    EXPECT_EQ(colours().at(3).first, kCode);

    w->BT_goClick();
    EXPECT_FALSE(w->BreakOnOff1->isEnabled());
    EXPECT_FALSE(w->BT_step->isEnabled());
    EXPECT_FALSE(w->BT_Assenble->isEnabled());
    EXPECT_TRUE(w->mm1->isReadOnly());
    waitForRunEnd();
    EXPECT_EQ(w->simulator().state().currentLine, 5);
    EXPECT_EQ(colours().at(5), std::make_pair(kCurrentOnBreak, QColor(Qt::black)));
    EXPECT_EQ(w->registerViewer()->L_reg[1]->text(), "00 h") << "stopped before the breakpoint line";
    EXPECT_TRUE(w->BreakOnOff1->isEnabled());
    EXPECT_TRUE(w->BT_go->isEnabled());
    EXPECT_FALSE(w->mm1->isReadOnly());

    EXPECT_EQ(w->statusBar()->currentMessage(), "Stopped at breakpoint, line 5");
    w->BT_stepClick();
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty()) << "a step clears the notice";

    // A program without HALT runs into its end.
    setText("REG2 1\nDEC2");
    w->BT_AssenbleClick();
    scriptedMessages().clearRecords();
    w->BT_goClick();
    waitForRunEnd();
    EXPECT_EQ(messages(), QStringList{"T296"});
    EXPECT_EQ(w->mm1->textCursor().blockNumber(), 1);
    EXPECT_EQ(w->registerViewer()->L_reg[2]->text(), "00 h");
}

TEST_F(ProgramWindowTest, BreakOnOffActsOnTheCaretLineAndEveryAssemblyClearsBreakpoints)
{
    setText("# loop\nREG0 2\n:L\nDEC0\nJNZ REG0 L\nREG1 7\nHALT");
    w->show();
    w->BT_AssenbleClick();
    // From the tool button the menu acts on the caret's line.
    caretToLine(1);
    w->BT_SelCom->click();
    w->PopupMenu1->hide();
    w->BreakOnOff1->trigger();
    EXPECT_TRUE(w->simulator().breakpoint(1));
    // A right click on line 4 puts the caret there first: the menu's items
    // all act on that line.
    const QTextBlock block = w->mm1->document()->findBlockByNumber(4);
    const QPoint at = w->mm1->cursorRect(QTextCursor(block)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, w->mm1->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(w->mm1->viewport(), &click);
    ASSERT_TRUE(w->PopupMenu1->isVisible());
    w->PopupMenu1->hide();
    EXPECT_EQ(w->mm1->textCursor().blockNumber(), 4);
    w->BreakOnOff1->trigger();
    EXPECT_TRUE(w->simulator().breakpoint(4));
    EXPECT_TRUE(w->simulator().breakpoint(1));

    // A successful assembly clears them, the text unchanged.
    w->BT_AssenbleClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    for (int line : {1, 4}) {
        EXPECT_FALSE(w->simulator().breakpoint(line)) << line;
        EXPECT_EQ(colours().at(line).first, line == 1 ? kCurrent : kCode) << line;
    }
    // So does an assembly that fails.
    caretToLine(4);
    w->BreakOnOffClick();
    ASSERT_TRUE(w->simulator().breakpoint(4));
    QTextCursor c(w->mm1->document()->findBlockByNumber(5));
    c.insertText("FOO ");
    w->BT_AssenbleClick();
    EXPECT_EQ(messages(), QStringList{"T286"}) << "the assembly failed";
    EXPECT_FALSE(w->simulator().breakpoint(4));
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText("REG1 7");
    scriptedMessages().clearRecords();
    w->BT_AssenbleClick();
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
    w->BT_AssenbleClick();
    ASSERT_TRUE(w->BT_go->isEnabled());
    EXPECT_FALSE(w->mm1->document()->isUndoAvailable());
    // Neither undo nor redo brings text back; the assembled program stays.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}) {
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(w->mm1, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(w->mm1, &release);
    }
    EXPECT_EQ(w->editorLines().value(0), "#REG0 1");
    EXPECT_EQ(w->EditorState, 2);
    EXPECT_TRUE(w->BT_go->isEnabled());

    const std::pair<QAction *, QKeySequence> keys[] = {
        {w->assembleA1, QKeySequence(Qt::Key_F7)},
        {w->StepexecutionS1, QKeySequence(Qt::Key_F10)},
        {w->ExecutionE1, QKeySequence(Qt::Key_F5)},
        {w->stopAction, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {w->searchS1, QKeySequence(Qt::CTRL | Qt::Key_F)}};
    for (const auto &[action, key] : keys)
        EXPECT_EQ(action->shortcut(), key) << action->text().toStdString();
    EXPECT_TRUE(w->BT_Assenble->toolTip().endsWith("(F7)")) << w->BT_Assenble->toolTip().toStdString();
    EXPECT_TRUE(w->BT_brk->toolTip().endsWith("(Shift+F5)")) << w->BT_brk->toolTip().toStdString();
}

TEST_F(ProgramWindowTest, InsertMenuItemsStackTheirLinesAboveTheCaret)
{
    setText("HALT");
    w->BT_AssenbleClick();
    ASSERT_EQ(w->EditorState, 2);
    w->pickPattern = [](const QString &fileName) {
        EXPECT_EQ(fileName, "no file");
        return PatternPick{false, 5, true};
    };
    struct Case {
        QAction *item;
        QString input; // null: no input box
        QString line;
    };
    const Case cases[] = {
        {w->Program1, {}, "S5                # comment 5"},
        {w->Settime1, "7", "WAIT  7        # WAIT 70 msec"},
        {w->Settime2, "15", "WAT  15         # WAIT 15 msec"},
        {w->excitationON, {}, "EX_ON"},
        {w->eexcitationOFF, {}, "EX_OFF"},
        {w->REG[4], "100", "REG4  100"},
        {w->DEC[15], {}, "DEC15"},
        {w->REG_J[3], "loop", "JNZ REG3  loop"},
        {w->JMP2, "end", "JMP  end"},
        {w->JPI1, "int1", "JPI  int1"},
        {w->HALT1, {}, "HALT"},
        {w->Label1, "loop", ":loop"},
    };
    QStringList expected;
    for (const Case &c : cases) {
        if (!c.input.isNull())
            answerInputBox(c.input);
        c.item->trigger();
        expected << c.line;
        if (c.item == w->Program1) {
            EXPECT_TRUE(w->mm1->extraSelections().isEmpty()) << "inserting removes the colours";
            EXPECT_FALSE(w->BT_go->isEnabled());
        }
    }
    EXPECT_EQ(w->editorLines(), expected + QStringList{"HALT"});
    EXPECT_EQ(w->mm1->textCursor().blockNumber(), int(expected.size()));
    EXPECT_EQ(w->programModState(), 2);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

    // The pattern line without STA_edge and a two-digit number.
    w->pickPattern = [](const QString &) { return PatternPick{false, 12, false}; };
    w->Program1->trigger();
    EXPECT_EQ(w->editorLines().at(expected.size()), "P12               # comment 12");

    // Out of range: the message names the limits, nothing is inserted.
    const int lines = int(w->editorLines().size());
    answerInputBox("0");
    w->REG[0]->trigger();
    answerInputBox("16");
    w->Settime2->trigger();
    answerInputBox("300abc");
    w->JMP2->trigger();
    EXPECT_EQ(messages(), (QStringList{"Please set the value from 1 to 255.", "Please set the value from 1 to 15.",
                                       "Please set the value from -1 to 255."}));
    EXPECT_EQ(int(w->editorLines().size()), lines);
    EXPECT_EQ(w->inputBox()->minimum, 1);
    EXPECT_EQ(w->inputBox()->maximum, 255);
}

TEST_F(ProgramWindowTest, InputBoxChecksTheRangeAndItsCloseBoxCancels)
{
    InputBoxDialog *box = w->inputBox();
    struct Case {
        int minimum, maximum;
        const char *text;
        bool accepted;
    };
    const Case cases[] = {
        {1, 255, "255", true}, {1, 255, "256", false}, {1, 255, "12abc", true}, {1, 255, "abc", false},
        {1, 15, "15", true},   {1, 15, " 0", false},   {-1, 255, "label", true}, {-1, 255, "300", false},
    };
    for (const Case &c : cases) {
        box->minimum = c.minimum;
        box->maximum = c.maximum;
        QTimer::singleShot(0, box, [box, &c] {
            box->Ed_Input->setText(c.text);
            box->Bt_OK->click();
            if (box->isVisible())
                box->reject();
        });
        EXPECT_EQ(box->ask("prompt"), c.accepted) << c.text;
    }
    QTimer::singleShot(0, box, [box] {
        box->Ed_Input->setText("5");
        box->close();
    });
    EXPECT_FALSE(box->ask("prompt"));
}

TEST_F(ProgramWindowTest, SaveAddsTheHeaderOnceAndAFailedSaveKeepsTheText)
{
    setText("HALT");
    EXPECT_TRUE(w->BT_sv->isEnabled());
    ASSERT_TRUE(w->SaveProgram());
    EXPECT_EQ(w->programModState(), 20);
    EXPECT_EQ(w->windowTitle(), "M1.sdc");
    EXPECT_EQ(w->currentFileName(), "M1.vaz");
    QStringList lines;
    ASSERT_TRUE(seqprog::readProgramSource(dir.filePath("M1.vaz"), &lines));
    EXPECT_EQ(lines, seqprog::programHeader("M1.vaz") + QStringList{"HALT"});
    EXPECT_EQ(w->editorLines(), lines);
    ASSERT_TRUE(w->SaveProgram());
    ASSERT_TRUE(seqprog::readProgramSource(dir.filePath("M1.vaz"), &lines));
    EXPECT_EQ(lines.size(), seqprog::kHeaderLineCount + 1) << "no second header";

    // A save that cannot be written: message, text and state stay.
    w->setProject(dir.filePath("missing"), "M2");
    typeKey(Qt::Key_X, "x");
    const QStringList text = w->editorLines();
    EXPECT_FALSE(w->SaveProgram());
    EXPECT_EQ(messages(), QStringList{"Not Make [M2.vaz] file !!"});
    EXPECT_EQ(w->editorLines(), text);
    EXPECT_EQ(w->programModState(), 2);
}

TEST_F(ProgramWindowTest, ImportAndProjectLoad)
{
    // Cancelling changes nothing.
    setText("HALT");
    const int state = w->programModState();
    w->chooseFile = [](const QString &title, const QString &, bool) {
        EXPECT_EQ(title, "Program file select");
        return QString();
    };
    scriptedMessages().queueAnswer(0); // do not save first
    w->BT_ldClick();
    EXPECT_EQ(w->editorLines(), QStringList{"HALT"});
    EXPECT_EQ(w->imagePath(), dir.filePath("M1.sdc"));
    EXPECT_EQ(w->programModState(), state);

    // A program from another folder assembles next to itself.
    QTemporaryDir other;
    QFile a(other.filePath("a.vaz"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("REG1 1\r\nHALT\r\n");
    a.close();
    w->chooseFile = [&](const QString &, const QString &, bool) { return other.filePath("a"); };
    scriptedMessages().queueAnswer(0);
    w->BT_ldClick();
    EXPECT_EQ(w->editorLines(), (QStringList{"REG1 1", "HALT"}));
    EXPECT_EQ(w->programModState(), 1);
    EXPECT_EQ(w->windowTitle(), "a.sdc");
    w->BT_AssenbleClick();
    EXPECT_TRUE(QFile::exists(other.filePath("a.sdc")));
    EXPECT_EQ(w->programModState(), 10);
    ASSERT_TRUE(w->SaveProgram());
    EXPECT_EQ(w->imagePath(), dir.filePath("M1.sdc"));
    EXPECT_EQ(w->programModState(), 0);

    // Refused while a run is active.
    w->BT_AssenbleClick();
    w->BT_goClick();
    scriptedMessages().clearRecords();
    w->BT_ldClick();
    EXPECT_EQ(messages().value(0), "T10");
    w->BT_brkClick();
    waitForRunEnd();

    // A project whose source is missing loads empty, unmodified.
    w->LoadProjectProgram(dir.path(), "none");
    EXPECT_EQ(w->editorLines(), QStringList{""});
    EXPECT_EQ(w->programModState(), 0);
    EXPECT_EQ(w->windowTitle(), "none.sdc");
    EXPECT_FALSE(w->BT_sv->isEnabled());
}

TEST_F(ProgramWindowTest, FindSearchesDownAndUpAndSaysWhenNothingIsLeft)
{
    setText("JMP end\n:End\nHALT # the end");
    w->findText->setText("end");
    caretToLine(0);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->mm1->textCursor().selectionStart(), 4);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->mm1->textCursor().selectionStart(), 9);
    w->findMatchCase->setChecked(true);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->mm1->textCursor().selectionStart(), 24);
    EXPECT_FALSE(w->findNext());
    EXPECT_EQ(messages(), QStringList{"T302"});
    w->findUp->setChecked(true);
    ASSERT_TRUE(w->findNext());
    EXPECT_EQ(w->mm1->textCursor().selectionStart(), 4);
}

TEST_F(ProgramWindowTest, InsertKeyTogglesTheModeLabel)
{
    EXPECT_EQ(w->mm_mode->text(), "[ T300 ]");
    typeKey(Qt::Key_Insert);
    EXPECT_EQ(w->mm_mode->text(), "[ T301 ]");
    EXPECT_TRUE(w->mm1->overwriteMode());
    typeKey(Qt::Key_Insert);
    EXPECT_EQ(w->mm_mode->text(), "[ T300 ]");
}

} // namespace

namespace {

TEST_F(ProgramWindowTest, SourcesOfAnyBytesOpenAndAssembleToOneMessage)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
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
        w->LoadProjectProgram(dir.path(), c.name);
        scriptedMessages().clearRecords();
        w->BT_AssenbleClick();
        EXPECT_EQ(messages().size(), 1) << messages().join('|').toStdString();
        EXPECT_EQ(w->EditorState, 0);
        EXPECT_FALSE(w->BT_go->isEnabled());
    }
}

TEST_F(ProgramWindowTest, HiddenSaveAsksBeforeOverwriting)
{
    setText("HALT");
    const QString path = dir.filePath("other.vaz");
    QFile::copy(TEST_SOURCE_DIR "/tests/seqtool/fixtures/unknown_mnemonic.vaz", path);
    QStringList answers{dir.filePath("other"), QString()};
    w->chooseFile = [&](const QString &, const QString &, bool save) {
        EXPECT_TRUE(save);
        return answers.takeFirst();
    };
    scriptedMessages().queueAnswer(0); // do not overwrite, then cancel
    w->SaveProgramFromMainMenu();
    EXPECT_EQ(scriptedMessages().texts(Kind::YesNo), QStringList{"Do you overwrite ?"});
    EXPECT_EQ(w->programModState(), 2);
    EXPECT_EQ(w->editorLines(), QStringList{"HALT"});

    answers = QStringList{dir.filePath("other")};
    scriptedMessages().queueAnswer(1);
    w->SaveProgramFromMainMenu();
    QStringList lines;
    ASSERT_TRUE(seqprog::readProgramSource(path, &lines));
    EXPECT_EQ(lines, seqprog::programHeader("no file") + QStringList{"HALT"});
    EXPECT_EQ(w->programModState(), 0);
    EXPECT_EQ(w->imagePath(), dir.filePath("other.sdc"));
    EXPECT_EQ(w->currentFileName(), "no file") << "this save keeps CurrentFileName";
}

} // namespace
