// The service tick against the simulated module: the order in which
// requests go out, what each one sends, the waiting protocol, the watchdog
// and the lost link.

#include "seqstudio/support/app_test_support.h"

#include "service/hardware_service.h"
#include "common/register_map.h"

#include <QTimer>

using apptest::RecordingDevice;
using apptest::RecordingHost;

namespace {

// Drives HardwareService::tick against the simulated module through a recording device and host.
// It checks which device calls each ServiceState code produces and in what order, which shared
// ServiceRequests fields are reset once served, and how the watchdog and a lost link behave. Each
// test writes fields of requests() as a window would, ticks, and compares device.actions() and
// host.events. kNoResponse is the text the lost-link message must carry, and scriptedMessages
// counts how often it appears.
const QString kNoResponse =
    QString::fromUtf8("There is no response from USB.   Please reconnect by [Tool]\u2192[Initial].");

// Each test starts with a service already connected to simulated chip 1 and with empty records.
class ServiceTick : public ::testing::Test {
protected:
    // waitMs becomes a no-op so the search never sleeps. The host period is copied from
    // PollInterval so the service counts as polling. The search's own calls are cleared so each
    // test sees only its own ticks.
    void SetUp() override
    {
        apptest::app();
        scriptedMessages().start();
        sim::clearFaults();
        ASSERT_TRUE(sim::useSimulatedModule(1, nullptr));
        service.waitMs = [](int) {};
        service.usbSearch(false);
        service.chipSearch();
        ASSERT_EQ(req().ChipAddress, 1);
        host.period = req().PollInterval;
        device.calls.clear();
        host.events.clear();
    }
    void TearDown() override
    {
        sim::clearFaults();
        scriptedMessages().stop();
    }
    ServiceRequests &req() { return service.requests(); }

    RecordingDevice device;
    RecordingHost host;
    // Declared after device and host, which it is given, so both are built before it.
    HardwareService service{device, host};
};

TEST_F(ServiceTick, IdleTickReadsRegistersAndRefreshesViews)
{
    service.tick();
    // With nothing posted, a tick sends NoCsClk, reads all registers, and asks the host to refresh
    // the panel and the monitors.
    EXPECT_EQ(device.calls, (QStringList{"NoCsClk", "AllRegRead"}));
    EXPECT_EQ(host.events, (QStringList{"panel", "monitors"}));
    EXPECT_EQ(req().LinkFault, 0);
}

TEST_F(ServiceTick, LaterCodeOverwritesAnUnservedOne)
{
    req().RegisterImage[regmap::RENV1] = 0x008862C4;
    // ServiceState holds one code, so 20 overwrites 16 before any tick and the current-down write
    // never goes out.
    req().ServiceState = 16;
    req().RiopValue = 768;
    req().ServiceState = 20;
    service.tick();
    // 768 = 0x300 is sent as 03 00. For this code the write goes before the read, and the code is
    // reset to 0 once served.
    EXPECT_EQ(device.actions(), (QStringList{"SetRegVal 2C 4 03 00 00 00", "AllRegRead"}));
    EXPECT_EQ(host.events.first(), "exc off");
    EXPECT_EQ(req().ServiceState, 0);
}

TEST_F(ServiceTick, Renv1CurrentDownBitAndExcitation)
{
    struct Case {
        int code;
        double riop;
        QString write;
        QString indicator;
    };
    // From RENV1 = 0x008862C4, code 16 clears bit 0x00080000, giving 00 80 62 C4, and code 17
    // leaves the bit set. Code 20 sends the RIOP value truncated, so 769.7 becomes 769 = 0x301;
    // 768 shows excitation off and 769 shows it on.
    const Case cases[] = {
        {16, 0, "SetRegVal 08 4 00 80 62 C4", "cd off"},
        {17, 0, "SetRegVal 08 4 00 88 62 C4", "cd on"},
        {20, 768, "SetRegVal 2C 4 03 00 00 00", "exc off"},
        {20, 769.7, "SetRegVal 2C 4 03 01 00 00", "exc on"},
    };
    for (const Case &c : cases) {
        device.calls.clear();
        host.events.clear();
        req().RegisterImage[regmap::RENV1] = 0x008862C4;
        req().RiopValue = c.riop;
        req().ServiceState = c.code;
        // Hold the read so the image keeps the value set above.
        req().LinkUp = 0;
        service.tick();
        req().LinkUp = 1;
        EXPECT_EQ(device.actions(), QStringList{c.write}) << c.code;
        EXPECT_EQ(host.events, QStringList{c.indicator}) << c.code;
    }
}

TEST_F(ServiceTick, CommandAndRistClearFollowTheRead)
{
    req().PendingCommand = regmap::cmd::STOP;
    req().ServiceState = 98;
    service.tick();
    // Here the read goes first, then the STOP command, then the write to 2A. Both PendingCommand
    // and ServiceState are cleared afterwards.
    EXPECT_EQ(device.actions(),
              (QStringList{"AllRegRead", "SetComVal 31", "SetRegVal 2A 4 FF FF 00 00"}));
    EXPECT_EQ(req().PendingCommand, 0);
    EXPECT_EQ(req().ServiceState, 0);
}

TEST_F(ServiceTick, ResetCounterClearAndProgramTimer)
{
    req().ServiceState = 3;
    req().StopProgramTimer = 1;
    service.tick();
    // Code 3 sends three commands after the read. StopProgramTimer is served in the same tick and
    // reset.
    EXPECT_EQ(device.actions(),
              (QStringList{"AllRegRead", "SetComVal 0A", "SetComVal 01", "SetComVal 05"}));
    EXPECT_TRUE(host.events.contains("program timer stopped"));
    EXPECT_EQ(req().StopProgramTimer, 0);

    device.calls.clear();
    req().ServiceState = 60;
    service.tick();
    EXPECT_EQ(device.actions(), (QStringList{"AllRegRead", "SetRegVal 2E 6 00 00 00 00"}));
}

TEST_F(ServiceTick, DesignerOperationTruncatesAndSendsRampPointAsRfh2)
{
    // With AiFlag set, code 1 copies the design registers into WorkingRegisters. Doubles are
    // truncated (1234.9 becomes 1234), RDP goes to RFH2 (100.7 becomes 100), and RMD 0x1234 loses
    // its 0x1000 bit to become 0x0234.
    pattern::DesignRegisters &d = req().DesignRegisters;
    d.RENV2 = 0;
    d.RENV1 = 0x008862C4;
    d.RMG = 299;
    d.RDP = 100.7;
    d.RFL = 1234.9;
    d.RFH1 = 2000;
    d.RMV = 5000;
    d.RMD = 0x1234;
    d.RCOM = regmap::cmd::STAFH1;
    req().AiFlag = 1;
    req().ServiceState = 1;
    service.tick();
    ASSERT_GE(device.calls.size(), 1);
    const QString first = device.calls.first();
    ASSERT_TRUE(first.startsWith("AllOperation ")) << first.toStdString();
    EXPECT_EQ(req().WorkingRegisters[regmap::RFL], 1234);
    EXPECT_EQ(req().WorkingRegisters[regmap::RFH2], 100);
    EXPECT_EQ(req().WorkingRegisters[regmap::RMD], 0x0234);
    // The packed one-based working registers must match, byte for byte, the hex sent after
    // AllOperation.
    const regmap::OperationImage expected = regmap::packOneBased(req().WorkingRegisters.data());
    QString hex;
    for (uint8_t b : expected)
        hex += apptest::hex2(b);
    EXPECT_EQ(first, "AllOperation " + hex);
    // The chip now holds what was sent.
    EXPECT_EQ(req().RegisterImage[regmap::RFL], 1234);
    EXPECT_EQ(req().RegisterImage[regmap::RMD], 0x0234);
}

TEST_F(ServiceTick, RunPatternMarksStatusAndClearsMsyWithAiFlag)
{
    // Fourteen values, one per register from the first. RMD 0x1234 and RCOM 0x41 are checked
    // below.
    host.pattern = {0, 0x008862C4, 0, 0, 0, 0, 299, 100, 300, 2000, 100, 5000, 0x1234, 0x41};
    req().AiFlag = 1;
    req().RunPatternNumber = 5;
    req().ServiceState = 97;
    req().LinkUp = 0; // look at the image before the next read replaces it
    service.tick();
    // Running a pattern sets the four bits 0x0F000000 of RSTS in the image.
    EXPECT_EQ(static_cast<uint32_t>(req().RegisterImage[regmap::RSTS]) & 0x0F000000u, 0x0F000000u);
    EXPECT_EQ(req().WorkingRegisters[regmap::RMD], 0x0234);
    EXPECT_EQ(req().WorkingRegisters[regmap::RCOM], 0x41);
    EXPECT_EQ(req().RunPatternNumber, 0);
    EXPECT_EQ(req().ServiceState, 0);
    // With the read held, the AllOperation is the only action.
    ASSERT_EQ(device.actions().size(), 1);
    EXPECT_TRUE(device.actions().first().startsWith("AllOperation "));
}

TEST_F(ServiceTick, RegisterSetWriteUsesWorkingRegisters)
{
    // Indices 1 to 14 are the working registers; all are zeroed so only RFL carries a value.
    for (int i = 1; i <= 14; ++i)
        req().WorkingRegisters[i] = 0;
    req().WorkingRegisters[regmap::RFL] = 0x0123;
    req().ServiceState = 2;
    service.tick();
    ASSERT_FALSE(device.calls.isEmpty());
    EXPECT_TRUE(device.calls.first().startsWith("SetFileData4Reg "));
    // After SetFileData4Reg the image already holds the written value, without waiting for a read.
    EXPECT_EQ(req().RegisterImage[regmap::RFL], 0x0123);
}

TEST_F(ServiceTick, BusyTickSkipsRequestsButStillReportsLostLink)
{
    // A busy service sends nothing and leaves code 98 pending, yet it still clears
    // StopProgramTimer.
    req().ServiceBusy = 1;
    req().ServiceState = 98;
    req().StopProgramTimer = 1;
    service.tick();
    EXPECT_TRUE(device.calls.isEmpty());
    EXPECT_EQ(req().ServiceState, 98);
    EXPECT_EQ(req().StopProgramTimer, 0);

    // A nonzero LinkFault is still reported during busy ticks, and only once.
    req().LinkFault = 3;
    service.tick();
    EXPECT_EQ(scriptedMessages().count(ScriptedMessages::Kind::Message, kNoResponse), 1);
}

TEST_F(ServiceTick, UnpluggedWhilePollingStopsOnceWithOneMessage)
{
    // With the module unplugged, a single tick must record the fault, stop polling in both the
    // requests and the host, hide the hardware controls and close USB.
    sim::injectFault(sim::Fault::Unplugged);
    service.tick();
    EXPECT_NE(req().LinkFault, 0);
    EXPECT_EQ(req().PollInterval, 0);
    EXPECT_EQ(req().LinkUp, 0);
    EXPECT_EQ(host.period, 0);
    EXPECT_TRUE(host.events.contains("hardware off"));
    EXPECT_TRUE(device.calls.contains("CloseUsb"));
    EXPECT_EQ(scriptedMessages().count(ScriptedMessages::Kind::Message, kNoResponse), 1);
    // The timer is stopped; nothing else happens until the user reconnects.
    EXPECT_EQ(scriptedMessages().records().size(), 1);
}

TEST_F(ServiceTick, PostRequestAndWaitIsServedByTheTimer)
{
    // The test waits on the same thread, so this timer only fires while postRequestAndWait lets
    // the event loop run.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { service.tick(); });
    timer.start(10);
    req().RiopValue = 769;
    EXPECT_TRUE(HardwareService::postRequestAndWait(req().ServiceState, 20));
    EXPECT_TRUE(device.actions().contains("SetRegVal 2C 4 03 01 00 00"));
}

TEST_F(ServiceTick, PostRequestAndWaitGivesUpAndClearsTheField)
{
    // No timer runs: nobody serves the request.
    EXPECT_FALSE(HardwareService::postRequestAndWait(req().ServiceState, 17, 50));
    // After the 50 ms time-out the code is withdrawn, so no later tick sends it.
    EXPECT_EQ(req().ServiceState, 0);
    EXPECT_TRUE(device.calls.isEmpty());
}

TEST_F(ServiceTick, WatchdogDropsRequestsThatCannotBeServed)
{
    struct Case {
        int period, riFlag, code;
        bool inching;
        int after;
    };
    // Lets each case open or close the inching window that the watchdog asks about.
    class InchingHost : public RecordingHost {
    public:
        bool inching = false;
        bool inchingWindowEnabled() const override { return inching; }
    };
    InchingHost h;
    HardwareService s(device, h);
    // With polling off, any code is dropped unless the inching window is open. With polling on, 17
    // waits for the next tick, while 12, which no step serves, survives only while RiFlag is set.
    const Case cases[] = {
        {0, 0, 17, false, 0},   // polling off: dropped
        {0, 1, 17, false, 0},   // polling off, RI on: dropped
        {0, 0, 17, true, 17},   // the inching window keeps it
        {100, 1, 12, false, 12}, // RI run mode keeps unknown codes
        {100, 0, 12, false, 0}, // a code no step serves
        {100, 0, 17, false, 17}, // the next tick serves it; not lost
    };
    for (const Case &c : cases) {
        h.period = c.period;
        h.inching = c.inching;
        s.requests().RiFlag = c.riFlag;
        s.requests().ServiceState = c.code;
        s.watchdogTick();
        EXPECT_EQ(s.requests().ServiceState, c.after)
            << c.period << " " << c.riFlag << " " << c.code << " " << c.inching;
    }
}

TEST_F(ServiceTick, RegisterWrite999GoesThroughThePanelHook)
{
    // The hook for code 999 calls writeRegister on the service it was given, as the register panel
    // would.
    class PanelHost : public RecordingHost {
    public:
        HardwareService *svc = nullptr;
        void writeSelectedRegister() override
        {
            svc->writeRegister(regedit::writeFromByteLabels(0x19, 4, {"04", "D2", "00", "00"}));
        }
    };
    PanelHost h;
    RecordingDevice dev;
    HardwareService s(dev, h);
    // Set after construction, because the service must be built with the host first.
    h.svc = &s;
    s.requests().LinkUp = 1;
    s.requests().RegisterWriteRequest = 999;
    s.tick();
    EXPECT_EQ(s.requests().RegisterWriteRequest, 0);
    EXPECT_EQ(dev.actions().first(), "SetRegVal 19 4 04 D2 00 00");
    // Bytes 04 D2 written to 0x19 land in RFL as 0x04D2 = 1234 without a read, and the 999 request
    // is cleared.
    EXPECT_EQ(s.requests().RegisterImage[regmap::RFL], 1234);
}

} // namespace
