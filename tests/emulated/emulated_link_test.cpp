// The library's real USB path (LibftdiDriver over libftdi1 and libusb) on two
// emulated FT2232 bridges in this process: the bridge's own requests, the
// faults a user meets (unplug, stall, short answer, silence, a channel held
// by another program) with the driver's named result and the C interface's
// return code and text, and the same operations on the simulated driver
// putting the same bytes on the wire.
//
// Runs under umockdev's preload (the program re-executes itself under it).

#include "emulated/emulated_usb.h"

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/drivers/libftdi_driver.h"
#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using linkbridge::UsbStatus;
namespace status = linkbridge::usb_status;

constexpr const char *ChannelA = "Dual RS232 A";
constexpr int Chip = 2;

emulated::EmulatedUsb *usb = nullptr;

// The emulated modules' time, which a test may hold still: an EEPROM write
// cycle then ends by its status reads alone, not by how fast the machine is.
std::atomic<int64_t> heldAt{-1};
int64_t moduleTime()
{
    const int64_t held = heldAt.load();
    return held >= 0 ? held : emulated::now();
}

class EmulatedLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!usb)
            GTEST_SKIP() << "umockdev is not available here";
        sim::useRealUsb();
        D2xxunit::UseDriver(std::make_shared<linkbridge::LibftdiDriver>());
        usb->setUsbTiming(false);
        for (size_t b = 0; b < usb->bridgeCount(); ++b) {
            usb->replug(b);
            usb->setSilent(b, false);
            usb->setClaimedElsewhere(b, 0, false);
            usb->claimBusyFor(b, 0, 0);
            usb->withBridge(b, [](emulated::Ft2232Bridge &bridge) {
                bridge.clearHalt(0x81);
                bridge.clearHalt(0x02);
                bridge.shortenNextAnswer(0);
            });
        }
        Dsspi::WaitLimitMs = 1000;
    }
    void TearDown() override { CloseUsb(); }

    static linkbridge::LibftdiDriver &driver()
    {
        return dynamic_cast<linkbridge::LibftdiDriver &>(D2xxunit::Driver());
    }
    // The service timer's idle poll, both frames in one USB frame.
    static int poll(int *values)
    {
        int clockUnsent = 0;
        const int result = NoCsClkAllRegRead(values, &clockUnsent);
        return result != 0 ? result : clockUnsent;
    }
    // The chip's RMG as the module model holds it.
    static int modelRmg(size_t bridge)
    {
        int value = 0;
        usb->withBridge(bridge, [&](emulated::Ft2232Bridge &b) {
            uint8_t bytes[2] = {};
            b.module().chip().readBytes(0x14, bytes, 2);
            value = bytes[0] << 8 | bytes[1];
        });
        return value;
    }
};

TEST_F(EmulatedLink, ListsBothBridgesAndAnswersTheBridgesOwnRequests)
{
    LinkBridgeInfo list[8] = {};
    ASSERT_EQ(ListBridges(list, 8), 4) << LinkBridgeLastError();
    std::vector<std::string> seen;
    for (const LinkBridgeInfo &b : list)
        if (b.description[0])
            seen.push_back(std::string(b.description) + "|" + b.serial + "|" + b.port + "|" + std::to_string(b.in_use));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Dual RS232 A|EMU1A|1-1|0", "Dual RS232 A|EMU2A|1-2|0",
                                              "Dual RS232 B|EMU1B|1-1|0", "Dual RS232 B|EMU2B|1-2|0"}));

    ASSERT_EQ(InitUsbBySelector("EMU1A"), LINKBRIDGE_OPENED) << LinkBridgeLastError();
    // The configuration EEPROM read and decoded by libftdi1, checksum included.
    linkbridge::BridgeEepromData data;
    ASSERT_EQ(D2xxunit::USB_FT_EE_Read(data), status::Ok);
    EXPECT_EQ(data.vendorId, 0x0403);
    EXPECT_EQ(data.productId, 0x6010);
    EXPECT_EQ(data.manufacturer, "FTDI");
    EXPECT_EQ(data.description, "Dual RS232");
    EXPECT_EQ(data.serialNumber, "EMU1");
    uint16_t word = 0;
    EXPECT_EQ(D2xxunit::USB_FT_ReadEE(2, word), status::Ok);
    EXPECT_EQ(word, 0x6010);

    uint8_t latency = 0;
    EXPECT_EQ(D2xxunit::Get_USB_Device_LatencyTimer(latency), status::Ok);
    EXPECT_EQ(latency, 16);
    uint32_t modem = 0;
    EXPECT_EQ(D2xxunit::Get_USB_Device_ModemStatus(modem), status::Ok);
    EXPECT_EQ(modem, 0x6001u);
    // libftdi1 puts divisor bits into wIndex for this chip; the bridge takes it.
    EXPECT_EQ(D2xxunit::Set_USB_Device_BaudRate(115200), status::Ok);
    EXPECT_EQ(D2xxunit::Set_USB_Device_DataCharacteristics(8, 0, 0), status::Ok);
    uint8_t pins = 0;
    EXPECT_EQ(D2xxunit::Get_USB_Device_BitMode(pins), status::Ok);
    EXPECT_EQ(pins & 0x08, 0x08) << "chip select released between frames";

    // Channel B has no MPSSE engine: its set-up is refused by name.
    CloseUsb();
    EXPECT_EQ(InitUsbBySelector("EMU1B"), LINKBRIDGE_NOT_OPENED);
    EXPECT_EQ(LinkBridgeLastFailure(nullptr), LINKBRIDGE_FAILURE_MODE_REFUSED);
}

TEST_F(EmulatedLink, RegisterWriteAndReadThroughTheRealDriver)
{
    ASSERT_EQ(InitUsbBySelector("1-2"), LINKBRIDGE_OPENED) << LinkBridgeLastError();
    SetDevAdd(Chip);
    int unsent = -1;
    NoCsClk();
    EXPECT_EQ(SpiStatusRead(&unsent), 0x70);
    EXPECT_EQ(unsent, 0);
    NoCsClk();
    ASSERT_EQ(SetRegVal(0x14, 4, 0x12, 0x34, 0, 0), 0);
    int values[21] = {};
    ASSERT_EQ(poll(values), 0);
    EXPECT_EQ(values[7], 0x1234);
    EXPECT_EQ(modelRmg(1), 0x1234);
    EXPECT_NE(modelRmg(0), 0x1234) << "the other bridge's chip is its own";
    EXPECT_EQ(LinkBridgeLinkFault(), LINKBRIDGE_LINK_OK);
}

// One fault each: what the frame returns, the driver's status of the failed
// transfer, the C interface's fault code and text, and the link after the
// fault is gone (a stall is recovered by the driver at once).
struct FaultCase {
    const char *name;
    std::function<void()> inject;
    bool frameFails;
    UsbStatus driverStatus;
    int linkFault;
    const char *text;
    std::function<void()> heal;
    bool reopen;
};

TEST_F(EmulatedLink, FaultsEndInTheirOwnCodeAndTextAndTheLinkComesBack)
{
    const std::vector<FaultCase> cases = {
        {"unplugged", [] { usb->unplug(0); }, true, status::Unplugged, LINKBRIDGE_LINK_UNPLUGGED,
         "the USB bridge was unplugged", [] { usb->replug(0); }, true},
        {"IN endpoint stalled", [] { usb->stallIn(0); }, false, status::Ok, LINKBRIDGE_LINK_OK, "", [] {}, false},
        {"OUT endpoint stalled", [] { usb->stallOut(0); }, false, status::Ok, LINKBRIDGE_LINK_OK, "", [] {}, false},
        {"short answer", [] { usb->shortAnswer(0, 2); }, true, status::Ok, LINKBRIDGE_LINK_SHORT_ANSWER,
         "the bridge's answer came 2 bytes short (52 of 54 within 300 ms)", [] {}, false},
        {"silent bridge", [] { usb->setSilent(0, true); }, true, status::TimedOut, LINKBRIDGE_LINK_NO_ANSWER,
         "the bridge did not answer: a USB transfer timed out", [] { usb->setSilent(0, false); }, false},
    };
    // The poll's two frames as two waited writes, and submitted together
    // (the fault then meets NoCsClk's transfer with AllRegRead's behind it).
    const std::vector<std::pair<const char *, std::function<int(int *)>>> polls = {
        {"two calls", [](int *values) {
             NoCsClk();
             return AllRegRead(values);
         }},
        {"one call", [](int *values) { return NoCsClkAllRegRead(values, nullptr); }},
    };
    for (const auto &[how, pollAfterFault] : polls)
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(how);
        ASSERT_EQ(InitUsbBySelector("EMU1A"), LINKBRIDGE_OPENED) << LinkBridgeLastError();
        Dsspi::WaitLimitMs = 300;
        SetDevAdd(Chip);
        int values[21] = {};
        ASSERT_EQ(poll(values), 0);
        const uint64_t clearedBefore = driver().haltsCleared();
        c.inject();
        const int result = pollAfterFault(values);
        EXPECT_EQ(result != 0, c.frameFails) << result;
        EXPECT_EQ(D2xxunit::FT_IO_Status, c.driverStatus);
        EXPECT_EQ(LinkBridgeLinkFault(), c.linkFault);
        EXPECT_EQ(std::string(LinkBridgeLastError()), c.text);
        if (c.name[0] != 'u' && !c.frameFails) {
            EXPECT_EQ(driver().haltsCleared(), clearedBefore + 1);
        }
        c.heal();
        if (c.reopen) {
            ASSERT_EQ(InitUsb(ChannelA), LINKBRIDGE_OPENED) << LinkBridgeLastError();
        }
        SetDevAdd(Chip);
        EXPECT_EQ(poll(values), 0) << "the link works again";
        EXPECT_EQ(values[20] & 0xFF, 0) << "its own answer, not a late one";
        CloseUsb();
    }
}

TEST_F(EmulatedLink, UnplugWhileATransferIsInFlightEndsItAsUnplugged)
{
    ASSERT_EQ(InitUsb(ChannelA), LINKBRIDGE_OPENED) << LinkBridgeLastError();
    SetDevAdd(Chip);
    int values[21] = {};
    ASSERT_EQ(poll(values), 0);
    // The answer never comes; the bridge goes while the read waits for it.
    usb->setSilent(0, true);
    usb->setSilent(1, true);
    std::thread puller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        usb->unplug(0);
        usb->unplug(1);
    });
    NoCsClk();
    const int missing = AllRegRead(values);
    puller.join();
    EXPECT_EQ(missing, 54);
    EXPECT_EQ(D2xxunit::FT_IO_Status, status::Unplugged);
    EXPECT_EQ(LinkBridgeLinkFault(), LINKBRIDGE_LINK_UNPLUGGED);
    EXPECT_EQ(InitUsb(ChannelA), LINKBRIDGE_NO_BRIDGE);
    EXPECT_EQ(LinkBridgeLastFailure(nullptr), LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED);
}

TEST_F(EmulatedLink, AChannelAnotherProgramHoldsIsPassedOverOrNamed)
{
    // Held only for the instant of another program's in-use test: the open
    // waits that out instead of failing.
    {
        usb->claimBusyFor(0, 0, 2);
        linkbridge::LibftdiDriver opener;
        EXPECT_EQ(opener.openBySerialNumber("EMU1A"), status::Ok) << opener.lastOpenError();
    }

    usb->setClaimedElsewhere(0, 0, true);
    LinkBridgeInfo list[8] = {};
    ASSERT_EQ(ListBridges(list, 8), 4);
    for (const LinkBridgeInfo &b : list)
        EXPECT_EQ(b.in_use != 0, std::string(b.serial) == "EMU1A") << b.serial;
    EXPECT_EQ(InitUsbBySelector("EMU1A"), LINKBRIDGE_IN_USE);
    EXPECT_EQ(LinkBridgeLastFailure(nullptr), LINKBRIDGE_FAILURE_IN_USE);
    EXPECT_EQ(std::string(LinkBridgeLastError()), "\"Dual RS232 A\" EMU1A on USB port 1-1 is in use by another program");

    // InitUsb passes over the held channel to the next module.
    ASSERT_EQ(InitUsb(ChannelA), LINKBRIDGE_OPENED) << LinkBridgeLastError();
    SetDevAdd(Chip);
    NoCsClk();
    ASSERT_EQ(SetRegVal(0x14, 4, 0x0A, 0xBC, 0, 0), 0);
    EXPECT_EQ(modelRmg(1), 0x0ABC);
    CloseUsb();

    usb->setClaimedElsewhere(1, 0, true);
    EXPECT_EQ(InitUsb(ChannelA), LINKBRIDGE_NOT_OPENED);
    LinkBridgeFailure f;
    EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED);
    EXPECT_NE(std::string(f.detail).find("(LIBUSB_ERROR_BUSY)"), std::string::npos) << f.detail;
    usb->setClaimedElsewhere(1, 0, false);
}

// The wire trace of one sequence, timestamps dropped and received bytes
// joined (the real driver may get an answer in other pieces).
// The serial EEPROM's status read (RDSR) as the link frames it.
const std::string kStatusRead = "TX 12: 80 00 FB 35 01 00 05 00 80 18 FB 87";

// The frames a traced sequence sent, then every byte it received. A status
// read that found the EEPROM still busy is left out: how many of those a write
// cycle takes depends on the wall clock, not on the driver.
std::string traced(const std::function<void()> &sequence, const std::string &file)
{
    std::remove(file.c_str());
    setenv("LINKBRIDGE_TRACE", file.c_str(), 1);
    sequence();
    unsetenv("LINKBRIDGE_TRACE");
    InitUsb(nullptr); // closes the trace file with the link
    std::ifstream in(file);
    std::vector<std::string> frames;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(' ');
        const std::string rest = at == std::string::npos ? line : line.substr(at + 1);
        if (rest.rfind("TX", 0) == 0 || rest.rfind("RX", 0) == 0)
            frames.push_back(rest);
    }
    std::string sent, received;
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool busyAnswer = i + 1 < frames.size() && frames[i] == kStatusRead &&
                                frames[i + 1].rfind("RX 2:", 0) == 0 &&
                                (std::stoi(frames[i + 1].substr(frames[i + 1].size() - 2), nullptr, 16) & 1) != 0;
        if (busyAnswer) {
            ++i;
            continue;
        }
        if (frames[i].rfind("TX", 0) == 0)
            sent += frames[i] + "\n";
        else
            received += frames[i].substr(frames[i].find(':') + 1);
    }
    return sent + "RX" + received;
}

TEST_F(EmulatedLink, TheSimulatedAndTheRealDriverPutTheSameBytesOnTheWire)
{
    const auto sequence = [] {
        ASSERT_EQ(InitUsb(ChannelA), LINKBRIDGE_OPENED) << LinkBridgeLastError();
        SetDevAdd(Chip);
        int values[21] = {};
        NoCsClk();
        AllRegRead(values);
        NoCsClkAllRegRead(values, nullptr);
        SetComVal(0x05);
        unsigned char version = 0;
        ReadFromRom(0x0910, 1, &version);
        unsigned char image[LINKBRIDGE_OPERATION_IMAGE_SIZE];
        for (int i = 0; i < LINKBRIDGE_OPERATION_IMAGE_SIZE; ++i)
            image[i] = static_cast<unsigned char>(i * 7);
        int unsent = 0;
        SetRom(5, image, &unsent);
        unsigned char back[LINKBRIDGE_OPERATION_IMAGE_SIZE] = {};
        ReadFromRom(5 * 64, LINKBRIDGE_OPERATION_IMAGE_SIZE, back);
        unsigned char page[32];
        for (int i = 0; i < 32; ++i)
            page[i] = static_cast<unsigned char>(0xA0 + i);
        WritePRG(page, 32, 0, 0x20);
        NoCsClk();
        SetWEN(1);
        NoCsClkAllRegRead(values, nullptr);
        CloseUsb();
    };
    const std::string dir = TEST_BINARY_DIR;
    usb->setClaimedElsewhere(1, 0, true); // the first module only
    uint64_t realPurges = 0;
    usb->withBridge(0, [&](emulated::Ft2232Bridge &b) { realPurges = b.purges(); });
    // Time held still on both sides, so that the EEPROM's status polls are
    // counted the same however loaded the machine is.
    heldAt = emulated::now();
    const std::string real = traced(sequence, dir + "/emulated_wire_real.trace");
    heldAt = -1;
    usb->withBridge(0, [&](emulated::Ft2232Bridge &b) { realPurges = b.purges() - realPurges; });
    usb->setClaimedElsewhere(1, 0, false);

    // The simulated driver as the link now sends (frames submitted without
    // waiting) and with every write waited for, as before it could.
    std::string simulated[2];
    uint64_t simulatedPurges[2] = {};
    for (const bool submits : {true, false}) {
        ASSERT_TRUE(sim::useSimulatedModule(Chip, nullptr, [] { return int64_t{0}; }));
        sim::simulatedDriver()->setSubmitsWrites(submits);
        simulated[submits] = traced(sequence, dir + "/emulated_wire_simulated.trace");
        simulatedPurges[submits] = sim::simulatedDriver()->purgeCount();
        sim::useRealUsb();
    }

    EXPECT_EQ(real, simulated[true]);
    EXPECT_EQ(real, simulated[false]);
    EXPECT_EQ(realPurges, simulatedPurges[true]);
    EXPECT_EQ(realPurges, simulatedPurges[false]);
}

} // namespace

int main(int argc, char **argv)
{
    const bool preloaded = emulated::ensurePreloaded(argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!preloaded) {
        std::printf("umockdev's preload library %s is not installed: emulated tests skipped\n", UMOCKDEV_PRELOAD);
    } else {
        static emulated::EmulatedUsb testbed;
        if (testbed.available() && testbed.reason().empty()) {
            emulated::BridgeSetup first, second;
            first.serial = "EMU1";
            second.serial = "EMU2";
            first.chipAddress = second.chipAddress = Chip;
            first.clock = second.clock = moduleTime;
            testbed.addBridge(first);
            testbed.addBridge(second);
            if (testbed.reason().empty())
                usb = &testbed;
        }
        if (!usb)
            std::printf("emulated tests skipped: %s\n", testbed.reason().c_str());
    }
    return RUN_ALL_TESTS();
}
