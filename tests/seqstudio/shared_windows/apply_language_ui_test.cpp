// Putting the catalog onto a small tree of named windows, offscreen.
#include "seqstudio/support/app_test_support.h"

#include "shared_windows/apply_language_ui.h"
#include "i18n/message_catalog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class ApplyLanguageTest : public ::testing::Test {
protected:
    // One QApplication must exist before any widget is built; apptest::app creates it on first
    // call only.
    static void SetUpTestSuite() { apptest::app(); }

    // The parent goes through qobject_cast, so a parent that is not a widget, like a null one,
    // leaves the object top-level.
    template <typename T>
    static T *named(QObject *parent, const char *name)
    {
        auto *o = new T(qobject_cast<QWidget *>(parent));
        o->setObjectName(name);
        return o;
    }

    // Items are "0" to count-1, and selected may be -1 for an empty list.
    static QComboBox *list(QWidget *parent, const char *name, int count, int selected)
    {
        auto *box = named<QComboBox>(parent, name);
        for (int i = 0; i < count; ++i)
            box->addItem(QString::number(i));
        box->setCurrentIndex(selected);
        return box;
    }

    static MessageCatalog load(const char *language)
    {
        MessageCatalog catalog;
        // TEST_SOURCE_DIR is the test tree's source folder; the catalog file is picked by language
        // name.
        LoadLanguageFile(catalog, TEST_SOURCE_DIR "/data", language);
        return catalog;
    }
};

TEST_F(ApplyLanguageTest, CaptionsListsAndMarksReachNamedControls)
{
    QMainWindow main;
    main.setObjectName("TForm1");
    QMenu *file = main.menuBar()->addMenu("File");
    file->setObjectName("File");
    file->addAction("End")->setObjectName("End");
    QMenu *other = main.menuBar()->addMenu("Other");
    other->setObjectName("OtherO1");
    QMenu *languages = other->addMenu("Language");
    languages->setObjectName("Lngsel");
    languages->addAction("Japanese (&0)")->setObjectName("Jap");
    languages->addAction("English (&1)")->setObjectName("Eng");
    // The new item is numbered after the two already in the menu, hence "(&2)".
    QAction *extra = AddLanguageMenuItem(languages, "X");
    EXPECT_EQ(extra->text(), "X (&2)");

    // Dialogs owned by the main window; a window nested in another window
    // keeps its own controls apart ("Label1" exists in both).
    auto *renv2 = named<QDialog>(&main, "TSetRENV2");
    auto *renv2Label = named<QLabel>(renv2, "Label1");
    QComboBox *orm = list(renv2, "SetORM", 5, 1);
    auto *pattern = named<QDialog>(renv2, "TForm22");
    auto *patternLabel = named<QLabel>(pattern, "Label1");
    auto *asDefault = named<QPushButton>(pattern, "Bt_def");

    // Parentless dialogs are reached only because they are listed in windows. TSetRENV2 and its
    // nested TForm22 are reached through main.
    auto *designer = named<QDialog>(nullptr, "TForm14");
    QComboBox *designerMode = list(designer, "SelMode", 6, 3);
    auto *inching = named<QDialog>(nullptr, "TForm20");
    QComboBox *inchingMode = list(inching, "SelMode", 0, -1);
    auto *program = named<QDialog>(nullptr, "TForm16");
    auto *mode = named<QLabel>(program, "mm_mode");
    // The label's text comes from this property, read as "[ Overwrite ]".
    mode->setProperty("overwriteMode", true);
    QMenu *dec = named<QMenu>(program, "DECset");
    dec->addAction("x")->setObjectName("DEC0");
    auto *rsts = named<QDialog>(nullptr, "TForm9");
    auto *counter = named<QLabel>(rsts, "led_SZC");
    auto *code = named<QLabel>(rsts, "led_SCM");
    counter->setText("12");

    const MessageCatalog english = load("English");
    const QList<QWidget *> windows = {&main, designer, inching, program, rsts};
    // The third argument names the chosen language, so the added "X" item is checked and Eng is
    // not.
    ApplyLanguage(english, windows, "X");

    EXPECT_EQ(file->title(), "File (&F)");
    EXPECT_EQ(main.findChild<QAction *>("End")->text(), "Exit (&X)");
    EXPECT_EQ(languages->title(), "Language select (&L)");
    EXPECT_EQ(renv2Label->text(), english.text(49));
    EXPECT_EQ(patternLabel->text(), english.text(84));
    EXPECT_EQ(asDefault->text(), "Set as Default");
    // ORM's five items are replaced by two, and its selection is dropped. SelMode keeps index 3,
    // and the empty inching list is filled and set to 0.
    EXPECT_EQ(orm->count(), 2);
    EXPECT_EQ(orm->itemText(1), english.text(51));
    EXPECT_EQ(orm->currentIndex(), -1);
    EXPECT_EQ(designerMode->itemText(0), english.text(250));
    EXPECT_EQ(designerMode->currentIndex(), 3);
    EXPECT_EQ(inchingMode->count(), 2);
    EXPECT_EQ(inchingMode->currentIndex(), 0);
    EXPECT_EQ(mode->text(), "[ Overwrite ]");
    // DEC names are expected unchanged.
    EXPECT_EQ(dec->title(), "DEC");
    EXPECT_EQ(program->findChild<QAction *>("DEC0")->text(), "DEC0");
    EXPECT_EQ(counter->text(), "0");
    EXPECT_EQ(code->text(), english.text(215));
    EXPECT_FALSE(languages->actions()[1]->isChecked());
    EXPECT_TRUE(extra->isChecked());

    const MessageCatalog japanese = load("Japanese");
    // A second apply replaces texts from the new catalog and moves the check to the first language
    // item (Jap).
    ApplyLanguage(japanese, windows, "Japanese");
    EXPECT_EQ(file->title(), japanese.text(13));
    EXPECT_NE(japanese.text(13), english.text(13));
    EXPECT_EQ(designerMode->currentIndex(), 3);
    EXPECT_TRUE(languages->actions()[0]->isChecked());
    EXPECT_FALSE(extra->isChecked());

    // These have no parent, so the test deletes them; their children go with them.
    delete designer;
    delete inching;
    delete program;
    delete rsts;
}

} // namespace
