// The register panel's detail dialogs driven through the launcher contract:
// what each loads and composes, the adjustment mode, "Cancel" after a change,
// and for each family one write through the service tick to the simulated
// chip and back.

#include "seqstudio/support/register_test_support.h"

#include "register_windows/environment_dialog.h"
#include "register_windows/mode_port_dialog.h"
#include "register_windows/pulse_mode_picker_widget.h"
#include "register_windows/status_monitor_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QThread>

#include "i18n/language_slots.h"

using Kind = ScriptedMessages::Kind;
using regtest::whileOpen;

namespace {

class RegisterDialogTest : public regtest::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        connect();
        messages().clearRecords();
    }
    // The Detail dialog by its window name, made if it is not yet.
    template <typename T>
    T *dialog(const char *name)
    {
        static const std::map<QString, int> registers = {{"TSetRENV1", regmap::RENV1}, {"TSetRENV2", regmap::RENV2},
                                                         {"TForm6", regmap::RMG},      {"TForm7", regmap::RMD},
                                                         {"TForm8", regmap::RIOP}};
        return qobject_cast<T *>(&w->registerDetailDialog(registers.at(QString::fromLatin1(name))));
    }
    template <typename T>
    T *in(QWidget *parent, const char *name) { return parent->findChild<T *>(QString::fromLatin1(name)); }

    // Selects the register and presses Detail; `action` runs in the dialog.
    void detail(int index, QDialog *d, const std::function<void()> &action)
    {
        select(index);
        whileOpen(d, action, [&] {
            panel().Detail->click();
            return 0;
        });
    }
    void setImage(int index, uint32_t v) { w->link().setImageValue(index, int32_t(v)); }
    uint32_t image(int index) const { return uint32_t(w->link().registerValue(index)); }
    // Register writes among the device calls since the last clear.
    QStringList writes() const { return device.actions().filter(QStringLiteral("SetRegVal")); }
};

TEST_F(RegisterDialogTest, Renv1SetIsWrittenAndReadBackFromTheChip)
{
    auto *d = dialog<Environment1Dialog>("TSetRENV1");
    detail(regmap::RENV1, d, [&] {
        EXPECT_TRUE(!w->link().registerDialogConfirmed() && !w->link().selectedRegisterWritePending());
        EXPECT_EQ(in<QComboBox>(d, "SetELM")->currentIndex(), 0);
        in<QComboBox>(d, "SetELM")->setCurrentIndex(1); // bit 3
        d->picker->choose(5);
        d->OK->click();
    });
    EXPECT_EQ(panel().Data_IN->text(), "0000000D");
    EXPECT_TRUE(w->link().selectedRegisterWritePending());
    device.calls.clear();
    w->link().tick();
    EXPECT_EQ(writes(), QStringList{"SetRegVal 08 6 00 00 00 0D"});
    setImage(regmap::RENV1, 0); // what the next read brings is the chip's
    w->link().tick();
    EXPECT_EQ(image(regmap::RENV1), 0x0Du);
    EXPECT_EQ(panel().ValueLabels[regmap::RENV1]->text(), "0000000D h");
    EXPECT_TRUE(messages().records().isEmpty());
}

TEST_F(RegisterDialogTest, CancelAfterAChangeSaysSoAndWritesNothing)
{
    // A new pulse-mode picture counts as a change as much as a list does.
    auto *d = dialog<Environment1Dialog>("TSetRENV1");
    detail(regmap::RENV1, d, [&] {
        d->picker->choose(2);
        d->Cansel->click();
    });
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{w->languageText(1)});
    EXPECT_TRUE(w->languageText(1).startsWith("M0019 : "));
    EXPECT_EQ(panel().Data_IN->text(), "00000002"); // kept for the Write button
    device.calls.clear();
    w->link().tick();
    EXPECT_TRUE(writes().isEmpty());

    // Unchanged and cancelled: nothing to say.
    messages().clearRecords();
    detail(regmap::RENV1, d, [&] { d->Cansel->click(); });
    EXPECT_TRUE(messages().records().isEmpty());
}

TEST_F(RegisterDialogTest, Renv1MaskBitGivesANegativeDecimalText)
{
    w->link().setPollPeriod(0);
    panel().DecimalDisplay[regmap::RENV1] = 1;
    setImage(regmap::RENV1, 0x80000000u);
    auto *d = dialog<Environment1Dialog>("TSetRENV1");
    detail(regmap::RENV1, d, [&] {
        EXPECT_TRUE(in<QCheckBox>(d, "SetMSKP")->isChecked());
        d->OK->click();
    });
    EXPECT_EQ(panel().Data_IN->text(), "-2147483648");
    EXPECT_EQ(image(regmap::RENV1), 0x80000000u);
}

TEST_F(RegisterDialogTest, AdjustmentModeDecidesWhatMayChange)
{
    auto *renv1 = dialog<Environment1Dialog>("TSetRENV1");
    auto *renv2 = dialog<Environment2Dialog>("TSetRENV2");
    auto *rmd = dialog<ModeDialog>("TForm7");
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "adjustment mode" : "everyday");
        w->state().setAdjustmentMode(on);
        detail(regmap::RENV1, renv1, [&] {
            EXPECT_EQ(renv1->adjustmentCopy, on ? 1 : 0);
            for (QWidget *c : renv1->adjustmentControls)
                EXPECT_EQ(c->isEnabled(), on) << c->objectName().toStdString();
            EXPECT_TRUE(in<QWidget>(renv1, "Label16")->isEnabled() == on);
            // The picker covers lists and gives them back as the mode says.
            renv1->picker->BtPmdSel->click();
            EXPECT_FALSE(in<QComboBox>(renv1, "SetELM")->isEnabled());
            EXPECT_FALSE(in<QComboBox>(renv1, "SetSTPM")->isEnabled());
            regtest::mouse(in<QWidget>(renv1, "Label9"), QEvent::MouseButtonPress); // any label closes it
            EXPECT_FALSE(renv1->picker->isOpen());
            EXPECT_TRUE(in<QComboBox>(renv1, "SetELM")->isEnabled());
            for (const char *n : {"SetSTPM", "SetSTPL", "SetDRL"})
                EXPECT_EQ(in<QComboBox>(renv1, n)->isEnabled(), on) << n;
            EXPECT_TRUE(in<QCheckBox>(renv1, "SetMSKP")->isEnabled());
            renv1->Cansel->click();
        });
        detail(regmap::RENV2, renv2, [&] {
            for (QWidget *c : renv2->findChildren<QWidget *>()) {
                if (!c->objectName().startsWith("Set"))
                    continue;
                const bool everyday = c->objectName() == "SetORCR" || c->objectName() == "SetESDW";
                EXPECT_EQ(c->isEnabled(), on || everyday) << c->objectName().toStdString();
            }
            renv2->BtCansel->click();
        });
        // The mode dialog follows the switch at once.
        for (const char *n : {"S_MOD", "S_MDIR", "S_MSMD", "S_MSDP", "S_MINP", "S_MSPE", "S_MSY"})
            EXPECT_EQ(in<QWidget>(rmd, n)->isEnabled(), on) << n;
        for (const char *n : {"S_MSDE", "S_MCCE", "S_MADJ"})
            EXPECT_TRUE(in<QWidget>(rmd, n)->isEnabled()) << n;
        // Why they are grey is said in the dialog, not only in a tooltip.
        EXPECT_EQ(rmd->AdjustmentNote->isVisibleTo(rmd), !on);
    }
}

TEST_F(RegisterDialogTest, Renv2DropsTheUnusedBits)
{
    w->link().setPollPeriod(0);
    setImage(regmap::RENV2, 0xFF800001u);
    auto *d = dialog<Environment2Dialog>("TSetRENV2");
    detail(regmap::RENV2, d, [&] {
        EXPECT_EQ(in<QComboBox>(d, "SetORM")->currentIndex(), 1);
        EXPECT_EQ(in<QComboBox>(d, "SetEZD")->currentIndex(), 0);
        d->BtOK->click();
    });
    EXPECT_EQ(panel().Data_IN->text(), "00000001");
    EXPECT_EQ(image(regmap::RENV2), 0x1u);
}

TEST_F(RegisterDialogTest, RmdLoadsComposesAndKeepsAModeWithoutItem)
{
    w->link().setPollPeriod(0);
    w->state().setAdjustmentMode(true);
    auto *d = dialog<ModeDialog>("TForm7");
    struct Case {
        uint32_t in, out;
    };
    // 0x1000: mode 0 with MSY only; 0xFFFA: every flag, mode 10, the free
    // bits dropped; 0x000B: mode 11 has no item and is kept.
    for (const Case c : {Case{0x1000u, 0x1000u}, Case{0xFFFAu, 0x1FFAu}, Case{0x000Bu, 0x000Bu}}) {
        setImage(regmap::RMD, c.in);
        detail(regmap::RMD, d, [&] {
            if (c.in == 0x1000u) {
                EXPECT_EQ(d->S_MOD->currentIndex(), 0);
                for (QCheckBox *b : d->findChildren<QCheckBox *>())
                    EXPECT_EQ(b->isChecked(), b->objectName() == "S_MSY") << b->objectName().toStdString();
            }
            if (c.in == 0x000Bu) {
                EXPECT_EQ(d->S_MOD->currentIndex(), -1);
            }
            d->B_set->click();
        });
        EXPECT_EQ(image(regmap::RMD), c.out) << std::hex << c.in;
    }
    // End to end: the two bytes go to the chip and come back.
    device.calls.clear();
    w->link().tick();
    EXPECT_EQ(writes(), QStringList{"SetRegVal 23 4 00 0B 00 00"});
    setImage(regmap::RMD, 0);
    w->link().tick();
    EXPECT_EQ(image(regmap::RMD), 0x000Bu);

    // The dialog's eight digits went in whole; typing is held to the
    // two-byte register's four digits again.
    QLineEdit *in = panel().Data_IN;
    EXPECT_EQ(in->text(), "0000000B");
    in->selectAll();
    for (const char *key : {"1", "2", "3", "4", "5"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1 + (key[0] - '1'), Qt::NoModifier, QString::fromLatin1(key));
        QCoreApplication::sendEvent(in, &press);
    }
    EXPECT_EQ(in->text(), "1234");
}

TEST_F(RegisterDialogTest, RmgComputesInSinglePrecision)
{
    auto *d = dialog<MagnificationDialog>("TForm6");
    struct Case {
        const char *clock, *mult, *rmg, *realX;
        bool error, settable;
    };
    // The chip's limits are flagged but may be set, v above 65535 as its low
    // 16 bits; an M of 0 (v below 1, or low 16 bits all 0) may not, and the
    // reason stands beside the grey Set.
    const Case cases[] = {
        {"9.8304", "1", "4AF h", "1.00 X", false, true},
        {"9.8304", "0.25", "12BF h", "0.25 X", true, true},
        {"9.8304", "0.01", "D4BF h", "0.02 X", true, true},   // v = 119999
        {"9.8304", "0", "000 h", "0.00 X", false, false},     // v = 0
        {"9.8304", "1000", "000 h", "0.00 X", false, false},  // v = 0.2
        {"0.024576", "1", "002 h", "1.00 X", false, true},
        {"0.016384", "1", "001 h", "1.00 X", true, true},
        {"", "1", "FFFF h", "0.00 X", false, false},          // no clock: v = -1
        {"9.8304", "5000", "000 h", "0.00 X", false, false},  // beyond the clock
        {"1", "0.0018626", "000 h", "0.00 X", true, false},   // v = 65536.59
        {"9.8304 MHz", "1x", "4AF h", "1.00 X", false, true}, // pasted: the leading number counts
    };
    whileOpen(d, [&] {
        for (const Case &c : cases) {
            d->clk->setText(QString::fromLatin1(c.clock));
            d->bai->setText(QString::fromLatin1(c.mult));
            EXPECT_EQ(d->rmg->text(), c.rmg) << c.clock << " " << c.mult;
            EXPECT_EQ(d->RialX->text(), c.realX) << c.clock << " " << c.mult;
            EXPECT_EQ(d->error->isVisibleTo(d), c.error) << c.clock << " " << c.mult;
            EXPECT_EQ(d->B_set->isEnabled(), c.settable) << c.clock << " " << c.mult;
            EXPECT_EQ(d->setOffReason->isVisibleTo(d), !c.settable) << c.clock << " " << c.mult;
        }
        EXPECT_EQ(d->error->text(), "It is not possible to set this value");
        // Typing: digits and the point only.
        d->bai->clear();
        for (QChar ch : QStringLiteral("2a.-5")) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(d->bai, &e);
        }
        EXPECT_EQ(d->bai->text(), "2.5");
        d->reject();
    }, [&] {
        d->show();
        return d->exec();
    });
}

TEST_F(RegisterDialogTest, RmgSetWritesFourDigitsAndCancelRestoresTheTexts)
{
    auto *d = dialog<MagnificationDialog>("TForm6");
    detail(regmap::RMG, d, [&] {
        EXPECT_EQ(d->clk->text(), "9.8304"); // the built-in start
        EXPECT_EQ(d->value(), 1199);
        d->B_set->click();
    });
    EXPECT_EQ(panel().Data_IN->text(), "04AF");
    device.calls.clear();
    w->link().tick();
    EXPECT_EQ(writes(), QStringList{"SetRegVal 14 4 04 AF 00 00"});
    w->link().tick();
    EXPECT_EQ(image(regmap::RMG), 0x4AFu);

    // A change left with Cancel: text 1, and the edits it opened with.
    detail(regmap::RMG, d, [&] {
        d->bai->setText("2");
        d->B_cansel->click();
    });
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{w->languageText(1)});
    EXPECT_EQ(d->bai->text(), "1");
    EXPECT_EQ(d->value(), 1199);
    EXPECT_TRUE(!w->link().registerDialogConfirmed() && !w->link().selectedRegisterWritePending());
}

TEST_F(RegisterDialogTest, RmgOfZeroNeverReachesTheChipAndLargeValuesKeepTheirLowBits)
{
    auto *d = dialog<MagnificationDialog>("TForm6");
    detail(regmap::RMG, d, [&] { d->B_set->click(); }); // x 1 on the chip
    w->link().tick();
    w->link().tick();
    ASSERT_EQ(image(regmap::RMG), 0x4AFu);
    // No clock (v = -1), and 9.8304 MHz at x1000 (0 <= v = 0.2 < 1).
    for (const char *mult : {"", "1000"}) {
        device.calls.clear();
        detail(regmap::RMG, d, [&] {
            if (*mult)
                d->bai->setText(QString::fromLatin1(mult));
            else
                d->clk->clear();
            EXPECT_TRUE(d->setOffReason->isVisible());
            EXPECT_TRUE(d->setOffReason->text().contains("below 1")) << d->setOffReason->text().toStdString();
            d->B_set->click(); // grey: the dialog stays open
            EXPECT_TRUE(d->isVisible());
            d->B_cansel->click();
        });
        EXPECT_FALSE(w->link().selectedRegisterWritePending());
        w->link().tick();
        EXPECT_EQ(writes(), QStringList()) << mult;
        EXPECT_EQ(image(regmap::RMG), 0x4AFu);
    }

    // v above 65535 is handed over as its low 16 bits, flagged.
    detail(regmap::RMG, d, [&] {
        d->clk->setText("9.8304");
        d->bai->setText("0.01");
        EXPECT_TRUE(d->error->isVisible());
        EXPECT_FALSE(d->setOffReason->isVisible());
        d->B_set->click();
    });
    device.calls.clear();
    w->link().tick();
    EXPECT_EQ(writes(), QStringList{"SetRegVal 14 4 D4 BF 00 00"});
}

TEST_F(RegisterDialogTest, RmgValueIsWrittenInTheBaseTheInputReads)
{
    // The display base switched with right clicks after the register was
    // selected: the input keeps the base of the selection, and the dialog's
    // text must be read in that base.
    auto *d = dialog<MagnificationDialog>("TForm6");
    QLabel *value = panel().ValueLabels[regmap::RMG];
    const auto rightClick = [&] {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), value->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(value, &e);
    };
    struct Case {
        bool decimalAtSelection;
        const char *input;
    };
    for (const Case c : {Case{true, "599"}, Case{false, "0257"}}) {
        SCOPED_TRACE(c.decimalAtSelection ? "selected in decimal" : "selected in hexadecimal");
        if (c.decimalAtSelection)
            rightClick(); // decimal
        select(regmap::RMG);
        EXPECT_EQ(panel().kisu_d->text(), c.decimalAtSelection ? "d" : "h");
        rightClick(); // the other base
        EXPECT_EQ(panel().DecimalDisplay[regmap::RMG], c.decimalAtSelection ? 0 : 1);
        whileOpen(d, [&] {
            d->bai->setText("2"); // 9.8304 MHz x 2: 0x257
            d->B_set->click();
        }, [&] {
            panel().Detail->click();
            return 0;
        });
        EXPECT_EQ(panel().Data_IN->text(), c.input);
        device.calls.clear();
        w->link().tick();
        EXPECT_EQ(writes(), QStringList{"SetRegVal 14 4 02 57 00 00"});
        w->link().tick();
        EXPECT_EQ(image(regmap::RMG), 0x257u);
        if (!c.decimalAtSelection)
            rightClick(); // back to hexadecimal for the next case
        d->bai->setText("1");
    }
}

TEST_F(RegisterDialogTest, RiopDirectionsEnableTheValuesAndThePortViewFollows)
{
    w->link().setPollPeriod(0);
    setImage(regmap::RIOP, 0x0100u);
    auto *d = dialog<PortDialog>("TForm8");
    auto *port = &w->portMonitor();
    detail(regmap::RIOP, d, [&] {
        EXPECT_EQ(d->pm[0]->currentIndex(), 1);
        EXPECT_TRUE(d->pv[0]->isEnabled());
        EXPECT_EQ(d->pv[0]->currentIndex(), 0);
        for (int n = 1; n < 4; ++n) {
            EXPECT_EQ(d->pm[size_t(n)]->currentIndex(), 0);
            EXPECT_FALSE(d->pv[size_t(n)]->isEnabled());
            EXPECT_FALSE(d->lv[size_t(n)]->isEnabled());
        }
        d->pm[2]->setCurrentIndex(1);
        emit d->pm[2]->activated(1);
        EXPECT_TRUE(d->pv[2]->isEnabled());
        d->pv[2]->setCurrentIndex(1);
        d->pv[0]->setCurrentIndex(1);
        d->B_Set->click();
    });
    EXPECT_EQ(image(regmap::RIOP), 0x0505u);
    // The PORT view was refreshed after the dialog, from the stored value.
    EXPECT_EQ(port->L_T[2]->text(), "OUT");
    EXPECT_EQ(port->L_T[1]->text(), "IN");
    device.calls.clear();
    w->link().tick();
    EXPECT_EQ(writes(), QStringList{"SetRegVal 2C 4 05 05 00 00"});
}

} // namespace

namespace {

// Every caption and list of the register windows that the language table
// names exists under that name, so a language change reaches it; after
// Japanese is chosen the windows show its texts and its items.
TEST_F(RegisterDialogTest, LanguageTextsReachEveryControl)
{
    // Half the windows exist before the language changes, half are made after.
    dialog<Environment1Dialog>("TSetRENV1");
    dialog<ModeDialog>("TForm7");
    w->rstsMonitor();
    w->SelectLanguage(QStringLiteral("Japanese"));
    dialog<Environment2Dialog>("TSetRENV2");
    dialog<MagnificationDialog>("TForm6");
    dialog<PortDialog>("TForm8");
    w->commandWindow();
    w->ristMonitor();
    w->patternEnvironment();
    const QStringList mine = {"TSetRENV1", "TSetRENV2", "TForm5", "TForm6", "TForm7",
                              "TForm8",    "TForm9",    "TForm10", "TForm22"};
    int checked = 0;
    for (const LanguageSlot &slot : LanguageSlots()) {
        const QString window = QString::fromLatin1(slot.windowClass);
        if (!mine.contains(window))
            continue;
        QWidget *win = w->findChild<QWidget *>(window);
        ASSERT_NE(win, nullptr) << slot.windowClass;
        QObject *control = win->findChild<QObject *>(QString::fromLatin1(slot.control));
        ASSERT_NE(control, nullptr) << slot.windowClass << " " << slot.control;
        const QString text = w->languageText(slot.line);
        if (auto *list = qobject_cast<QComboBox *>(control)) {
            ASSERT_GE(list->count(), slot.item) << slot.control;
            EXPECT_EQ(list->itemText(slot.item - 1), text) << slot.control << " " << slot.item;
        } else {
            EXPECT_EQ(control->property("text").toString(), text) << slot.control;
        }
        ++checked;
    }
    EXPECT_GT(checked, 150);
    EXPECT_EQ(w->findChild<QWidget *>("TForm9")->findChild<QLabel *>("led_SCM")->text(),
              w->languageText(215));
}

// The link lost while a dialog is open: the dialog goes away with the other
// windows and its launcher ends without writing.
TEST_F(RegisterDialogTest, LinkLossClosesAnOpenDialog)
{
    auto *d = dialog<ModeDialog>("TForm7");
    w->link().setPollPeriod(10);
    detail(regmap::RMD, d, [&] {
        sim::injectFault(sim::Fault::Unplugged);
        for (int i = 0; i < 200 && d->isVisible(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_FALSE(w->link().linkUp());
    EXPECT_FALSE(w->link().selectedRegisterWritePending());
    EXPECT_EQ(messages().texts(Kind::Message).first().left(20), QStringLiteral("There is no response"));
}

} // namespace
