// Several modules on one computer: the listing, the open by serial number or
// port path, modules other programs hold, and another adapter listed first.

#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/library_state.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/kvr48_module.h"
#include "linkbridge/sim/simulation_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ChipAddress = 1;

// A module's lock taken as another process would take it.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const std::string &lockFile)
        : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldElsewhere() { ::close(fd_); }
    HeldElsewhere(const HeldElsewhere &) = delete;
    HeldElsewhere &operator=(const HeldElsewhere &) = delete;

private:
    int fd_;
};

bool lockedByUs(const std::string &lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_RDWR);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0)
        ::close(fd);
    return locked;
}

std::vector<LinkBridgeInfo> listing()
{
    std::vector<LinkBridgeInfo> out(static_cast<size_t>(ListBridges(nullptr, 0)));
    EXPECT_EQ(ListBridges(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
    return out;
}

class SeveralModules : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        char pattern[] = "/tmp/bridge_selection_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv("LINKBRIDGE_SIM_MODULES", "3", 1);
        ASSERT_EQ(UseSimulatedModule(ChipAddress, (folder + "/simulated-module.eeprom").c_str()), 0);
        ::unsetenv("LINKBRIDGE_SIM_MODULES");
    }
    void TearDown() override
    {
        CloseUsb();
        SetDevAdd(0);
        UseSimulatedModule(-1, nullptr);
        std::system(("rm -rf " + folder).c_str());
    }
    std::string lockFile(int k) const { return folder + "/simulated-module-SIM" + std::to_string(k) + ".eeprom.lock"; }
    // Writes pattern 0 into the open module; the module that got it tells which one is open.
    static void markOpenModule()
    {
        unsigned char image[LINKBRIDGE_OPERATION_IMAGE_SIZE];
        std::memset(image, 0x5A, sizeof image);
        int unsent = -1;
        ASSERT_EQ(SetRom(0, image, &unsent), 0);
    }
    static int markedModule()
    {
        auto *driver = sim::simulatedDriver();
        int found = 0;
        for (size_t k = 0; k < driver->moduleCount(); ++k)
            if (driver->module(k).eeprom().contents()[0] == 0x5A)
                found = found == 0 ? static_cast<int>(k) + 1 : -1;
        return found;
    }
};

} // namespace

TEST_F(SeveralModules, ListsEveryModuleWithSerialAndPort)
{
    ASSERT_EQ(ListBridges(nullptr, 0), 3);
    LinkBridgeInfo out[3];
    std::memset(out, 0x7F, sizeof out);
    EXPECT_EQ(ListBridges(out, 2), 3); // only two fit
    EXPECT_EQ(out[2].in_use, 0x7F7F7F7F);
    EXPECT_STREQ(out[1].serial, "SIM2");

    const std::vector<LinkBridgeInfo> all = listing();
    ASSERT_EQ(all.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_STREQ(all[k].description, "Dual RS232 A");
        EXPECT_EQ(all[k].serial, "SIM" + std::to_string(k + 1));
        EXPECT_EQ(all[k].port, "sim-" + std::to_string(k + 1));
        EXPECT_EQ(all[k].in_use, 0);
    }
    EXPECT_STREQ(LinkBridgeLastError(), "");
}

TEST_F(SeveralModules, OpensTheModuleNamedBySerialOrPort)
{
    struct Case {
        const char *selector;
        int result;
        int module; // 0: none opened
    };
    const Case cases[] = {
        {"SIM2", 20, 2}, {"sim-3", 20, 3}, {"SIM1", 20, 1},
        {"SIM9", -10, 0}, {"sim", -10, 0}, {"", -10, 0}, {"sim-2 ", -10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector);
        for (size_t k = 0; k < 3; ++k)
            sim::simulatedDriver()->module(k).eeprom().setContents({});
        const int result = InitUsbBySelector(c.selector);
        EXPECT_EQ(result, c.result);
        if (result == 20) {
            EXPECT_STREQ(LinkBridgeLastError(), "");
            SetDevAdd(ChipAddress);
            markOpenModule();
            EXPECT_EQ(markedModule(), c.module);
            EXPECT_TRUE(lockedByUs(lockFile(c.module))); // other processes see it in use
        } else {
            EXPECT_NE(std::string(LinkBridgeLastError()).find(std::string("\"") + c.selector + "\""), std::string::npos)
                << LinkBridgeLastError();
            EXPECT_EQ(linkbridge::OpenFlag, 0);
        }
    }
    EXPECT_EQ(InitUsbBySelector(nullptr), -10);
}

TEST_F(SeveralModules, AModuleAnotherProgramHoldsIsInUseAndPassedOver)
{
    {
        HeldElsewhere second(lockFile(2));
        const std::vector<LinkBridgeInfo> all = listing();
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0].in_use, 0);
        EXPECT_EQ(all[1].in_use, 1);
        EXPECT_EQ(all[2].in_use, 0);

        EXPECT_EQ(InitUsbBySelector("SIM2"), -11);
        EXPECT_NE(std::string(LinkBridgeLastError()).find("in use by another program"), std::string::npos);
        EXPECT_EQ(InitUsbBySelector("sim-2"), -11);

        // The module this process holds is not "in use" in its own listing.
        ASSERT_EQ(InitUsbBySelector("SIM1"), 20);
        EXPECT_EQ(listing()[0].in_use, 0);

        // By description, the modules other programs hold are passed over.
        CloseUsb();
        HeldElsewhere first(lockFile(1));
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(ChipAddress);
        markOpenModule();
        EXPECT_EQ(markedModule(), 3);

        CloseUsb();
        HeldElsewhere third(lockFile(3));
        EXPECT_EQ(InitUsb("Dual RS232 A"), -1);
        EXPECT_NE(std::string(LinkBridgeLastError()).find("in use by another program"), std::string::npos)
            << LinkBridgeLastError();
    }
    // Let go: the module opens again, and reads what the other program wrote.
    std::vector<uint8_t> written(4096, 0xFF);
    written[0x100] = 0x42;
    sim::Kvr48Module other(ChipAddress, folder + "/simulated-module-SIM2.eeprom");
    other.eeprom().setContents(written);
    ASSERT_EQ(InitUsbBySelector("SIM2"), 20);
    unsigned char byte = 0;
    ASSERT_EQ(ReadFromRom(0x100, 1, &byte), 0);
    EXPECT_EQ(byte, 0x42);
}

// The code and arguments of the last failure, the same failure as the English
// reason: what a caller needs to say it in its own words.
TEST_F(SeveralModules, TheLastFailureNamesItsCodeAndArguments)
{
    LinkBridgeFailure f{};
    EXPECT_EQ(InitUsbBySelector("SIM9"), LINKBRIDGE_NO_BRIDGE);
    EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR);
    EXPECT_EQ(f.code, LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR);
    EXPECT_STREQ(f.selector, "SIM9");
    EXPECT_STREQ(f.description, "");
    EXPECT_EQ(f.channel, -1);
    EXPECT_STREQ(LinkBridgeLastError(), "no USB bridge has the serial number or port \"SIM9\"");

    EXPECT_EQ(InitUsb("Some Other Bridge"), LINKBRIDGE_NOT_OPENED);
    EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION);
    EXPECT_STREQ(f.description, "Some Other Bridge");
    EXPECT_STREQ(f.selector, ""); // nothing left of the failure before

    {
        HeldElsewhere second(lockFile(2));
        EXPECT_EQ(InitUsbBySelector("sim-2"), LINKBRIDGE_IN_USE);
        EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_IN_USE);
        EXPECT_STREQ(f.description, "Dual RS232 A");
        EXPECT_STREQ(f.serial, "SIM2");
        EXPECT_STREQ(f.port, "sim-2");
        EXPECT_STREQ(LinkBridgeLastError(), "\"Dual RS232 A\" SIM2 on USB port sim-2 is in use by another program");

        // By description every module is tried; the last refusal is reported,
        // with the driver's own words.
        HeldElsewhere first(lockFile(1));
        HeldElsewhere third(lockFile(3));
        EXPECT_EQ(InitUsb("Dual RS232 A"), LINKBRIDGE_NOT_OPENED);
        EXPECT_EQ(LinkBridgeLastFailure(nullptr), LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED);
        LinkBridgeLastFailure(&f);
        EXPECT_EQ(f.channel, 2);
        EXPECT_NE(std::string(f.detail).find("in use by another program"), std::string::npos) << f.detail;
        EXPECT_EQ(std::string(LinkBridgeLastError()), std::string("channel 2 could not be opened: ") + f.detail);
    }

    sim::injectFault(sim::Fault::Unplugged);
    EXPECT_EQ(InitUsb("Dual RS232 A"), LINKBRIDGE_NO_BRIDGE);
    EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED);
    sim::clearFaults();

    ASSERT_EQ(InitUsbBySelector("SIM1"), LINKBRIDGE_OPENED);
    EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_NONE);
    EXPECT_EQ(f.code, LINKBRIDGE_FAILURE_NONE);
    EXPECT_STREQ(LinkBridgeLastError(), "");
}

TEST(ForeignAdapter, AnotherAdapterListedFirstDoesNotHideTheModule)
{
    ASSERT_EQ(UseSimulatedModule(ChipAddress, nullptr), 0);
    sim::simulatedDriver()->setForeignBridgeFirst(true);
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    EXPECT_EQ(linkbridge::DeviceList[1], "Dual RS232-HS A");
    EXPECT_EQ(linkbridge::DeviceList[3], "Dual RS232 A");
    SetDevAdd(ChipAddress);
    int unsent = -1;
    EXPECT_EQ(SpiStatusRead(&unsent), 0x70);
    EXPECT_EQ(unsent, 0);

    const std::vector<LinkBridgeInfo> all = listing();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_STREQ(all[0].description, "Dual RS232-HS A");
    EXPECT_STREQ(all[0].port, "sim-0");
    EXPECT_STREQ(all[2].serial, "KVR48SIMA");
    EXPECT_STREQ(all[2].port, "sim-1");
    EXPECT_STREQ(all[3].port, "sim-1");

    // By port, the module's bridge opens at its channel A.
    ASSERT_EQ(InitUsbBySelector("sim-1"), 20);
    EXPECT_EQ(SpiStatusRead(&unsent), 0x70);

    // Nothing attached: the reason says so.
    sim::injectFault(sim::Fault::Unplugged);
    EXPECT_EQ(InitUsb("Dual RS232 A"), -10);
    EXPECT_STRNE(LinkBridgeLastError(), "");
    EXPECT_EQ(ListBridges(nullptr, 0), 0);
    sim::clearFaults();
    CloseUsb();
    SetDevAdd(0);
    UseSimulatedModule(-1, nullptr);
}

// The lock of an open module names its holder to other programs and is gone
// once the module is closed; a file a killed holder left behind is free.
TEST_F(SeveralModules, TheLockNamesItsHolderAndGoesAwayOnClose)
{
    ASSERT_EQ(InitUsbBySelector("SIM1"), LINKBRIDGE_OPENED);
    std::string signature(64, '\0');
    const int fd = ::open(lockFile(1).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    signature.resize(static_cast<size_t>(std::max<ssize_t>(0, ::read(fd, signature.data(), signature.size()))));
    ::close(fd);
    EXPECT_EQ(signature.substr(0, signature.find(' ')), std::to_string(::getpid())) << signature;
    CloseUsb();
    EXPECT_NE(::access(lockFile(1).c_str(), F_OK), 0) << "the lock file stayed";

    {
        HeldElsewhere other(lockFile(2));
        const int sign = ::open(lockFile(2).c_str(), O_WRONLY);
        ASSERT_EQ(::write(sign, "4242 lineprog\n", 14), 14);
        ::close(sign);
        EXPECT_EQ(InitUsbBySelector("SIM2"), LINKBRIDGE_IN_USE);
        LinkBridgeFailure f{};
        EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_IN_USE);
        EXPECT_STREQ(f.detail, "lineprog, process 4242");
        EXPECT_STREQ(LinkBridgeLastError(),
                     "\"Dual RS232 A\" SIM2 on USB port sim-2 is in use by another program (lineprog, process 4242)");
    }
    // Let go (or killed) without removing its file: the module opens, and
    // its file goes with this holder's close.
    ASSERT_EQ(::access(lockFile(2).c_str(), F_OK), 0);
    ASSERT_EQ(InitUsbBySelector("SIM2"), LINKBRIDGE_OPENED);
    CloseUsb();
    EXPECT_NE(::access(lockFile(2).c_str(), F_OK), 0);
    // Listing makes no lock files.
    EXPECT_EQ(listing().size(), 3u);
    EXPECT_NE(::access(lockFile(3).c_str(), F_OK), 0);
}

// LINKBRIDGE_SIM_MODULES outside 1..32 or not a number is refused with the
// range, and the module selected before stays selected and open.
TEST(SimulatedModuleCount, ValuesOutsideTheRangeAreRefusedAndChangeNothing)
{
    ::unsetenv("LINKBRIDGE_SIM_MODULES");
    ASSERT_EQ(UseSimulatedModule(ChipAddress, nullptr), 0);
    ASSERT_EQ(InitUsb("Dual RS232 A"), LINKBRIDGE_OPENED);
    for (const char *value : {"0", "33", "100", "abc", "-1", "+3", " 3", "3 ", "0x3", "1e1", "99999999999"}) {
        SCOPED_TRACE(value);
        ::setenv("LINKBRIDGE_SIM_MODULES", value, 1);
        EXPECT_EQ(UseSimulatedModule(ChipAddress, nullptr), -1);
        LinkBridgeFailure f{};
        EXPECT_EQ(LinkBridgeLastFailure(&f), LINKBRIDGE_FAILURE_BAD_SIM_MODULES);
        EXPECT_STREQ(f.detail, value);
        EXPECT_EQ(std::string(LinkBridgeLastError()),
                  std::string("LINKBRIDGE_SIM_MODULES must be a whole number from 1 to 32, not \"") + value + "\"");
        EXPECT_EQ(linkbridge::OpenFlag, 1); // the open link was left alone
    }
    for (const char *value : {"1", "32", ""}) {
        SCOPED_TRACE(value);
        ::setenv("LINKBRIDGE_SIM_MODULES", value, 1);
        EXPECT_EQ(UseSimulatedModule(ChipAddress, nullptr), 0);
        EXPECT_EQ(LinkBridgeLastFailure(nullptr), LINKBRIDGE_FAILURE_NONE);
    }
    ::setenv("LINKBRIDGE_SIM_MODULES", "32", 1);
    ASSERT_EQ(UseSimulatedModule(ChipAddress, nullptr), 0);
    EXPECT_EQ(ListBridges(nullptr, 0), 32);
    ::unsetenv("LINKBRIDGE_SIM_MODULES");
    UseSimulatedModule(-1, nullptr);
}
