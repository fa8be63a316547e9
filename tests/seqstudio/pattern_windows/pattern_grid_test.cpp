// The pattern grid and the comment box, driven offscreen: the designer's
// select and save visits with their preview row, comment editing, and the
// program editor's pick.

#include "seqstudio/support/app_test_support.h"

#include "i18n/program_translation.h"
#include "pattern_windows/comment_box_dialog.h"
#include "pattern_windows/pattern_grid_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` once the next modal window is up.
void whenModal(std::function<void()> act)
{
    // A zero-delay timer fires only when the event loop next runs, which is inside the dialog's
    // modal loop, so act sees the window already shown; act is captured by copy, so it outlives
    // the caller's argument.
    QTimer::singleShot(0, [act] { act(); });
}

class PatternGridTest : public ::testing::Test {
protected:
    // Called again by the table-driven save test so each case starts from the same table: only
    // patterns 2, 4 and 7 are in use, each with its own comment.
    void SetUp() override
    {
        table = {};
        for (int n : {2, 4, 7}) {
            table[n].setWord(regmap::RCOM, 0x43);
            table[n].setWord(regmap::RMD, 0x1085);
            table[n].direction = 'P';
            table[n].comment = QStringLiteral("c%1").arg(n);
        }
        // Pattern 7 differs from 2 and 4 in mode word and direction, so its row shows t279 and
        // Minus where row 4 shows t283 and Puls.
        table[7].setWord(regmap::RMD, 0x1090); // continuous, minus
        table[7].direction = 'M';
    }
    PatternGridDialog::DesignerRow designer(const QString &comment = "mine")
    {
        // The designer's pattern is previewed in row 4 and shows there as t279 and Minus, the same
        // as pattern 7.
        return {4, 0, true, comment}; // continuous, '-'
    }

    // Declared before the dialogs, so the application exists before any widget is built.
    QApplication *app_ = apptest::app();
    pattern::PatternTable table{};
    int modified = 0;
    CommentBoxDialog box;
    // Declared after table and box because it keeps pointers to both; mode names come back as "t"
    // plus the number, and each modification bumps the counter.
    PatternGridDialog grid{{&table, [](int n) { return QStringLiteral("t%1").arg(n); }, [this] { ++modified; }, &box}};
};

TEST_F(PatternGridTest, FillListsOnlyPatternsInUseWithModeDirectionAndComment)
{
    grid.FillPatternGrid();
    // The mode column holds whatever the name callback returns for the pattern's mode.
    EXPECT_EQ(grid.cellText(4, PatternGridDialog::ColMode), "t283");
    EXPECT_EQ(grid.cellText(4, PatternGridDialog::ColDirection), "Puls");
    EXPECT_EQ(grid.cellText(7, PatternGridDialog::ColMode), "t279");
    EXPECT_EQ(grid.cellText(7, PatternGridDialog::ColDirection), "Minus");
    EXPECT_EQ(grid.cellText(7, PatternGridDialog::ColComment), "c7");
    // Row 5 holds no pattern in use, so its cells stay empty.
    EXPECT_EQ(grid.cellText(5, PatternGridDialog::ColMode), "");
    grid.TForm15_SG1MouseMove(7, PatternGridDialog::ColDirection);
    EXPECT_EQ(grid.SG1->toolTip(), "c7");
    grid.TForm15_SG1MouseMove(5, PatternGridDialog::ColComment);
    EXPECT_EQ(grid.SG1->toolTip(), "");
    table[2].setWord(regmap::RMD, 0x1082); // MOD 2: no mode writes it
    grid.FillPatternGrid();
    EXPECT_EQ(grid.cellText(2, PatternGridDialog::ColMode), "t285");
}

// The direction column's words are the grid's own, the same in Japanese.
TEST_F(PatternGridTest, DirectionWordsAreTheSameInEveryLanguage)
{
    // Asserted because a failed load would let the direction checks pass without testing any
    // translation.
    ASSERT_TRUE(i18n::UseProgramTranslation(true, {QStringLiteral(TEST_BINARY_DIR "/bin")}));
    grid.FillPatternGrid();
    EXPECT_EQ(grid.cellText(4, PatternGridDialog::ColDirection), "Puls");
    EXPECT_EQ(grid.cellText(7, PatternGridDialog::ColDirection), "Minus");
    // Switched back off so later tests run untranslated.
    i18n::UseProgramTranslation(false, {});
}

TEST_F(PatternGridTest, SelectByDoubleClickChoosesTheRowAndStoresEveryComment)
{
    whenModal([this] {
        // A different row is edited before the double-click, so the test shows that choosing
        // stores every comment cell, not only the chosen row's.
        grid.setCellText(2, PatternGridDialog::ColComment, "edited");
        grid.TForm15_SG1DblClick(7, PatternGridDialog::ColMode);
    });
    EXPECT_EQ(grid.ChoosePatternNumber(false, designer()), 7);
    EXPECT_EQ(table[2].comment, "edited");
    EXPECT_EQ(table[7].comment, "c7");
    // In a select visit Cancel is hidden and the Set button reads OK.
    EXPECT_FALSE(grid.Cancel->isVisibleTo(&grid));
    EXPECT_EQ(grid.Set->text(), "OK");
}

TEST_F(PatternGridTest, SaveRestoresThePreviewRowUnlessSavedIntoItself)
{
    struct Case {
        const char *what;
        // expected is what ChoosePatternNumber returns; a cancel returns -1.
        int chosenRow; // -1 = cancel
        int expected;
    };
    const Case cases[] = {{"into 5", 5, 5}, {"into itself", 4, 4}, {"cancelled", -1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new table and dialog per case, since an earlier case may have saved the designer's
        // comment into row 5.
        SetUp();
        PatternGridDialog g{{&table, [](int n) { return QStringLiteral("t%1").arg(n); }, [] {}, &box}};
        g.FillPatternGrid();
        whenModal([&] {
            // The preview row shows the designer's pattern while the grid is up.
            EXPECT_EQ(g.cellText(4, PatternGridDialog::ColMode), "t279");
            EXPECT_EQ(g.cellText(4, PatternGridDialog::ColDirection), "Minus");
            EXPECT_EQ(g.cellText(4, PatternGridDialog::ColComment), "mine");
            if (c.chosenRow < 0) {
                g.TForm15_CancelClick();
            } else {
                g.TForm15_SG1Click(c.chosenRow, PatternGridDialog::ColDirection);
                g.TForm15_SetClick();
            }
        });
        EXPECT_EQ(g.ChoosePatternNumber(true, designer()), c.expected);
        // Saved into its own row, row 4 keeps the preview and takes the designer's comment.
        if (c.expected == 4) {
            EXPECT_EQ(g.cellText(4, PatternGridDialog::ColMode), "t279");
            EXPECT_EQ(table[4].comment, "mine");
            continue;
        }
        // Otherwise row 4 goes back to the table's pattern once the grid closes.
        EXPECT_EQ(g.cellText(4, PatternGridDialog::ColMode), "t283");
        EXPECT_EQ(g.cellText(4, PatternGridDialog::ColComment), "c4");
        EXPECT_EQ(table[4].comment, "c4");
        // Row 5 gets the designer's comment only when it was the target.
        EXPECT_EQ(table[5].comment, c.expected == 5 ? "mine" : "");
    }
}

TEST_F(PatternGridTest, CommentCellsEditOnlyOnFreeRowsInASaveAndUsedRowsInASelect)
{
    struct Case {
        bool save;
        int row;
        bool opens;
    };
    // In a save only free rows (5) open the box; in a select only used rows (4, 7) do.
    const Case cases[] = {{true, 5, true}, {true, 4, false}, {false, 5, false}, {false, 7, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "save " << c.save << " row " << c.row);
        grid.FillPatternGrid();
        // Set directly, so the double-click is judged without a ChoosePatternNumber visit.
        grid.saveMode = c.save;
        bool opened = false;
        modified = 0;
        whenModal([&] {
            opened = box.isVisible();
            if (!opened)
                return;
            box.Ed_txt->setText("typed");
            box.TForm19_Bt_setClick();
        });
        grid.TForm15_SG1DblClick(c.row, PatternGridDialog::ColComment);
        // Runs the queued callback when no box opened, so it cannot fire during a later case.
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(grid.cellText(c.row, PatternGridDialog::ColComment) == "typed", c.opens);
        // The modified callback runs once for each confirmed edit and never for a refused one.
        EXPECT_EQ(modified, c.opens ? 1 : 0);
        // The pattern itself changes only when the comments are stored.
        EXPECT_NE(table[c.row].comment, "typed");
        grid.setCellText(c.row, PatternGridDialog::ColComment, QString());
    }
}

TEST_F(PatternGridTest, CommentBoxCancelOrCloseKeepsTheText)
{
    // Both the Cancel button and the window's close box must leave the text unchanged.
    for (const bool viaCloseBox : {false, true}) {
        QString text = "old";
        whenModal([&] {
            box.Ed_txt->setText("new");
            if (viaCloseBox)
                box.close();
            else
                box.TForm19_Button1Click();
        });
        // A cancelled edit returns false.
        EXPECT_FALSE(box.editComment(&text));
        EXPECT_EQ(text, "old");
    }
    QString text;
    whenModal([&] {
        EXPECT_FALSE(box.cancelled); // cleared on every show
        // 300 characters are typed and Enter accepts them; the stored text is cut to 255.
        box.Ed_txt->setText(QString(300, u'a'));
        emit box.Ed_txt->returnPressed();
    });
    EXPECT_TRUE(box.editComment(&text));
    EXPECT_EQ(text.size(), 255);
}

TEST_F(PatternGridTest, ProgramEditorPickReturnsNumberAndStaEdge)
{
    whenModal([this] {
        // The STA edge box is shown only in the program editor's pick.
        EXPECT_TRUE(grid.STA_edge->isVisible());
        grid.STA_edge->setChecked(true);
        grid.TForm15_SG1DblClick(2, PatternGridDialog::ColMode);
    });
    const PatternGridDialog::Pick pick = grid.PickPattern("p.edt");
    EXPECT_FALSE(pick.cancelled);
    EXPECT_EQ(pick.number, 2);
    EXPECT_TRUE(pick.staEdge);
    // The title carries the file name passed to PickPattern.
    EXPECT_EQ(grid.windowTitle(), " Select the pattern number  ( p.edt )");
    // Closing by reject reports the pick as cancelled.
    whenModal([this] { grid.reject(); });
    EXPECT_TRUE(grid.PickPattern("p.edt").cancelled);
}

} // namespace
