// The status monitors and the command window on the simulated chip, the
// Detail dispatch and the Tool menu, the link loss, the status line and the
// register panel's Enter key and overflow mark.

#include "seqstudio/support/register_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "register_windows/command_window.h"
#include "i18n/program_translation.h"
#include "service/link_failure_text.h"
#include "service/link_status.h"
#include "service/register_editor.h"
#include "register_windows/status_monitor_window.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

using Kind = ScriptedMessages::Kind;

namespace {

// Fixture for the monitor windows. After the main window is built and connected, it keeps pointers
// to the RSTS, RIST and port monitors and the command window. It also gives helpers to set
// register image values, compare lamp pictures and tick the link.
class MonitorTest : public regtest::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        connect();
        rsts = &w->rstsMonitor();
        rist = &w->ristMonitor();
        port = &w->portMonitor();
        commands = &w->commandWindow();
        // The ASSERT in SetUp stops the test before any use of a null window.
        ASSERT_TRUE(rsts && rist && port && commands);
    }
    // The int32_t cast keeps v's bit pattern, so values with bit 31 set, such as 0x80400001, reach
    // the image unchanged.
    void setImage(int index, uint32_t v) { w->link().setImageValue(index, int32_t(v)); }
    // Pixmaps are compared as QImage, so equality compares pixels.
    static QImage picture(const QLabel *l) { return l->pixmap().toImage(); }
    // The panel holds labels named LED_R0, LED_R1 and so on, whose pictures serve as the expected
    // lamp images.
    QImage led(const char *name) { return picture(panel().findChild<QLabel *>(name)); }
    QLabel *lamp(QWidget *window, const char *name) { return window->findChild<QLabel *>(name); }
    // Writes a register the way a user does: select, type, Write.
    void writeRegister(int index, const QString &hex)
    {
        select(index);
        panel().Data_IN->setText(hex);
        panel().Write->click();
    }
    // Ticks (with real time passing for the chip's motion) until `done`.
    bool tickUntil(const std::function<bool()> &done)
    {
        // At most 100 ticks with 10 ms sleeps, about one second, so a move that never starts fails
        // the ASSERT instead of hanging.
        for (int i = 0; i < 100; ++i) {
            w->link().tick();
            if (done())
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    // Bits 24 to 27 of RSTS; 0x0A000F00 gives 0xA.
    int scm() const { return (uint32_t(w->link().registerValue(regmap::RSTS)) >> 24) & 0xF; }

    RstsMonitorWindow *rsts = nullptr;
    RistMonitorWindow *rist = nullptr;
    PortMonitorWindow *port = nullptr;
    CommandWindow *commands = nullptr;
};

TEST_F(MonitorTest, RstsTextsAndLamps)
{
    struct Case {
        uint32_t rsts;
        const char *szc;
        int scmText;
    };
    // SZC shows as two decimal digits after a blank: 0x0F00 gives " 15" and 0x0300 gives " 03".
    // The SCM values 0xD and 0xE share one text.
    for (const Case c : {Case{0x0A000F00u, " 15", 225}, Case{0x0D000000u, " 00", 233},
                         Case{0x0E000300u, " 03", 233}, Case{0x0F000000u, " 00", 228}}) {
        setImage(regmap::RSTS, c.rsts);
        rsts->RefreshRsts();
        EXPECT_EQ(rsts->led_SZC->text(), c.szc);
        EXPECT_EQ(rsts->led_SCM->text(), w->languageText(c.scmText)) << std::hex << c.rsts;
    }
    // Only bits 0, 22 and 31 are set, so ph1, SINP and SINT are lit while ph2 and SSTP stay unlit.
    setImage(regmap::RSTS, 0x80400001u); // SPH1, SMEL... bit 22 SINP, bit 31 SINT
    rsts->RefreshRsts();
    EXPECT_EQ(picture(lamp(rsts, "led_ph1")), led("LED_R1"));
    EXPECT_EQ(picture(lamp(rsts, "led_ph2")), led("LED_R0"));
    EXPECT_EQ(picture(lamp(rsts, "led_SINP")), led("LED_R1"));
    EXPECT_EQ(picture(lamp(rsts, "led_SINT")), led("LED_R1"));
    EXPECT_EQ(picture(lamp(rsts, "led_SSTP")), led("LED_R0"));
    // The 24 RSTS lamps and 11 RIST lamps, with the four port lamps, make the 39 forced draws
    // counted in the next test.
    EXPECT_EQ(rsts->lamps.size(), 24u);
    EXPECT_EQ(rist->lamps.size(), 11u);
}

TEST_F(MonitorTest, AfterTheForcedDrawsOnlyChangedLampsAreRedrawn)
{
    // Start-up refreshed all three monitors: 39 lamps, each drawn once.
    EXPECT_EQ(panel().Indicators.ForcedLedRedraws, 39);
    setImage(regmap::RIST, 0);
    rist->RefreshRist();
    // Clearing two pixmaps makes a redraw visible, because a lamp that is drawn again gets a
    // picture back.
    QLabel *imel = lamp(rist, "led_IMEL"), *ipel = lamp(rist, "led_IPEL");
    imel->clear();
    ipel->clear();
    // Starting from 0, IPEL's bit changes and IMEL's does not, so IMEL must stay cleared.
    setImage(regmap::RIST, 0xF802u); // IPEL, and bits 11-15 that no lamp shows
    rist->RefreshRist();
    EXPECT_TRUE(imel->pixmap().isNull()); // unchanged: not redrawn
    EXPECT_EQ(picture(ipel), led("LED_R1"));
    // The other lamps keep the unlit picture from the refresh with RIST at 0, so the high bits lit
    // none of them.
    for (const auto &l : rist->lamps)
        if (l.led != ipel && l.led != imel) {
            EXPECT_EQ(picture(l.led), led("LED_R0")) << l.led->objectName().toStdString();
        }
}

TEST_F(MonitorTest, PortDirectionChangeRedrawsAllFourLamps)
{
    setImage(regmap::RIOP, 0x0000u);
    port->RefreshPort();
    // All four port lamps are cleared so each redraw can be seen.
    for (QLabel *l : port->led_P)
        l->clear();
    setImage(regmap::RIOP, 0x0100u); // PORT0 becomes an output, its value stays 0
    port->RefreshPort();
    // Only PORT0's direction changed, yet all four lamps are drawn again: PORT0 with the LED_Y0
    // picture as an output, and the inputs with LED_B0.
    EXPECT_EQ(picture(port->led_P[0]), led("LED_Y0"));
    for (int n = 1; n < 4; ++n)
        EXPECT_EQ(picture(port->led_P[size_t(n)]), led("LED_B0")) << n;
    // The L_T labels follow each port's direction.
    EXPECT_EQ(port->L_T[0]->text(), "OUT");
    EXPECT_EQ(port->L_T[1]->text(), "IN");
}

// The must-show run: RFL, RMV and RMD in the panel, STAFL from the command
// window, the RSTS window following the move, STOP ending it, and the RIST
// window's button clearing the stop event.
TEST_F(MonitorTest, MoveStartedFromTheCommandWindowShowsAndStops)
{
    writeRegister(regmap::RFL, "0064");
    writeRegister(regmap::RMV, "00100000");
    writeRegister(regmap::RMD, "0000"); // continuous, starts at once
    commands->buttons.at("STAFL")->click();
    // The code waits in pendingCommand until a tick sends it.
    EXPECT_EQ(w->link().pendingCommand(), 0x40);
    // The simulated chip needs real time to start moving, hence tickUntil with its sleeps.
    ASSERT_TRUE(tickUntil([&] { return scm() != 0; }));
    // The SCM text is language entry 215 plus the mode; entry 215 is the stopped text, as the
    // checks after STOP show.
    EXPECT_EQ(rsts->led_SCM->text(), w->languageText(215 + scm()));
    EXPECT_NE(rsts->led_SCM->text(), w->languageText(215));

    commands->buttons.at("STOP")->click();
    ASSERT_TRUE(tickUntil([&] { return scm() == 0; }));
    EXPECT_EQ(rsts->led_SCM->text(), w->languageText(215));
    // RIST bit 8 is the stop event shown by the ICMD lamp.
    const int icmd = 1 << 8;
    ASSERT_TRUE(tickUntil([&] { return (w->link().registerValue(regmap::RIST) & icmd) != 0; }));
    EXPECT_EQ(picture(lamp(rist, "led_ICMD")), led("LED_R1"));

    // Pressing shows the button's pressed picture. Releasing with no button held restores the
    // normal picture and queues a ClearEvents request.
    regtest::mouse(rist->IM_button_G, QEvent::MouseButtonPress);
    EXPECT_EQ(picture(rist->IM_button_G), rist->IM_button_G->pressedPicture.toImage());
    regtest::mouse(rist->IM_button_G, QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(picture(rist->IM_button_G), rist->IM_button_G->normalPicture.toImage());
    EXPECT_EQ(w->link().pendingRequest(), ServiceRequest::ClearEvents);
    // Clearing the recorded calls keeps only what the next tick sends.
    device.calls.clear();
    w->link().tick();
    // The first tick performs the clear as a register write; the second reads RIST back as 0,
    // which turns the ICMD lamp off.
    EXPECT_TRUE(device.actions().contains("SetRegVal 2A 4 FF FF 00 00"));
    w->link().tick();
    EXPECT_EQ(w->link().registerValue(regmap::RIST), 0);
    EXPECT_EQ(picture(lamp(rist, "led_ICMD")), led("LED_R0"));
}

TEST_F(MonitorTest, CommandWindowLeavesOnlyTheLastCode)
{
    // SREN queues code 0x0A without a tick.
    commands->buttons.at("SREN")->click();
    EXPECT_EQ(w->link().pendingCommand(), 0x0A);
    device.calls.clear();
    // A second click before the tick replaces the queued code, so only CUNR's code is sent and the
    // queue is 0 afterwards.
    commands->buttons.at("CUNR")->click(); // within the same tick
    w->link().tick();
    EXPECT_EQ(device.actions().filter("SetComVal"), QStringList{"SetComVal 13"});
    EXPECT_EQ(w->link().pendingCommand(), 0);
    // There are 27 buttons, and clicking each queues the code regmap gives for its name; value()
    // would throw for a name regmap does not know.
    EXPECT_EQ(commands->buttons.size(), 27u);
    for (const auto &[name, button] : commands->buttons) {
        button->click();
        EXPECT_EQ(w->link().pendingCommand(), regmap::commandCode(name.toStdString()).value()) << name.toStdString();
    }
}

TEST_F(MonitorTest, DetailOfRcomAndTheToolMenuShowWindowsThatTheLinkLossHides)
{
    // With RCOM selected, Detail opens the command window.
    select(regmap::RCOM);
    panel().Detail->click();
    EXPECT_TRUE(commands->isVisible());
    apptest::child<QAction>(*w, "v_RSTS").trigger();
    apptest::child<QAction>(*w, "v_RIST").trigger();
    EXPECT_TRUE(rsts->isVisible());
    EXPECT_TRUE(rist->isVisible());
    rsts->IM_button->click(); // closing only hides
    EXPECT_FALSE(rsts->isVisible());
    // The RSTS monitor is shown again so the link loss has four visible windows to hide.
    apptest::child<QAction>(*w, "v_RSTS").trigger();

    // One tick after the simulated unplug hides all four windows and disables the v_RSTS and
    // Comsel actions.
    sim::injectFault(sim::Fault::Unplugged);
    w->link().tick();
    for (QWidget *win : std::initializer_list<QWidget *>{rsts, rist, port, commands})
        EXPECT_FALSE(win->isVisible()) << win->objectName().toStdString();
    EXPECT_FALSE(apptest::child<QAction>(*w, "v_RSTS").isEnabled());
    EXPECT_FALSE(apptest::child<QAction>(*w, "Comsel").isEnabled());
}

TEST_F(MonitorTest, StatusLineSaysWhatTheProgramTalksTo)
{
    struct Case {
        bool up;
        int address;
        bool simulated, japanese;
        const char *text;
    };
    // The arguments are link up, chip address, simulated module and Japanese text; address -1
    // gives the text for no chip found.
    const Case cases[] = {
        {true, 1, true, false, "Simulated module, chip at address 1"},
        {true, 2, false, false, "USB bridge \"Dual RS232 A\", chip at address 2"},
        {true, -1, false, false, "USB bridge \"Dual RS232 A\", no HXM5847 found"},
        {false, 1, true, false, "No link to the module (Tool \u2192 Search USB target)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(linkStatusText(c.up, c.address, c.simulated, c.japanese), c.text);
    // A lost link says why, each link fault of the library in its own words.
    const std::pair<int, const char *> faults[] = {
        {LINKBRIDGE_LINK_UNPLUGGED, "Link lost: the USB bridge was unplugged (Tool \u2192 Search USB target)"},
        {LINKBRIDGE_LINK_NO_ANSWER, "Link lost: the bridge did not answer (Tool \u2192 Search USB target)"},
        {LINKBRIDGE_LINK_SHORT_ANSWER, "Link lost: the bridge's answer came short (Tool \u2192 Search USB target)"},
        {LINKBRIDGE_LINK_STALLED, "Link lost: the bridge stalled a USB endpoint (Tool \u2192 Search USB target)"},
        {LINKBRIDGE_LINK_TRANSFER_FAILED, "Link lost: a USB transfer failed (Tool \u2192 Search USB target)"},
    };
    // linkFaultText turns each library fault code into the reason shown after "Link lost:".
    for (const auto &[fault, text] : faults)
        EXPECT_EQ(linkStatusText(false, 1, false, false, {}, linkFaultText(fault)), QString::fromUtf8(text));
    // LINKBRIDGE_LINK_OK gives the plain no-link text, the same as when no fault is passed.
    EXPECT_EQ(linkStatusText(false, 1, false, false, {}, linkFaultText(LINKBRIDGE_LINK_OK)),
              "No link to the module (Tool \u2192 Search USB target)");
    // Loads the Japanese program translation from the test binary folder; the ASSERT fails if it
    // cannot be loaded.
    ASSERT_TRUE(i18n::UseProgramTranslation(true, {QStringLiteral(TEST_BINARY_DIR "/bin")}));
    EXPECT_TRUE(linkStatusText(true, 1, true, true).contains(QStringLiteral("シミュレーション")));
    EXPECT_TRUE(linkStatusText(false, 1, false, true, {}, linkFaultText(LINKBRIDGE_LINK_UNPLUGGED))
                    .contains(QStringLiteral("USB ブリッジが取り外されました")));
    // Switching back to English keeps the English text checks in later tests valid.
    i18n::UseProgramTranslation(false, {});

    // The status bar's LinkStatus label follows the link: it names address 1 while connected and
    // the unplugged reason after one faulted tick.
    auto *line = w->statusBar()->findChild<QLabel *>("LinkStatus");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().endsWith("chip at address 1")) << line->text().toStdString();
    sim::injectFault(sim::Fault::Unplugged);
    w->link().tick();
    EXPECT_TRUE(line->text().startsWith("Link lost: the USB bridge was unplugged")) << line->text().toStdString();
}

// A decimal value the register cannot hold is refused with its range, by
// Write and by Enter alike, instead of writing its low bytes; the input's
// tooltip gives the range; a value that fits writes.
TEST_F(MonitorTest, PanelRefusesADecimalThatDoesNotFitAndEnterWritesOneThatDoes)
{
    struct Case {
        int index;
        const char *typed;
        const char *range;
        const char *fits;
        const char *written;
    };
    const Case cases[] = {
        {regmap::RFL, "70000", "RFL holds 2 bytes: a decimal value from 0 to 65535. This value is not written.",
         "65535", "SetRegVal 19 4 FF FF 00 00"},
        {regmap::RENV1, "99999999999",
         "RENV1 holds 4 bytes: a decimal value from -2147483648 to 4294967295. This value is not written.",
         "-1", "SetRegVal 08 6 FF FF FF FF"},
    };
    for (const Case &c : cases) {
        // Setting DecimalDisplay makes the input read as a decimal for this register.
        panel().DecimalDisplay[c.index] = 1;
        select(c.index);
        // The range follows the register's byte width: 2 bytes give 0 to 65535, and 4 bytes give
        // -2147483648 to 4294967295.
        const regedit::DecimalRange range = regedit::decimalRange(regmap::width(c.index));
        EXPECT_TRUE(panel().Data_IN->toolTip().contains(QStringLiteral("from %1 to %2").arg(range.min).arg(range.max)))
            << panel().Data_IN->toolTip().toStdString();
        panel().Data_IN->setText(QString::fromLatin1(c.typed));
        // Typing alone marks every byte label red with the range as its tooltip, before any write
        // is tried.
        for (QLabel *b : panel().ByteLabels) {
            EXPECT_TRUE(b->styleSheet().contains("red"));
            EXPECT_EQ(b->toolTip(), c.range);
        }
        device.calls.clear();
        scriptedMessages().clearRecords();
        // Enter and Write each try the write once: nothing reaches the device and the range
        // message is shown twice.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(panel().Data_IN, &enter);
        apptest::child<QPushButton>(panel(), "Write").click();
        EXPECT_EQ(device.actions(), QStringList{}) << c.typed;
        EXPECT_EQ(scriptedMessages().texts(Kind::Message), QStringList(2, QString::fromLatin1(c.range)));

        // A value in range clears the marks, and Enter alone then sends exactly one write.
        panel().Data_IN->setText(QString::fromLatin1(c.fits));
        EXPECT_TRUE(panel().ByteLabels[0]->toolTip().isEmpty());
        EXPECT_FALSE(panel().ByteLabels[0]->styleSheet().contains("red"));
        QCoreApplication::sendEvent(panel().Data_IN, &enter);
        EXPECT_EQ(device.actions(), QStringList{QString::fromLatin1(c.written)});
    }
}

} // namespace
