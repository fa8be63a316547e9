// The message box window answering like a user would, and the version
// window's text and dragging.

#include "seqstudio/support/app_test_support.h"

#include "i18n/program_translation.h"
#include "shared_windows/message_box_dialog.h"
#include "shared_windows/version_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// Each test gets a new MessageBoxDialog, so answers and button states from one test cannot reach
// the next.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::app();
        form = std::make_unique<MessageBoxDialog>();
    }

    // Runs `act` once the modal box is open and its activation is through.
    void whenOpen(std::function<void()> act)
    {
        // The ask and show calls run a modal loop. This 30 ms timer fires inside that loop, so act
        // runs while the box is open. Its context is form, so the timer is dropped with it.
        QTimer::singleShot(30, form.get(), [this, act] {
            EXPECT_TRUE(box().isVisible());
            act();
        });
    }
    std::unique_ptr<MessageBoxDialog> form;
    MessageBoxDialog &box() { return *form; }
};

TEST_F(MessageBoxTest, YesNoAndTheirButtons)
{
    whenOpen([&] {
        EXPECT_TRUE(box().B_YES->isVisible());
        EXPECT_TRUE(box().B_NO->isVisible());
        EXPECT_FALSE(box().Button1->isVisible());
        box().B_YES->click();
    });
    // YES answers 1, and answerMarker records how the box was left: 2 for YES, 1 for NO, 3 for a
    // close.
    EXPECT_EQ(box().askYesNo("Overwrite?"), 1);
    EXPECT_EQ(box().answerMarker(), 2);
    EXPECT_EQ(box().mess->text(), "Overwrite?");

    whenOpen([&] { box().B_NO->click(); });
    EXPECT_EQ(box().askYesNo("Overwrite?"), 0);
    EXPECT_EQ(box().answerMarker(), 1);
    // The box is hidden by now, so isVisibleTo checks the restored layout: question buttons
    // hidden, Button1 back.
    EXPECT_FALSE(box().B_YES->isVisibleTo(&box()));
    EXPECT_TRUE(box().Button1->isVisibleTo(&box()));
}

TEST_F(MessageBoxTest, ClosingTheQuestionAnswersNo)
{
    whenOpen([&] { box().close(); });
    EXPECT_EQ(box().askYesNo("End?"), 0);
    EXPECT_EQ(box().answerMarker(), 3);
}

TEST_F(MessageBoxTest, LosingTheFocusAnswers255)
{
    whenOpen([&] {
        // A deactivation before the box ends makes the answer 255, unless activation returns first
        // or hideBox ends it, both of which give 0.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(form.get(), &deactivate);
        box().done(0);
    });
    EXPECT_EQ(box().askYesNo("End?"), 255);

    // Focus lost and regained, then closed: an ordinary close, answer 0.
    whenOpen([&] {
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(form.get(), &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form.get(), &activate);
        box().close();
    });
    EXPECT_EQ(box().askYesNo("End?"), 0);

    // Taken away by a lost link after losing the focus: no answer, so NO.
    whenOpen([&] {
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(form.get(), &deactivate);
        box().hideBox();
    });
    EXPECT_EQ(box().askYesNo("End?"), 0);
}

// "Execute" and "Cansel" are the question's own captions, the same in every
// language; YES and NO come back afterwards in the program's language.
TEST_F(MessageBoxTest, ExecuteCancelCaptionsInBothLanguagesAreRestoredAfterwards)
{
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        // UseProgramTranslation returns whether the Japanese translation is in use, so it must
        // equal the flag for the checks below to mean anything.
        ASSERT_EQ(i18n::UseProgramTranslation(japanese, {QStringLiteral(TEST_BINARY_DIR "/bin")}), japanese);
        whenOpen([&] {
            EXPECT_EQ(box().B_YES->text(), "Execute");
            EXPECT_EQ(box().B_NO->text(), "Cansel");
            box().B_YES->click();
        });
        // Execute answers 1 just as YES does.
        EXPECT_EQ(box().askExecuteCancel("Write the EEPROM?"), 1);
        whenOpen([&] {
            EXPECT_EQ(box().B_YES->text(), japanese ? QString::fromUtf8("はい") : QStringLiteral("YES"));
            EXPECT_EQ(box().B_NO->text(), japanese ? QString::fromUtf8("いいえ") : QStringLiteral("NO"));
            box().B_NO->click();
        });
        EXPECT_EQ(box().askYesNo("Again?"), 0);
    }
    i18n::UseProgramTranslation(false, {});
}

TEST_F(MessageBoxTest, ProgressThenMessageHasItsCloseButton)
{
    // showProgress opens the box without blocking and without Button1. A second call only replaces
    // the text, and hideProgress hides it.
    box().showProgress("Data number 3 is written to EEPROM");
    EXPECT_TRUE(box().isVisible());
    EXPECT_FALSE(box().Button1->isVisibleTo(&box()));
    box().showProgress("Data number 4 is written to EEPROM");
    EXPECT_EQ(box().mess->text(), "Data number 4 is written to EEPROM");
    box().hideProgress();
    EXPECT_FALSE(box().isVisible());
    whenOpen([&] {
        EXPECT_TRUE(box().Button1->isVisible());
        box().Button1->click();
    });
    // showMessage blocks until Button1 is clicked, then leaves the box hidden.
    box().showMessage("Done.");
    EXPECT_FALSE(box().isVisible());
}

// A service tick can report a lost link while a question is open: the
// notice is shown on its own and the question can still be answered.
TEST_F(MessageBoxTest, MessageDuringAnOpenQuestionLeavesTheQuestionAnswerable)
{
    bool noticeShown = false;
    whenOpen([&] {
        // This nested timer fires during showMessage, inside the question's act. It finds the
        // separate notice among the top-level windows and clicks its Button1 so that showMessage
        // returns.
        QTimer::singleShot(30, form.get(), [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *other = qobject_cast<MessageBoxDialog *>(w);
                if (other && other != form.get() && other->isVisible()
                    && other->mess->text() == "No response") {
                    noticeShown = true;
                    other->Button1->click();
                }
            }
        });
        box().showMessage("No response");
        // After the notice the question is still open with its own text and buttons.
        EXPECT_TRUE(box().isVisible());
        EXPECT_EQ(box().mess->text(), "End?");
        EXPECT_TRUE(box().B_YES->isVisible());
        box().B_YES->click();
    });
    // Should the question be lost, end it rather than hang the test.
    QTimer::singleShot(3000, form.get(), [&] { box().done(0); });
    EXPECT_EQ(box().askYesNo("End?"), 1);
    EXPECT_TRUE(noticeShown);
}

TEST_F(MessageBoxTest, TextsThatLookLikeMarkupAreShownAsTheyAre)
{
    box().showProgress("x");
    const int plainWidth = box().mess->sizeHint().width();
    // Read as plain text, this is eight characters, well over four times the width of one x.
    box().showProgress("<b>x</b>"); // a markup reading would show one bold x
    EXPECT_GT(box().mess->sizeHint().width(), plainWidth * 4);
    box().hideProgress();
}

TEST_F(MessageBoxTest, ScriptedServiceRecordsAndAnswersInOrder)
{
    ScriptedMessages &m = scriptedMessages();
    // Queued answers are consumed in order across both question kinds. Once the queue runs out,
    // the third question gets 1, the default.
    m.start(1);
    m.queueAnswer(0);
    m.queueAnswer(255);
    EXPECT_EQ(AskYesNo("a"), 0);
    EXPECT_EQ(AskExecuteCancel("b"), 255);
    EXPECT_EQ(AskYesNo("c"), 1); // queue empty: the default answer
    ShowProgress("p");
    HideProgress();
    ShowMessage("m");
    // There are six records: three questions, the progress, its hide and the message. texts
    // filters them by kind.
    EXPECT_EQ(m.records().size(), 6);
    EXPECT_EQ(m.texts(ScriptedMessages::Kind::YesNo), (QStringList{"a", "c"}));
    EXPECT_EQ(m.lastText(), "m");
    m.stop();
}

TEST(VersionWindow, CentredTextAndDraggingByThePicture)
{
    apptest::app();
    VersionDialog w;
    w.setVersionText("PCver 1.04 / CPUver 21");
    EXPECT_EQ(w.ver->text(), "PCver 1.04 / CPUver 21");
    // The version text is centred in Panel1 less 2 pixels. The close picture is centred after
    // adding 2 to its own width.
    EXPECT_EQ(w.ver->x(), ((w.Panel1->width() - 2) - w.ver->width()) / 2);
    EXPECT_EQ(w.IM_Close->x(), (w.Panel1->width() - (w.IM_Close->width() + 2)) / 2);
    w.show();

    auto send = [](QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
        // The global position is mapped from the target, and the left button counts as held except
        // on release.
        QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    const QPoint start = w.pos();
    send(w.Image1, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    send(w.Image1, QEvent::MouseMove, {40, 25}, Qt::NoButton);
    send(w.Image1, QEvent::MouseButtonRelease, {40, 25}, Qt::LeftButton);
    // A press at (10,10) and a move to (40,25) on Image1 shift the window by their difference,
    // (30,15).
    EXPECT_EQ(w.pos(), start + QPoint(30, 15));

    // The name label does not drag.
    const QPoint before = w.pos();
    send(w.L_name, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    send(w.L_name, QEvent::MouseMove, {50, 50}, Qt::NoButton);
    EXPECT_EQ(w.pos(), before);

    // A release on IM_Close hides the window.
    send(w.IM_Close, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
