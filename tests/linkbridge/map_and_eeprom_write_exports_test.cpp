// The exports that describe the register map and the command table, and the
// general EEPROM page write, against common's tables and the simulated module.

#include "common/bit_fields.h"
#include "common/register_map.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Null output pointers are accepted and still give 0. Indices outside the table give -1 and write
// nothing, which the sentinel values "untouched" and -7 detect.
TEST(RegisterMapExports, DescribeEveryRegisterAsCommonsTableAndNothingOutside)
{
    for (const regmap::RegisterInfo &r : regmap::kRegisters) {
        SCOPED_TRACE(r.name);
        const char *name = nullptr;
        int address = -1, width = -1;
        ASSERT_EQ(GetRegisterInfo(r.index, &name, &address, &width), 0);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(address, r.firstAddress);
        EXPECT_EQ(width, r.width);
        EXPECT_EQ(GetRegisterInfo(r.index, nullptr, nullptr, nullptr), 0);
    }
    // Index 0 is refused, while 1 to 20 are accepted in the next test, so register indices start
    // at 1.
    for (int outside : {0, -1, LINKBRIDGE_REGISTER_COUNT + 1, 1 << 30}) {
        const char *name = "untouched";
        int address = -7, width = -7;
        EXPECT_EQ(GetRegisterInfo(outside, &name, &address, &width), -1);
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(address, -7);
        EXPECT_EQ(width, -7);
    }
}

// Which registers take writes, which read signed, and their bit fields, as
// script callers see them: common's tables, nothing restated.
TEST(RegisterMapExports, TraitsAndBitFieldsAreCommonsTables)
{
    for (const regmap::RegisterInfo &r : regmap::kRegisters) {
        SCOPED_TRACE(r.name);
        int readOnly = -1, isSigned = -1;
        ASSERT_EQ(GetRegisterTraits(r.index, &readOnly, &isSigned), 0);
        EXPECT_EQ(readOnly, r.access == regmap::Access::ReadOnly);
        EXPECT_EQ(isSigned, r.sign == regmap::Sign::Signed);
        const auto fields = regmap::fieldsOf(r.index);
        ASSERT_EQ(GetFieldCount(r.index), static_cast<int>(fields.size()));
        // covered collects the masks of the fields seen so far: any overlap fails the check, and
        // each field must end within the register, e.g. by bit 16 for a two-byte register.
        uint32_t covered = 0;
        for (int i = 0; i < GetFieldCount(r.index); ++i) {
            const char *name = nullptr;
            int first = -1, width = -1;
            ASSERT_EQ(GetFieldInfo(r.index, i, &name, &first, &width), 0);
            EXPECT_EQ(std::string(name), fields[i].name);
            EXPECT_EQ(first, fields[i].firstBit);
            EXPECT_EQ(width, fields[i].width);
            // In bit order, within the register, no two fields on one bit.
            EXPECT_EQ(covered & fields[i].mask(), 0u) << name;
            EXPECT_LE(first + width, 8 * r.width) << name;
            covered |= fields[i].mask();
        }
        // A field index equal to the count is one past the end and is refused.
        EXPECT_EQ(GetFieldInfo(r.index, GetFieldCount(r.index), nullptr, nullptr, nullptr), -1);
    }
    // RSTS alone only reports; the counters are signed.
    int readOnly = -1, isSigned = -1;
    // Of indices 1 to 20, only RSTS reads as read-only. A null isSigned pointer is allowed.
    for (int index = 1; index <= 20; ++index) {
        ASSERT_EQ(GetRegisterTraits(index, &readOnly, nullptr), 0);
        EXPECT_EQ(readOnly, index == regmap::RSTS ? 1 : 0) << index;
    }
    for (const char *name : {"RCUN", "RDWC"}) {
        ASSERT_EQ(GetRegisterTraits(regmap::registerIndex(name), nullptr, &isSigned), 0);
        EXPECT_EQ(isSigned, 1) << name;
    }
    EXPECT_EQ(GetFieldCount(regmap::RMG), 0);
    for (int outside : {0, 21, -1}) {
        // Both outputs start at -7, so a sum of -14 shows that neither was written.
        readOnly = isSigned = -7;
        EXPECT_EQ(GetRegisterTraits(outside, &readOnly, &isSigned), -1);
        EXPECT_EQ(readOnly + isSigned, -14);
        EXPECT_EQ(GetFieldCount(outside), -1);
        EXPECT_EQ(GetFieldInfo(outside, 0, nullptr, nullptr, nullptr), -1);
    }
    // A negative field index is refused like one past the end.
    EXPECT_EQ(GetFieldInfo(regmap::RMD, -1, nullptr, nullptr, nullptr), -1);
    EXPECT_STRNE(LinkBridgeVersion(), "");
}

TEST(RegisterMapExports, ListEveryCommandInTheCommandWindowsOrder)
{
    // Each command index must give the same name and code as the same position in kCommands.
    ASSERT_EQ(GetCommandCount(), static_cast<int>(regmap::kCommands.size()));
    for (int i = 0; i < GetCommandCount(); ++i) {
        const char *name = nullptr;
        int code = -1;
        ASSERT_EQ(GetCommandInfo(i, &name, &code), 0);
        EXPECT_STREQ(name, regmap::kCommands[i].name);
        EXPECT_EQ(code, regmap::kCommands[i].code);
    }
    int code = -7;
    EXPECT_EQ(GetCommandInfo(-1, nullptr, &code), -1);
    EXPECT_EQ(GetCommandInfo(GetCommandCount(), nullptr, &code), -1);
    // code is still -7, so a refused index leaves the output alone.
    EXPECT_EQ(code, -7);
}

// Dsspi::WaitLimitMs is shared by every test, so SetUp shortens it to 50 ms to make the
// stuck-EEPROM case end quickly. TearDown puts back 1000, clears faults, returns to real USB (-1)
// and resets the address to 0, so later tests start clean. InitUsb answers 20 when it opens the
// simulated module.
class EepromPageWrite : public ::testing::Test {
protected:
    static constexpr int ChipAddress = 3;
    void SetUp() override
    {
        Dsspi::WaitLimitMs = 50;
        ASSERT_EQ(UseSimulatedModule(ChipAddress, nullptr), 0);
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(ChipAddress);
    }
    void TearDown() override
    {
        sim::clearFaults();
        CloseUsb();
        UseSimulatedModule(-1, nullptr);
        SetDevAdd(0);
        Dsspi::WaitLimitMs = 1000;
    }
    // NoCsClk comes before the status read. If the read frame is not sent whole, -1 is returned,
    // so a failed send is never taken as a status.
    static int chipStatus()
    {
        NoCsClk();
        int unsent = -1;
        const int status = SpiStatusRead(&unsent);
        return unsent == 0 ? status : -1;
    }
};

TEST_F(EepromPageWrite, WritesWithinAPageAndKeepsTheChipAddress)
{
    const Bytes data = {0x11, 0x22, 0x33, 0x44, 0x55};
    // 0x0A1B plus 5 ends at 0x0A1F, just before 0x0A20, which starts the next 32-byte page. The
    // untouched bytes on either side still read 0xFF.
    ASSERT_EQ(WriteToRom(0x0A1B, data.data(), 5), 0); // 0x0A1B..0x0A1F, the page's end
    const std::vector<uint8_t> eeprom = sim::eepromContents();
    EXPECT_EQ(Bytes(eeprom.begin() + 0x0A1B, eeprom.begin() + 0x0A20), data);
    EXPECT_EQ(eeprom[0x0A1A], 0xFF);
    EXPECT_EQ(eeprom[0x0A20], 0xFF);
    EXPECT_EQ(GetDevAdd(), ChipAddress);
    EXPECT_EQ(chipStatus(), 0x70); // latch dropped, write cycle over

    const Bytes page(32, 0xA5);
    // 0x0FE0 plus 32 reaches 0x1000, so these are the last 32 bytes of the simulated EEPROM's
    // contents.
    ASSERT_EQ(WriteToRom(0x0FE0, page.data(), 32), 0); // the last page
    const std::vector<uint8_t> after = sim::eepromContents();
    EXPECT_EQ(Bytes(after.end() - 32, after.end()), page);
}

TEST_F(EepromPageWrite, ARangeOutsideOnePageIsRefusedBeforeAnythingIsSent)
{
    const Bytes data(40, 0x5A);
    struct Case {
        unsigned short address;
        const unsigned char *data;
        int length;
    };
    const std::vector<uint8_t> eepromBefore = sim::eepromContents();
    const uint64_t writesBefore = sim::driverWriteCount();
    // Each case is refused for a different reason. 0x0A1C plus 5 runs into the next page, 33 bytes
    // exceed a page, 0 and -1 are empty or negative lengths, 0x1000 and 0xFFFF lie beyond the
    // EEPROM, and the data pointer is null.
    for (const Case c : {Case{0x0A1C, data.data(), 5}, Case{0x0000, data.data(), 33},
                         Case{0x0000, data.data(), 0}, Case{0x0000, data.data(), -1},
                         Case{0x1000, data.data(), 1}, Case{0xFFFF, data.data(), 1},
                         Case{0x0000, nullptr, 1}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(WriteToRom(c.address, c.data, c.length), -1);
    }
    // An unchanged driver write count shows that every refusal came before any byte was sent.
    EXPECT_EQ(sim::driverWriteCount(), writesBefore);
    EXPECT_EQ(sim::eepromContents(), eepromBefore);
}

TEST_F(EepromPageWrite, AStuckEepromOrALostLinkFailsAndTheChipAddressComesBack)
{
    const Bytes data = {1, 2, 3};
    sim::injectFault(sim::Fault::EepromStuckBusy);
    // A stuck EEPROM gives -2 and a broken link gives -3, and both still put the chip address
    // back.
    EXPECT_EQ(WriteToRom(0x0100, data.data(), 3), -2);
    EXPECT_EQ(GetDevAdd(), ChipAddress);

    sim::clearFaults();
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    sim::injectFault(sim::Fault::PartialWrites, 2); // the enable and a status read go through
    EXPECT_EQ(WriteToRom(0x0100, data.data(), 3), -3);
    EXPECT_EQ(GetDevAdd(), ChipAddress);
    sim::clearFaults();
    // The byte at 0x0100 still reads 0xFF, so none of the data reached the EEPROM.
    EXPECT_EQ(sim::eepromContents()[0x0100], 0xFF);
}

} // namespace
