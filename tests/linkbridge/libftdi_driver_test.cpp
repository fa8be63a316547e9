// The libftdi1 driver as far as it can be checked without a bridge: the
// vendor-style device list built from USB bridges, and the failures with
// nothing attached.

#include "linkbridge/drivers/libftdi_driver.h"
#include "linkbridge/wire_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

using linkbridge::ChannelEntry;
using linkbridge::LibftdiDriver;
using linkbridge::UsbBridgeInfo;
namespace status = linkbridge::usb_status;

// channelEntries gives one entry per channel, so 2 + 1 + 4 = 7. A multi-channel bridge adds the
// channel letter to its description and serial, while a single-channel bridge keeps its strings as
// they are. Each entry records its bridge index and its channel.
TEST(ChannelEntries, EveryChannelOfAMultiChannelBridgeIsADeviceOfItsOwn)
{
    // By the assertions below, each initialiser gives the product, the serial, the channel count,
    // whether the strings could be read, and the USB port.
    const std::vector<UsbBridgeInfo> bridges = {
        {"Dual RS232", "KV0001", 2, true, "1-1"},
        {"USB Serial Converter", "FT12345", 1, true, "1-2"},
        {"", "", 4, false, "1-3"}, // strings unreadable (no permission)
    };
    const std::vector<ChannelEntry> entries = linkbridge::channelEntries(bridges);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].description, "Dual RS232 A");
    EXPECT_EQ(entries[0].serialNumber, "KV0001A");
    EXPECT_EQ(entries[1].description, "Dual RS232 B");
    EXPECT_EQ(entries[1].channel, 1);
    EXPECT_EQ(entries[2].description, "USB Serial Converter");
    EXPECT_EQ(entries[2].serialNumber, "FT12345");
    EXPECT_EQ(entries[2].bridge, 1u);
    // The unreadable four-channel bridge still lists all four channels, 0 to 3, each with an empty
    // description.
    for (size_t i = 3; i < 7; ++i) {
        EXPECT_FALSE(entries[i].readable);
        EXPECT_EQ(entries[i].description, "");
        EXPECT_EQ(entries[i].channel, static_cast<int>(i - 3));
    }
}

namespace {

// USB as libftdi1 reports it: a string is either read or fails with an error text.
struct FakeUsb : linkbridge::BridgeStringSource {
    // An empty optional makes that string read fail with the error text; channels is the number of
    // channels the bridge reports.
    struct Bridge {
        std::optional<std::string> product, serial;
        std::string error;
        int channels;
    };
    std::vector<Bridge> bridges;

    size_t count() const override { return bridges.size(); }
    // readBridges prefixes its trace messages with this name, as the expected texts below show.
    std::string name(size_t b) const override { return "bridge" + std::to_string(b); }
    bool product(size_t b, std::string &text, std::string &error) override { return get(bridges[b].product, b, text, error); }
    bool serialNumber(size_t b, std::string &text, std::string &error) override
    {
        return get(bridges[b].serial, b, text, error);
    }
    int channels(size_t b) override { return bridges[b].channels; }
    std::string port(size_t b) const override { return "1-" + std::to_string(b + 1); }
    // On a missing value, only error is written and false is returned, leaving text untouched;
    // otherwise the value is copied into text.
    bool get(const std::optional<std::string> &value, size_t b, std::string &text, std::string &error)
    {
        if (!value) {
            error = bridges[b].error;
            return false;
        }
        text = *value;
        return true;
    }
};

} // namespace

TEST(BridgeListing, AMissingSerialNumberIsEmptyAndEveryUnreadableStringIsTraced)
{
    FakeUsb usb;
    // The second bridge has no product string and its trace says it is skipped, yet six entries
    // result (2 + 2 + 2). Its two channels appear as unreadable entries at indices 2 and 3, and
    // the third bridge's channel A sits at index 4.
    usb.bridges = {
        {"Dual RS232", std::nullopt, "unable to fetch serial number", 2},
        {std::nullopt, std::nullopt, "libusb_open() failed (LIBUSB_ERROR_ACCESS)", 2},
        {"Dual RS232", "KV0001", "", 2},
    };
    const std::string path = std::string(TEST_BINARY_DIR) + "/linkbridge_listing_trace.txt";
    // Removing the file first keeps text from an earlier run from satisfying the searches below.
    std::remove(path.c_str());
    setenv("LINKBRIDGE_TRACE", path.c_str(), 1);
    // configure() reads LINKBRIDGE_TRACE, so it runs once after setting the variable and again
    // after unsetting it; later tests then no longer trace into this file.
    linkbridge::wire_trace::configure();
    const std::vector<ChannelEntry> entries = linkbridge::channelEntries(linkbridge::readBridges(usb));
    unsetenv("LINKBRIDGE_TRACE");
    linkbridge::wire_trace::configure();

    ASSERT_EQ(entries.size(), 6u);
    // Found by its product string although it has no serial number.
    EXPECT_TRUE(entries[0].readable);
    EXPECT_EQ(entries[0].description, "Dual RS232 A");
    // An empty serial plus the channel letter leaves just "A".
    EXPECT_EQ(entries[0].serialNumber, "A");
    EXPECT_FALSE(entries[2].readable);
    EXPECT_EQ(entries[4].serialNumber, "KV0001A");

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("bridge0 \"Dual RS232\": no serial number string, taken as empty: unable to fetch"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("bridge1: product string unreadable, bridge skipped: libusb_open() failed "
                              "(LIBUSB_ERROR_ACCESS)"),
              std::string::npos)
        << text.str();
    std::remove(path.c_str());
}

TEST(LibftdiDriver, WithNoBridgeAttachedNothingOpensAndNothingWaits)
{
    LibftdiDriver driver;
    // Starting at 99 means a call that leaves count untouched also leads to the skip; only a count
    // of exactly 0 lets the checks run.
    uint32_t count = 99;
    driver.deviceCount(count); // Ok with 0 devices, or a failure where USB cannot be reached
    if (count != 0)
        GTEST_SKIP() << "an FTDI bridge is attached to this machine";
    std::string text;
    EXPECT_NE(driver.deviceDescription(0, text), status::Ok);
    EXPECT_NE(driver.openByDescription("Dual RS232 A"), status::Ok);
    EXPECT_NE(driver.openBySerialNumber("KV0001A"), status::Ok);

    uint8_t buffer[4] = {1, 2, 3, 4};
    uint32_t done = 7;
    // done is set to 7 first so the check shows that the failed write zeroes it.
    EXPECT_EQ(driver.write(buffer, 4, done), status::InvalidHandle);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(driver.read(buffer, 4, done), status::InvalidHandle);
    EXPECT_EQ(driver.queueStatus(done), status::InvalidHandle);
    EXPECT_EQ(driver.setBitMode(0, 2), status::InvalidHandle);
    EXPECT_EQ(driver.close(), status::InvalidHandle);
    // Calls libftdi1 has no counterpart for report that plainly.
    uint32_t size = 0;
    // NotSupported is a separate status from InvalidHandle, so callers can tell an unsupported
    // call from an unopened driver.
    EXPECT_EQ(driver.eepromUserAreaSize(size), status::NotSupported);
}
