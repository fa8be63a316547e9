// Every export's frames, byte for byte, as the bridge receives them.

#include "recorded_link_fixture.h"

#include <functional>

using namespace lbtest;

namespace {

// One export call, wrapped in std::function so a case can keep its own buffers, paired with the
// exact frames the recording driver must hold afterwards; the expected frames are only right after
// SetDevAdd(1), which the test below sets once before its loop.
struct FrameCase {
    const char *name;
    std::function<int()> call;
    std::vector<Bytes> frames; // device address 1
};

// Each operation export sends a different run of this image to consecutive registers from 0x04:
// OrgOperation's register 0x08 gets bytes 4 to 33, StartOperation's 0x10 gets bytes 12 to 33. The
// two bytes after 0x11 count the data minus one, low byte first, so AllOperation's 0x23 covers 36
// bytes: 0x12, 0x04 and 34 image bytes.
const Bytes image = operationImage();

std::vector<FrameCase> frameCases()
{
    return {
        {"NoCsClk", [] { return NoCsClk(); }, {CsHigh + hex("11 00 00 00") + CsHigh}},
        {"AllRegRead",
         [] {
             // AllRegRead's frame clocks 54 bytes (0x35 plus one): the command, the start register
             // 0x04 and 52 zero bytes whose answers fill these 21 slots.
             int values[21];
             return AllRegRead(values);
         },
         {CsLow + hex("35 35 00 13 04") + Bytes(52, 0x00) + CsHigh + SendImmediate}},
        {"SetRegVal count 3", [] { return SetRegVal(0x25, 3, 0x40, 9, 9, 9); },
         {CsLow + hex("11 02 00 12 25 40") + CsHigh}},
        {"SetRegVal count 4", [] { return SetRegVal(0x14, 4, 0x12, 0x34, 9, 9); },
         {CsLow + hex("11 03 00 12 14 12 34") + CsHigh}},
        {"SetRegVal count 5", [] { return SetRegVal(0x16, 5, 1, 2, 3, 9); },
         {CsLow + hex("11 04 00 12 16 01 02 03") + CsHigh}},
        {"SetRegVal count 6", [] { return SetRegVal(0x04, 6, 1, 2, 3, 4); },
         {CsLow + hex("11 05 00 12 04 01 02 03 04") + CsHigh}},
        {"SetComVal", [] { return SetComVal(0x31); },
         {CsHigh + hex("11 00 00 00") + CsHigh, CsLow + hex("11 02 00 12 25 31") + CsHigh}},
        {"WriteEnable", [] { return WriteEnable(); }, {CsLow + hex("11 00 00 06") + CsHigh}},
        {"WriteDisabl", [] { return WriteDisabl(); }, {CsLow + hex("11 00 00 04") + CsHigh}},
        {"ReadStatus",
         [] {
             // The lambda returns the unsent count, not the status, so the loop's check for 0
             // proves that the frame went out whole, whatever status the driver answers.
             int unsent = -1;
             ReadStatus(&unsent);
             return unsent;
         },
         {CsLow + hex("35 01 00 05 00") + CsHigh + SendImmediate}},
        {"SetWEN enable", [] { return SetWEN(0); }, {CsLow + hex("11 00 00 16") + CsHigh}},
        {"SetWEN disable", [] { return SetWEN(7); }, {CsLow + hex("11 00 00 14") + CsHigh}},
        {"SpiStatusRead",
         [] {
             // Unlike ReadStatus's bare 0x05, SpiStatusRead's command byte carries the device
             // address, giving 0x15 at address 1.
             int unsent = -1;
             SpiStatusRead(&unsent);
             return unsent;
         },
         {CsLow + hex("35 01 00 15 00") + CsHigh + SendImmediate}},
        {"SetFileData4Reg", [] { return SetFileData4Reg(image.data()); },
         {CsLow + hex("11 22 00 12 04") + slice(image, 0, 33) + CsHigh}},
        {"AllOperation", [] { return AllOperation(image.data()); },
         {CsLow + hex("11 23 00 12 04") + slice(image, 0, 34) + CsHigh}},
        {"OrgOperation", [] { return OrgOperation(image.data()); },
         {CsLow + hex("11 1F 00 12 08") + slice(image, 4, 30) + CsHigh}},
        {"StartOperation", [] { return StartOperation(image.data()); },
         {CsLow + hex("11 17 00 12 10") + slice(image, 12, 22) + CsHigh}},
    };
}

} // namespace

TEST_F(RecordedLink, EveryFrameExportPutsItsExactBytesOnTheWire)
{
    SetDevAdd(1);
    for (const FrameCase &c : frameCases()) {
        SCOPED_TRACE(c.name);
        // Clearing the record first means each case is compared only with its own frames.
        driver->forget();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(driver->frames, c.frames);
    }
}

TEST_F(RecordedLink, DeviceAddressGoesIntoTheUpperNibble)
{
    for (int address = 0; address <= 3; ++address) {
        SetDevAdd(address);
        driver->forget();
        SetRegVal(0x25, 3, 0x40, 0, 0, 0);
        // For example, address 3 gives command 0x32.
        const uint8_t command = static_cast<uint8_t>(address * 16 + 2);
        const Bytes expected = CsLow + Bytes{0x11, 0x02, 0x00, command, 0x25, 0x40} + CsHigh;
        EXPECT_EQ(driver->frames.at(0), expected);
    }
}

TEST_F(RecordedLink, SetRegValRejectsCountsOutsideThreeToSixWithoutSending)
{
    // The count 300 is beyond one byte. The empty record afterwards shows that the count is
    // checked before anything is sent.
    for (unsigned short count : {0, 2, 7, 300}) {
        EXPECT_EQ(SetRegVal(0x25, count, 1, 2, 3, 4), -1) << count;
    }
    EXPECT_TRUE(driver->frames.empty());
}

TEST_F(RecordedLink, SetDevAddKeepsTheLowTwoBits)
{
    // Only the low two bits are kept and returned: 5 is 0b101, giving 1, and -1 has every bit set,
    // giving 3.
    EXPECT_EQ(SetDevAdd(5), 1);
    EXPECT_EQ(GetDevAdd(), 1);
    EXPECT_EQ(SetDevAdd(-1), 3);
    EXPECT_EQ(GetDevAdd(), 3);
}

TEST_F(RecordedLink, AFrameTheDriverTakesOnlyInPartReturnsTheUnsentCount)
{
    driver->acceptLimit = 4;
    // NoCsClk's frame is 10 bytes, two 3-byte chip-select parts around 4 command bytes, so a limit
    // of 4 leaves 6 unsent. AllOperation's 45-byte frame leaves 41.
    EXPECT_EQ(NoCsClk(), 10 - 4);
    EXPECT_EQ(AllOperation(image.data()), 3 + 3 + 2 + 34 + 3 - 4);
}

TEST_F(RecordedLink, FrameExportsFailWhileTheLibraryIsClosed)
{
    // Once closed, each export reports its whole frame as unsent: 10 for NoCsClk and 12 for a
    // three-byte SetRegVal. The empty record shows that nothing reached the driver. The record is
    // cleared after the close, so frames sent while closing are not counted.
    ASSERT_EQ(CloseUsb(), 0);
    driver->forget();
    EXPECT_EQ(NoCsClk(), 10);
    EXPECT_EQ(SetRegVal(0x25, 3, 0x40, 0, 0, 0), 12);
    int values[21] = {};
    EXPECT_NE(AllRegRead(values), 0);
    int unsent = 0;
    SpiStatusRead(&unsent);
    EXPECT_NE(unsent, 0);
    EXPECT_TRUE(driver->frames.empty());
}
