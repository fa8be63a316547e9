// The link service's tick against the simulated module: the order in which
// requests go out, what each one sends, the waiting protocol, the watchdog
// and the lost link.

#include "seqstudio/support/app_test_support.h"

#include "service/link_service.h"
#include "common/register_map.h"

using apptest::RecordingDevice;

namespace {

// Drives LinkService::tick against the simulated module. Here requests are posted as typed
// ServiceRequest values through methods instead of shared fields. LinkEvents turns the service's
// signals into short words. TestNeeds stands in for the windows through LinkServiceNeeds
// callbacks, and the ServiceTick fixture ties both to one service that the test ticks by hand.
// Each test posts requests, ticks, and compares the recorded device actions and events. The last
// tests cover waiting on the service's own timers, the watchdog, nested ticks inside an action,
// and refusing a missing need; kNoResponse is the lost-link message text.
const QString kNoResponse =
    QString::fromUtf8("There is no response from USB.   Please reconnect by [Tool]\u2192[Initial].");

// What the service tells, as short words in order.
class LinkEvents {
public:
    // Each signal appends one word, so a test can compare the order of what the service reported.
    explicit LinkEvents(LinkService &link)
    {
        QObject::connect(&link, &LinkService::registersRead, [this] { events << "registers read"; });
        QObject::connect(&link, &LinkService::erclOutputShown, [this](bool on) { events << (on ? "cd on" : "cd off"); });
        QObject::connect(&link, &LinkService::excitationShown,
                         [this](bool on) { events << (on ? "exc on" : "exc off"); });
        QObject::connect(&link, &LinkService::programTimerStopRequested,
                         [this] { events << "program timer stopped"; });
        QObject::connect(&link, &LinkService::hardwareGroupChanged,
                         [this](bool on) { events << (on ? "hardware on" : "hardware off"); });
    }
    QStringList events;
};

// What a test gives the service in place of the windows.
struct TestNeeds {
    // Returned as the stored pattern, whatever number is asked for.
    std::array<int64_t, 14> pattern{};
    bool inching = false;
    std::function<void()> selectedRegisterWrite = [] {};
    // Stands in for the EEPROM write and returns 0 unless a test replaces it.
    std::function<int(int)> patternWrite = [](int) { return 0; };

    // Each callback captures this, so this object must outlive the service built from it; the
    // fixture declares given before link for that reason.
    LinkServiceNeeds needs()
    {
        // The second callback given to withoutWindows stays a no-op; the three needs after it are
        // replaced with the test's own.
        LinkServiceNeeds n = LinkServiceNeeds::withoutWindows([this](int) { return pattern; }, [](int) {});
        n.inchingWindowOpen = [this] { return inching; };
        n.writeSelectedRegister = [this] { selectedRegisterWrite(); };
        n.writePatternToEeprom = [this](int p) { return patternWrite(p); };
        return n;
    }
};

class ServiceTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::app();
        scriptedMessages().start();
        sim::clearFaults();
        ASSERT_TRUE(sim::useSimulatedModule(1, nullptr));
        link.usbSearch(false);
        link.chipSearch();
        ASSERT_EQ(link.chipAddress(), 1);
        // Sets the poll period to the interval the chip search left, so the service counts as
        // polling.
        link.setPollPeriod(link.pollInterval());
        device.calls.clear();
        seen.events.clear();
    }
    void TearDown() override
    {
        sim::clearFaults();
        scriptedMessages().stop();
    }

    RecordingDevice device;
    TestNeeds given;
    // The test calls tick itself; no timer of the service runs here.
    LinkService link{device, given.needs(), LinkService::Ticks::ByCaller};
    // Declared after link, whose signals its constructor connects to.
    LinkEvents seen{link};
};

TEST_F(ServiceTick, IdleTickReadsRegistersAndRefreshesViews)
{
    link.tick();
    EXPECT_EQ(device.calls, (QStringList{"NoCsClk", "AllRegRead"}));
    // LinkService reports the read as one signal, where the older service refreshed the panel and
    // the monitors.
    EXPECT_EQ(seen.events, (QStringList{"registers read"}));
    EXPECT_EQ(link.linkFault(), 0);
}

TEST_F(ServiceTick, LaterRequestReplacesAnUnservedOne)
{
    link.setImageValue(regmap::RENV1, 0x008862C4);
    // setErclOutput(false) posts ClearErcl and writeRiop then replaces it, so only the 768 = 0x300
    // write goes out, before the read.
    link.setErclOutput(false);
    link.writeRiop(768);
    link.tick();
    EXPECT_EQ(device.actions(), (QStringList{"SetRegVal 2C 4 03 00 00 00", "AllRegRead"}));
    EXPECT_EQ(seen.events.first(), "exc off");
    EXPECT_EQ(link.pendingRequest(), ServiceRequest::None);
}

TEST_F(ServiceTick, Renv1CurrentDownBitAndExcitation)
{
    struct Case {
        ServiceRequest request;
        double riop;
        QString write;
        QString indicator;
    };
    // From RENV1 0x008862C4, ClearErcl clears bit 0x00080000 (giving 00 80 62 C4) and SetErcl
    // keeps it set. RiopWrite sends the value truncated, so 769.7 goes out as 0x301.
    const Case cases[] = {
        {ServiceRequest::ClearErcl, 0, "SetRegVal 08 4 00 80 62 C4", "cd off"},
        {ServiceRequest::SetErcl, 0, "SetRegVal 08 4 00 88 62 C4", "cd on"},
        {ServiceRequest::RiopWrite, 768, "SetRegVal 2C 4 03 00 00 00", "exc off"},
        {ServiceRequest::RiopWrite, 769.7, "SetRegVal 2C 4 03 01 00 00", "exc on"},
    };
    for (const Case &c : cases) {
        device.calls.clear();
        seen.events.clear();
        // Served before the register read, from the image as it stands.
        link.setImageValue(regmap::RENV1, 0x008862C4);
        link.setRiopValue(c.riop);
        link.post(c.request);
        link.tick();
        EXPECT_EQ(device.actions(), (QStringList{c.write, "AllRegRead"})) << requestCode(c.request);
        EXPECT_EQ(seen.events.first(), c.indicator) << requestCode(c.request);
    }
}

TEST_F(ServiceTick, CommandAndRistClearFollowTheRead)
{
    link.requestStop();
    // requestStop and clearEvents together produce the STOP command and then the write to 2A, both
    // after the read.
    link.clearEvents();
    link.tick();
    EXPECT_EQ(device.actions(),
              (QStringList{"AllRegRead", "SetComVal 31", "SetRegVal 2A 4 FF FF 00 00"}));
    EXPECT_EQ(link.pendingRequest(), ServiceRequest::None);
    // The command went once.
    device.calls.clear();
    link.tick();
    EXPECT_EQ(device.actions(), (QStringList{"AllRegRead"}));
}

TEST_F(ServiceTick, ResetCounterClearAndProgramTimer)
{
    link.resetModule();
    link.stopProgramTimerLater();
    link.tick();
    // resetModule sends its three commands after the read, and the program-timer stop is served in
    // the same tick.
    EXPECT_EQ(device.actions(),
              (QStringList{"AllRegRead", "SetComVal 0A", "SetComVal 01", "SetComVal 05"}));
    EXPECT_TRUE(seen.events.contains("program timer stopped"));

    device.calls.clear();
    seen.events.clear();
    link.clearPosition();
    link.tick();
    EXPECT_EQ(device.actions(), (QStringList{"AllRegRead", "SetRegVal 2E 6 00 00 00 00"}));
    // The timer stop was served once and does not repeat.
    EXPECT_FALSE(seen.events.contains("program timer stopped"));
}

TEST_F(ServiceTick, DesignerOperationTruncatesAndSendsRampPointAsRfh2)
{
    // The same conversion as in the older service: 1234.9 becomes 1234, RDP 100.7 lands in RFH2 as
    // 100, and with the AI flag RMD 0x1234 loses its 0x1000 bit.
    pattern::DesignRegisters &d = link.designRegisters();
    d.RENV2 = 0;
    d.RENV1 = 0x008862C4;
    d.RMG = 299;
    d.RDP = 100.7;
    d.RFL = 1234.9;
    d.RFH1 = 2000;
    d.RMV = 5000;
    d.RMD = 0x1234;
    d.RCOM = regmap::cmd::STAFH1;
    link.setAiFlag(true);
    link.runDesignedOperation();
    link.tick();
    ASSERT_GE(device.calls.size(), 1);
    const QString first = device.calls.first();
    ASSERT_TRUE(first.startsWith("AllOperation ")) << first.toStdString();
    const auto &w = link.workingRegisters();
    EXPECT_EQ(w[regmap::RFL], 1234);
    EXPECT_EQ(w[regmap::RFH2], 100);
    EXPECT_EQ(w[regmap::RMD], 0x0234);
    // The packed one-based image must match the hex sent after AllOperation.
    const regmap::OperationImage expected = regmap::packOneBased(w.data());
    QString hex;
    for (uint8_t b : expected)
        hex += apptest::hex2(b);
    EXPECT_EQ(first, "AllOperation " + hex);
    // The chip now holds what was sent.
    EXPECT_EQ(link.registerValue(regmap::RFL), 1234);
    EXPECT_EQ(link.registerValue(regmap::RMD), 0x0234);
}

TEST_F(ServiceTick, RunPatternMarksStatusAndClearsMsyWithAiFlag)
{
    // Fourteen values, returned for pattern 5 through the pattern need.
    given.pattern = {0, 0x008862C4, 0, 0, 0, 0, 299, 100, 300, 2000, 100, 5000, 0x1234, 0x41};
    link.setAiFlag(true);
    link.runPattern(5);
    link.tick();
    // Marked after the read, so the image shows it until the next one.
    EXPECT_EQ(static_cast<uint32_t>(link.registerValue(regmap::RSTS)) & 0x0F000000u, 0x0F000000u);
    EXPECT_EQ(link.workingRegisters()[regmap::RMD], 0x0234);
    EXPECT_EQ(link.workingRegisters()[regmap::RCOM], 0x41);
    EXPECT_EQ(link.pendingRequest(), ServiceRequest::None);
    // The read is not held here, so it comes first and the operation second.
    ASSERT_EQ(device.actions().size(), 2);
    EXPECT_EQ(device.actions().first(), "AllRegRead");
    EXPECT_TRUE(device.actions().last().startsWith("AllOperation "));
}

TEST_F(ServiceTick, RegisterSetWriteUsesWorkingRegisters)
{
    // Fifteen entries so the one-based register indices fit; all are zero except RFL.
    std::array<int64_t, 15> working{};
    working[regmap::RFL] = 0x0123;
    link.writeRegisterSet(working);
    link.tick();
    ASSERT_FALSE(device.calls.isEmpty());
    EXPECT_TRUE(device.calls.first().startsWith("SetFileData4Reg "));
    EXPECT_EQ(link.registerValue(regmap::RFL), 0x0123);
}

// A pattern write shows its result in a box whose modal loop runs more
// ticks: those skip every request but still stop the program timer and
// still report a lost link.
TEST_F(ServiceTick, TicksInsideAnActionSkipRequestsButStillReportALostLink)
{
    QStringList nestedActions;
    // Runs inside the pattern write, where the result box would run more ticks.
    given.patternWrite = [&](int) {
        device.calls.clear();
        link.clearEvents();
        link.stopProgramTimerLater();
        link.tick();
        nestedActions = device.actions();
        // ClearEvents stays pending because the nested tick skips requests.
        EXPECT_EQ(link.pendingRequest(), ServiceRequest::ClearEvents);
        EXPECT_TRUE(seen.events.contains("program timer stopped"));
        // The lost link is still reported from a nested tick, and only once.
        link.reportLinkFault(3);
        link.tick();
        EXPECT_EQ(scriptedMessages().count(ScriptedMessages::Kind::Message, kNoResponse), 1);
        return 0;
    };
    // Posts the write of pattern 4; the next tick calls patternWrite.
    link.writePatternFromImage(4);
    link.tick();
    // The nested tick sent nothing to the device.
    EXPECT_TRUE(nestedActions.isEmpty()) << nestedActions.join(", ").toStdString();
}

TEST_F(ServiceTick, UnpluggedWhilePollingStopsOnceWithOneMessage)
{
    // One tick on an unplugged module must record the fault, stop polling, hide the hardware group
    // and close USB.
    sim::injectFault(sim::Fault::Unplugged);
    link.tick();
    EXPECT_NE(link.linkFault(), 0);
    EXPECT_EQ(link.pollInterval(), 0);
    EXPECT_FALSE(link.linkUp());
    EXPECT_EQ(link.pollPeriod(), 0);
    EXPECT_TRUE(seen.events.contains("hardware off"));
    EXPECT_TRUE(device.calls.contains("CloseUsb"));
    EXPECT_EQ(scriptedMessages().count(ScriptedMessages::Kind::Message, kNoResponse), 1);
    // Polling is stopped; nothing else happens until the user reconnects.
    EXPECT_EQ(scriptedMessages().records().size(), 1);
}

TEST(LinkServiceWait, PostAndWaitIsServedByThePollTimer)
{
    apptest::app();
    scriptedMessages().start();
    ASSERT_TRUE(sim::useSimulatedModule(1, nullptr));
    RecordingDevice device;
    TestNeeds given;
    // OwnTimers lets the service tick itself at the poll period, which postAndWait depends on
    // while it waits.
    LinkService link(device, given.needs(), LinkService::Ticks::OwnTimers);
    link.usbSearch(false);
    link.chipSearch();
    link.setPollPeriod(10);
    link.setRiopValue(769);
    EXPECT_TRUE(link.postAndWait(ServiceRequest::RiopWrite));
    EXPECT_TRUE(device.actions().contains("SetRegVal 2C 4 03 01 00 00"));

    // Without polling nobody serves it: withdrawn after the time-out.
    link.setPollPeriod(0);
    device.calls.clear();
    // With a 50 ms time-out the request is withdrawn and nothing reaches the device.
    EXPECT_FALSE(link.postAndWait(ServiceRequest::SetErcl, 50));
    EXPECT_EQ(link.pendingRequest(), ServiceRequest::None);
    EXPECT_TRUE(device.calls.isEmpty());
    scriptedMessages().stop();
}

TEST_F(ServiceTick, WatchdogDropsRequestsThatCannotBeServed)
{
    struct Case {
        int period;
        bool riFlag, inching, kept;
    };
    // With polling off, only an open inching window keeps the request; with polling on it waits
    // for the next tick whatever the RI flag.
    const Case cases[] = {
        {0, false, false, false}, // polling off: dropped
        {0, true, false, false},  // polling off, RI on: dropped
        {0, false, true, true},   // the inching window keeps it
        {100, false, false, true}, // the next tick serves it; not lost
        {100, true, false, true},
    };
    for (const Case &c : cases) {
        link.setPollPeriod(c.period);
        given.inching = c.inching;
        link.setRiFlag(c.riFlag);
        // Posts SetErcl afresh in each case, since a dropped request leaves nothing pending.
        link.setErclOutput(true);
        link.watchdogTick();
        EXPECT_EQ(link.isPending(ServiceRequest::SetErcl), c.kept)
            << c.period << " " << c.riFlag << " " << c.inching;
    }
}

TEST_F(ServiceTick, SelectedRegisterWriteGoesThroughThePanel)
{
    // Stands in for the register panel by writing bytes 04 D2 to 0x19, which read back as RFL =
    // 0x04D2 = 1234.
    given.selectedRegisterWrite = [&] {
        link.writeRegister(regedit::writeFromByteLabels(0x19, 4, {"04", "D2", "00", "00"}));
    };
    link.writeSelectedRegisterLater();
    link.tick();
    EXPECT_EQ(device.actions().first(), "SetRegVal 19 4 04 D2 00 00");
    EXPECT_EQ(link.registerValue(regmap::RFL), 1234);
    // Served once.
    device.calls.clear();
    link.tick();
    EXPECT_EQ(device.actions(), (QStringList{"AllRegRead"}));
}

TEST(LinkServiceNeedsGiven, AnEmptyNeedIsRefused)
{
    RecordingDevice device;
    LinkServiceNeeds needs = LinkServiceNeeds::withoutWindows([](int) { return std::array<int64_t, 14>{}; }, [](int) {});
    // Clearing this one callback is enough for the constructor to refuse the whole set.
    needs.writePatternToEeprom = nullptr;
    EXPECT_THROW(LinkService(device, needs, LinkService::Ticks::ByCaller), std::invalid_argument);
}

} // namespace
