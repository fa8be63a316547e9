/*
 * Checks the register table and the byte images built from it. Registers 1..kRegisterCount must
 * take consecutive device addresses from kFirstAddress through 0x37. Only the first
 * kOperationRegisters have offsets in the packed operation image. Packing keeps each register's
 * low width bytes, most significant first, and unpacking reads them back the same way. Text
 * helpers, command lookups and the SPI command byte are checked against fixed cases.
 */
#include "common/register_map.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace regmap;

TEST(RegisterMap, RegistersLieBackToBackFromFourTo0x37)
{
    // Expected first address of the next register, and the running total of operation image bytes.
    int next = kFirstAddress;
    int imageOffset = 0;
    for (int i = 1; i <= kRegisterCount; ++i) {
        const RegisterInfo *r = registerInfo(i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->index, i);
        EXPECT_EQ(r->firstAddress, next) << r->name;
        EXPECT_EQ(r->lastAddress - r->firstAddress + 1, r->width) << r->name;
        // Operation registers sit in the image at their address less kFirstAddress; all others
        // carry -1.
        if (i <= kOperationRegisters) {
            EXPECT_EQ(r->imageOffset, imageOffset) << r->name;
            EXPECT_EQ(r->imageOffset, r->firstAddress - kFirstAddress) << r->name;
            imageOffset += r->width;
        } else {
            EXPECT_EQ(r->imageOffset, -1) << r->name;
        }
        EXPECT_EQ(registerIndex(r->name), i);
        next = r->lastAddress + 1;
    }
    EXPECT_EQ(next, 0x38);
    EXPECT_EQ(imageOffset, kOperationImageSize);
    auto sumWidths = [](int count) {
        return std::accumulate(kRegisters.begin(), kRegisters.begin() + count, 0,
                               [](int s, const RegisterInfo &r) { return s + r.width; });
    };
    EXPECT_EQ(sumWidths(kRegisterCount), kAllRegisterBytes);
    EXPECT_EQ(sumWidths(kOperationRegisters), kOperationImageSize);
    // Numbers outside 1..20 yield null and width 0, and names match only in exact case.
    EXPECT_EQ(registerInfo(0), nullptr);
    EXPECT_EQ(registerInfo(21), nullptr);
    EXPECT_EQ(width(21), 0);
    EXPECT_EQ(registerIndex("renv1"), 0);
}

TEST(RegisterMap, DisplayFormatFollowsWidth)
{
    for (const RegisterInfo &r : kRegisters) {
        // Two hex digits per byte: a three-byte register shows "000000 h".
        const std::string zeros(2 * r.width, '0');
        EXPECT_EQ(std::string(r.initialCaption), zeros + " h") << r.name;
        EXPECT_EQ(hexText(r.index, 0), zeros + " h") << r.name;
    }
}

TEST(RegisterMap, PackingKeepsTheLowWidthBytesMostSignificantFirst)
{
    // Index 0 of oneBased is unused so register numbers index it directly; both packers must
    // produce the same image.
    int64_t oneBased[kOperationRegisters + 1] = {};
    int64_t zeroBased[kOperationRegisters] = {};
    for (int i = 1; i <= kOperationRegisters; ++i)
        oneBased[i] = zeroBased[i - 1] = 0x01234567 + i; // wider than most registers
    oneBased[RDP] = zeroBased[RDP - 1] = 0x01234567;
    oneBased[RCOM] = zeroBased[RCOM - 1] = 0x1FF;

    const OperationImage image = packOneBased(oneBased);
    EXPECT_EQ(image, packZeroBased(zeroBased));
    const RegisterInfo &rdp = *registerInfo(RDP);
    EXPECT_EQ(image[rdp.imageOffset], 0x23); // the top byte 0x01 is dropped
    EXPECT_EQ(image[rdp.imageOffset + 1], 0x45);
    EXPECT_EQ(image[rdp.imageOffset + 2], 0x67);
    EXPECT_EQ(image[kOperationImageSize - 1], 0xFF); // RCOM last
    // RENV2 is register 1 at offset 0, four bytes wide: 0x01234568 puts 0x01 first and 0x68 at
    // byte 3.
    EXPECT_EQ(image[0], 0x01);                       // RENV2, all four bytes
    EXPECT_EQ(image[3], 0x68);

    int64_t back[kOperationRegisters + 1] = {};
    unpackOperationImage(image.data(), back);
    for (int i = 1; i <= kOperationRegisters; ++i) {
        // Mask of the low width bytes: width 2 gives 0xFFFF.
        const uint64_t mask = (uint64_t(1) << (8 * width(i))) - 1;
        EXPECT_EQ(uint64_t(back[i]), uint64_t(oneBased[i]) & mask) << registerInfo(i)->name;
    }
}

TEST(RegisterMap, PackingTakesNegativeAndHighValuesAsTheirLowBytes)
{
    int64_t values[kOperationRegisters + 1] = {};
    // 0xFFFFFFFF in an int64 is positive, while RMV holds -1; both must pack to four 0xFF bytes.
    values[RENV1] = 0xFFFFFFFFll; // MSKP set, held unsigned
    values[RMV] = -1;
    const OperationImage image = packOneBased(values);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(image[registerInfo(RENV1)->imageOffset + b], 0xFF);
        EXPECT_EQ(image[registerInfo(RMV)->imageOffset + b], 0xFF);
    }
}

TEST(RegisterMap, UnpackingAllOnesGivesUnsignedValuesAndSignedDecimal)
{
    uint8_t bytes[kAllRegisterBytes];
    std::fill(std::begin(bytes), std::end(bytes), 0xFF);
    RegisterImage image{};
    image[0] = 12345; // index 0 stays untouched
    unpackAllRegisters(bytes, image.data());
    EXPECT_EQ(image[0], 12345);
    for (int i = 1; i <= kRegisterCount; ++i) {
        // Width 4 is spelled out because shifting 1u by 32 is undefined.
        const uint32_t expected = width(i) == 4 ? 0xFFFFFFFFu : (1u << (8 * width(i))) - 1;
        EXPECT_EQ(uint32_t(image[i]), expected) << registerInfo(i)->name;
    }
    // decimalText reads 32 bits as signed: 0xFFFFFFFF shows -1, but the three-byte RDP stays
    // 16777215.
    EXPECT_EQ(decimalText(image[RENV1]), "-1");
    EXPECT_EQ(decimalText(image[RDP]), "16777215");
    EXPECT_EQ(decimalText(image[RCOM]), "255");
    EXPECT_EQ(decimalText(0xFFFFFFFFll), "-1");
}

TEST(RegisterMap, UnpackingReadsEachRegisterBigEndian)
{
    uint8_t bytes[kAllRegisterBytes];
    for (int b = 0; b < kAllRegisterBytes; ++b)
        bytes[b] = uint8_t(b + 1);
    RegisterImage image{};
    unpackAllRegisters(bytes, image.data());
    // Bytes are numbered from 1, so RDS at 09 0A sits at byte offset 8 and RDP at 13 14 15 at
    // offset 18.
    EXPECT_EQ(uint32_t(image[RENV2]), 0x01020304u);
    EXPECT_EQ(image[RDS], 0x090A);
    EXPECT_EQ(image[RDP], 0x131415);
    EXPECT_EQ(image[RCOM], 0x22);
    EXPECT_EQ(image[RSDP], 0x3334);
}

TEST(RegisterMap, HexTextShowsTheRegisterWidth)
{
    struct Case {
        int index;
        int64_t value;
        const char *text;
    };
    const Case cases[] = {
        {RCOM, 5, "05 h"},
        {RDP, 0x1234, "001234 h"},
        {RDP, 0x01234567, "234567 h"},
        {RMD, 0x1085, "1085 h"},
        {RENV1, 0xFFFFFFFFll, "FFFFFFFF h"},
        {RMV, -1, "FFFFFFFF h"},
        {RIST, 0xabcd, "ABCD h"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hexText(c.index, c.value), c.text) << c.index;
    // Index 0 names no register, so the text is empty.
    EXPECT_EQ(hexText(0, 1), "");
}

TEST(RegisterMap, PaddedNamesAreFiveCharacters)
{
    EXPECT_EQ(paddedName(RDS), "RDS  ");
    EXPECT_EQ(paddedName(RFH1), "RFH1 ");
    EXPECT_EQ(paddedName(RCOM), "RCOM ");
    EXPECT_EQ(paddedName(RENV2), "RENV2");
    EXPECT_EQ(paddedName(99), "");
}

TEST(RegisterMap, CommandsAreUniqueAndFoundBothWays)
{
    for (const CommandCode &c : kCommands) {
        // Code 0 is reserved, so no command may use it.
        EXPECT_NE(c.code, 0) << c.name; // 0 means "no command" in the mailbox
        EXPECT_EQ(commandCode(c.name), c.code);
        EXPECT_STREQ(commandName(c.code), c.name);
    }
    EXPECT_EQ(commandCode("STOP"), 0x31);
    EXPECT_EQ(commandCode("stop"), std::nullopt);
    EXPECT_EQ(commandName(0), nullptr);
}

TEST(RegisterMap, SpiCommandByteCarriesAddressAndOperation)
{
    // The cases fit the address in the high nibble and the operation in the low one: address 3
    // with Write gives 0x32.
    EXPECT_EQ(spi::commandByte(0, spi::Read), 0x03);
    EXPECT_EQ(spi::commandByte(1, spi::Status), 0x15);
    EXPECT_EQ(spi::commandByte(3, spi::Write), 0x32);
}
