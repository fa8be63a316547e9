// The libftdi1 driver as far as it can be checked without a bridge: the
// vendor-style device list built from USB bridges, and the failures with
// nothing attached.

#include "linkbridge/drivers/libftdi_driver.h"

#include <gtest/gtest.h>

using linkbridge::ChannelEntry;
using linkbridge::LibftdiDriver;
using linkbridge::UsbBridgeInfo;
namespace status = linkbridge::usb_status;

TEST(ChannelEntries, EveryChannelOfAMultiChannelBridgeIsADeviceOfItsOwn)
{
    const std::vector<UsbBridgeInfo> bridges = {
        {"Dual RS232", "KV0001", 2, true},
        {"USB Serial Converter", "FT12345", 1, true},
        {"", "", 4, false}, // strings unreadable (no permission)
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
    for (size_t i = 3; i < 7; ++i) {
        EXPECT_FALSE(entries[i].readable);
        EXPECT_EQ(entries[i].description, "");
        EXPECT_EQ(entries[i].channel, static_cast<int>(i - 3));
    }
}

TEST(LibftdiDriver, WithNoBridgeAttachedNothingOpensAndNothingWaits)
{
    LibftdiDriver driver;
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
    EXPECT_EQ(driver.write(buffer, 4, done), status::InvalidHandle);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(driver.read(buffer, 4, done), status::InvalidHandle);
    EXPECT_EQ(driver.queueStatus(done), status::InvalidHandle);
    EXPECT_EQ(driver.setBitMode(0, 2), status::InvalidHandle);
    EXPECT_EQ(driver.close(), status::InvalidHandle);
    // Calls libftdi1 has no counterpart for report that plainly.
    uint32_t size = 0;
    EXPECT_EQ(driver.eepromUserAreaSize(size), status::NotSupported);
}
