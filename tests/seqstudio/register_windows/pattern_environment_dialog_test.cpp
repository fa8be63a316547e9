// The pattern environment dialog: what it loads from the designer's working
// values, what "Set" merges back, "Set as Default" and its two questions, and
// the pulse-mode picker.

#include "seqstudio/support/register_test_support.h"

#include "register_windows/pattern_environment_dialog.h"
#include "register_windows/pulse_mode_picker_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using regtest::whileOpen;

namespace {

// Fixture for the pattern environment dialog: each test starts from a main window whose designer
// working values RENV1, RENV2 and RMD are seeded by SetUp, so a test can tell edited bits from
// kept ones.
class PatternEnvironmentTest : public regtest::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The dialog belongs to the main window; the fixture keeps only a pointer to it, and later
        // tests reach the same object through w->patternEnvironment().
        dialog = &w->patternEnvironment();
        ASSERT_NE(dialog, nullptr);
        // In RENV1, bit 12, bits 28-31 and the low three PMD bits are 0, so each edit in the Set
        // test shows up as a single OR on the seed.
        setWorking(0x03FFEF00u, 0xFFEFFFFDu, 0xFFFFFEBFu); // every kept bit 1, every edited 0
    }
    // The designer holds these registers as doubles (see the 4294967295.0 check below), so
    // assigning a uint32_t here stores it as a double.
    void setWorking(uint32_t renv1, uint32_t renv2, uint32_t rmd)
    {
        auto &d = w->link().designRegisters();
        d.RENV1 = renv1;
        d.RENV2 = renv2;
        d.RMD = rmd;
    }
    // Turns a stored double back into the 32-bit pattern, so expectations can be written in hex
    // whatever the stored sign.
    uint32_t working(double v) const { return regmap::registerFromDouble(v); }
    // Finds a control of the dialog by object name; it yields null if the name is absent, so a
    // renamed control fails the test by crashing at the call.
    template <typename T>
    T *child(const char *name) { return dialog->findChild<T *>(QString::fromLatin1(name)); }

    PatternEnvironmentDialog *dialog = nullptr;
};

TEST_F(PatternEnvironmentTest, SetMergesOnlyTheEditedFields)
{
    // whileOpen runs the first lambda while the dialog is shown and returns what the launcher
    // lambda returns; here Launch reports whether Set was taken.
    const bool set = whileOpen(dialog, [&] {
        // Until OK is pressed, the link reports no confirmed dialog and no pending register write.
        EXPECT_TRUE(!w->link().registerDialogConfirmed() && !w->link().selectedRegisterWritePending());
        EXPECT_FALSE(child<QCheckBox>("SetFLTR")->isChecked());
        child<QCheckBox>("SetFLTR")->setChecked(true);    // bit 12
        child<QComboBox>("SetIDL")->setCurrentIndex(5);   // bits 28-30
        child<QCheckBox>("SetESDW")->setChecked(true);    // RENV2 bit 20
        child<QCheckBox>("S_MCCE")->setChecked(true);     // RMD bit 8
        // The picker's mode lands in RENV1's low three bits.
        dialog->picker->choose(6);                         // PMD
        dialog->OK->click();
    }, [&] { return dialog->Launch(); });
    EXPECT_TRUE(set);
    const auto &d = w->link().designRegisters();
    // Worked value: 0x03FFEF00 | 0x1000 = 0x03FFFF00, | 0x50000000 = 0x53FFFF00, | 6 = 0x53FFFF06.
    EXPECT_EQ(working(d.RENV1), 0x03FFEF00u | 0x1000u | (5u << 28) | 6u);
    EXPECT_EQ(working(d.RENV2), 0xFFEFFFFDu | 0x00100000u);
    EXPECT_EQ(working(d.RMD), 0xFFFFFEBFu | 0x100u);
    EXPECT_TRUE(w->link().registerDialogConfirmed());
    EXPECT_TRUE(messages().records().isEmpty());
}

TEST_F(PatternEnvironmentTest, LoadsEveryFieldAndSetWithoutChangeKeepsTheValues)
{
    // All ones in RENV1 and RENV2, and in the low 16 bits of RMD, so every field should load as
    // its highest item or as checked.
    setWorking(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFu);
    whileOpen(dialog, [&] {
        // Three PMD bits all set give mode 7; IDL's three bits likewise give index 7, and the
        // single ELM bit gives index 1.
        EXPECT_EQ(dialog->picker->currentMode(), 7);
        EXPECT_EQ(child<QComboBox>("SetELM")->currentIndex(), 1);
        EXPECT_EQ(child<QComboBox>("SetIDL")->currentIndex(), 7);
        for (const char *box : {"SetSDLT", "SetFLTR", "SetPHMK", "SetPHMA", "SetMSKP", "SetORCR",
                                "SetESDW", "S_MSDE", "S_MCCE"})
            EXPECT_TRUE(child<QCheckBox>(box)->isChecked()) << box;
        dialog->OK->click();
    }, [&] { return dialog->Launch(); });
    const auto &d = w->link().designRegisters();
    EXPECT_EQ(working(d.RENV1), 0xFFFFFFFFu); // MSKP: above 0x7FFFFFFF, stays unsigned
    EXPECT_EQ(d.RENV1, 4294967295.0);
    EXPECT_EQ(working(d.RENV2), 0xFFFFFFFFu);
    EXPECT_EQ(working(d.RMD), 0xFFFFu);
}

TEST_F(PatternEnvironmentTest, CancelChangesNothing)
{
    // A full copy of the registers, so the check after Cancel compares every field, not only FLTR.
    const auto before = w->link().designRegisters();
    const bool set = whileOpen(dialog, [&] {
        child<QCheckBox>("SetFLTR")->setChecked(true);
        dialog->Cansel->click();
    }, [&] { return w->patternEnvironment().Launch(); }); // the designer's way in
    EXPECT_FALSE(set);
    EXPECT_EQ(w->link().designRegisters(), before);
    EXPECT_TRUE(!w->link().registerDialogConfirmed() && !w->link().selectedRegisterWritePending());
}

TEST_F(PatternEnvironmentTest, SetAsDefaultAsksTwice)
{
    struct Case {
        std::vector<int> answers;
        bool closes, defaultsChanged, patternsChanged;
    };
    const Case cases[] = {
        {{0}, false, false, false},        // first question declined: the dialog stays open
        {{255}, false, false, false},      // a lost focus is no YES either
        {{1, 0}, true, true, false},       // defaults and working values, no pattern
        {{1, 1}, true, true, true},        // and all 32 patterns
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.answers.size() << " answers, first " << c.answers[0]);
        // Each case starts from RENV1 0x008862C4; ticking FLTR sets bit 12, giving 0x62C4 | 0x1000
        // = 0x72C4, which is the 0x008872C4 expected when the defaults change.
        setWorking(0x008862C4u, 0, 0x1085u);
        // The stored default and the pattern table are reset for each case, because an earlier
        // case may have written them.
        w->settings().renv1Working = 0x008862C4u;
        w->state().setPatternsModified(0);
        w->state().PatternTable = pattern::initialPatternTable(w->link().designRegisters());
        messages().clearRecords();
        // Queued answers are given to the Yes/No questions in order; 1 is YES, 0 declines, and 255
        // stands for a lost focus.
        for (int a : c.answers)
            messages().queueAnswer(a);
        bool stayedOpen = false;
        const bool set = whileOpen(dialog, [&] {
            child<QCheckBox>("SetFLTR")->setChecked(true);
            dialog->Bt_def->click();
            // Read straight after the click: declining the first question must leave the dialog
            // open.
            stayedOpen = dialog->isVisible();
        }, [&] { return dialog->Launch(); });
        EXPECT_EQ(stayedOpen, !c.closes);
        EXPECT_EQ(set, c.closes);
        const QStringList asked = messages().texts(ScriptedMessages::Kind::YesNo);
        // A declined first question ends the sequence, so the second question is asked only when
        // the first gets YES.
        EXPECT_EQ(asked.size(), int(c.answers.size()));
        EXPECT_EQ(asked.first(), w->languageText(82));
        const uint32_t expected = c.defaultsChanged ? 0x008872C4u : 0x008862C4u;
        EXPECT_EQ(working(w->settings().renv1Working), expected);
        EXPECT_EQ(working(w->link().designRegisters().RENV1), expected);
        for (const pattern::PatternRecord &p : w->state().PatternTable)
            EXPECT_EQ(p.word(regmap::RENV1), c.patternsChanged ? 0x008872C4u : 0x008862C4u);
        EXPECT_EQ(w->state().patternsModified() != 0, c.patternsChanged);
    }
}

TEST_F(PatternEnvironmentTest, PickerColoursCoversAndCloses)
{
    PulseModePicker &p = *dialog->picker;
    whileOpen(dialog, [&] {
        // Before anything is touched the picker is closed and shows mode 0, the low three bits of
        // the seeded 0x03FFEF00.
        EXPECT_FALSE(p.isOpen());
        EXPECT_EQ(p.currentMode(), 0);
        p.BtPmdSel->click();
        ASSERT_TRUE(p.isOpen());
        EXPECT_FALSE(dialog->P_SD->isEnabled());
        EXPECT_FALSE(dialog->P_EL->isEnabled());
        EXPECT_FALSE(dialog->P_ORG->isEnabled());
        EXPECT_EQ(p.rowColour(0), QColor(255, 128, 255)); // the current mode
        EXPECT_EQ(p.rowColour(1), QColor(Qt::white));
        regtest::mouse(p.ImPmd[0], QEvent::MouseMove, Qt::NoButton);
        EXPECT_EQ(p.rowColour(0), QColor(0, 128, 255)); // under the mouse wins
        // A move over the PiPmd row leaves the hover highlight where it was; only the ImPmd
        // pictures track the mouse.
        regtest::mouse(p.PiPmd[3], QEvent::MouseMove, Qt::NoButton);
        EXPECT_EQ(p.rowColour(0), QColor(0, 128, 255)); // only pictures react here
        regtest::mouse(p.ImPmd[3], QEvent::MouseMove, Qt::NoButton);
        EXPECT_EQ(p.rowColour(3), QColor(0, 128, 255));
        // Once the hover moves to row 3, row 0 goes back to the current-mode colour.
        EXPECT_EQ(p.rowColour(0), QColor(255, 128, 255));

        // The drop button again, the dialog's background and the tab strip close it.
        p.BtPmdSel->click();
        EXPECT_FALSE(p.isOpen());
        EXPECT_TRUE(dialog->P_SD->isEnabled());
        p.open();
        regtest::mouse(dialog, QEvent::MouseButtonPress);
        EXPECT_FALSE(p.isOpen());
        p.open();
        regtest::mouse(dialog->tabs->tabBar(), QEvent::MouseButtonRelease, Qt::NoButton);
        EXPECT_FALSE(p.isOpen());

        p.open();
        // A press on a picture chooses that mode, closes the list, copies the picture into
        // ImPmdSel and enables the covered controls again.
        regtest::mouse(p.ImPmd[3], QEvent::MouseButtonPress);
        EXPECT_FALSE(p.isOpen());
        EXPECT_EQ(p.currentMode(), 3);
        EXPECT_EQ(p.ImPmdSel->pixmap().toImage(), p.ImPmd[3]->pixmap().toImage());
        EXPECT_TRUE(dialog->P_ORG->isEnabled());
        dialog->OK->click();
    }, [&] { return dialog->Launch(); });
    // OK stores the chosen mode in the low three bits of the working RENV1.
    EXPECT_EQ(working(w->link().designRegisters().RENV1) & 7u, 3u);
}

} // namespace
