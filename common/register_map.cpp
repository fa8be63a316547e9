/*
 * Holds the register and command tables and converts register values to and from the big-endian
 * byte layouts exchanged with the chip. Lookups by index go through registerInfo, which maps the
 * 1-based index onto kRegisters. Name lookups scan a table in order and return the first match.
 * The operation image places registers 1..14 at their imageOffset, while the all-register read is
 * unpacked by summing widths in table order, so the table's order and widths fix both layouts.
 */
#include "common/register_map.h"

#include <cstdio>

namespace regmap {

// Offsets and widths must agree: each imageOffset is the previous offset plus the previous width
// (RDP at 18 is three bytes wide, so RFL starts at 21), and firstAddress is 0x04 plus imageOffset.
// The widths of entries 1..14 sum to 34 and those of all 20 entries to 52.
const std::array<RegisterInfo, kRegisterCount> kRegisters = {{
    {1, "RENV2", 0x04, 0x07, 4, "%08X h", "00000000 h", 0, true, Access::ReadWrite, Sign::Unsigned},
    {2, "RENV1", 0x08, 0x0B, 4, "%08X h", "00000000 h", 4, true, Access::ReadWrite, Sign::Unsigned},
    {3, "RDS", 0x0C, 0x0D, 2, "%04X h", "0000 h", 8, false, Access::ReadWrite, Sign::Unsigned},
    {4, "RUS", 0x0E, 0x0F, 2, "%04X h", "0000 h", 10, false, Access::ReadWrite, Sign::Unsigned},
    {5, "RDR", 0x10, 0x11, 2, "%04X h", "0000 h", 12, false, Access::ReadWrite, Sign::Unsigned},
    {6, "RUR", 0x12, 0x13, 2, "%04X h", "0000 h", 14, false, Access::ReadWrite, Sign::Unsigned},
    {7, "RMG", 0x14, 0x15, 2, "%04X h", "0000 h", 16, true, Access::ReadWrite, Sign::Unsigned},
    {8, "RDP", 0x16, 0x18, 3, "%06X h", "000000 h", 18, false, Access::ReadWrite, Sign::Unsigned},
    {9, "RFL", 0x19, 0x1A, 2, "%04X h", "0000 h", 21, false, Access::ReadWrite, Sign::Unsigned},
    {10, "RFH1", 0x1B, 0x1C, 2, "%04X h", "0000 h", 23, false, Access::ReadWrite, Sign::Unsigned},
    {11, "RFH2", 0x1D, 0x1E, 2, "%04X h", "0000 h", 25, false, Access::ReadWrite, Sign::Unsigned},
    {12, "RMV", 0x1F, 0x22, 4, "%08X h", "00000000 h", 27, false, Access::ReadWrite, Sign::Unsigned},
    {13, "RMD", 0x23, 0x24, 2, "%04X h", "0000 h", 31, true, Access::ReadWrite, Sign::Unsigned},
    {14, "RCOM", 0x25, 0x25, 1, "%02X h", "00 h", 33, true, Access::ReadWrite, Sign::Unsigned},
    {15, "RSTS", 0x26, 0x29, 4, "%08X h", "00000000 h", -1, false, Access::ReadOnly, Sign::Unsigned},
    {16, "RIST", 0x2A, 0x2B, 2, "%04X h", "0000 h", -1, false, Access::ReadWrite, Sign::Unsigned},
    {17, "RIOP", 0x2C, 0x2D, 2, "%04X h", "0000 h", -1, true, Access::ReadWrite, Sign::Unsigned},
    {18, "RCUN", 0x2E, 0x31, 4, "%08X h", "00000000 h", -1, false, Access::ReadWrite, Sign::Signed},
    {19, "RDWC", 0x32, 0x35, 4, "%08X h", "00000000 h", -1, false, Access::ReadWrite, Sign::Signed},
    {20, "RSDP", 0x36, 0x37, 2, "%04X h", "0000 h", -1, false, Access::ReadWrite, Sign::Unsigned},
}};

const std::array<CommandCode, 27> kCommands = {{
    {"STAFL", cmd::STAFL},   {"STAFH1", cmd::STAFH1}, {"STAFH2", cmd::STAFH2},
    {"STAUD1", cmd::STAUD1}, {"STAUD2", cmd::STAUD2}, {"EMGSP", cmd::EMGSP},
    {"STOP", cmd::STOP},     {"SDSTP", cmd::SDSTP},   {"SREN", cmd::SREN},
    {"CNTFL", cmd::CNTFL},   {"CNTFH1", cmd::CNTFH1}, {"CNTFH2", cmd::CNTFH2},
    {"CNTUD1", cmd::CNTUD1}, {"CNTUD2", cmd::CNTUD2}, {"CUNR", cmd::CUNR},
    {"TRST", cmd::TRST},     {"SRST", cmd::SRST},     {"SRDS", cmd::SRDS},
    {"FCHGL", cmd::FCHGL},   {"FCHGH1", cmd::FCHGH1}, {"FCHGH2", cmd::FCHGH2},
    {"FSCHL", cmd::FSCHL},   {"FSCHH1", cmd::FSCHH1}, {"FSCHH2", cmd::FSCHH2},
    {"ERCO", cmd::ERCO},     {"ERCR", cmd::ERCR},     {"STAO", cmd::STAO},
}};

const RegisterInfo *registerInfo(int index)
{
    if (index < 1 || index > kRegisterCount)
        return nullptr;
    return &kRegisters[index - 1];
}

int registerIndex(std::string_view name)
{
    for (const auto &r : kRegisters)
        if (name == r.name)
            return r.index;
    return 0;
}

int width(int index)
{
    const RegisterInfo *info = registerInfo(index);
    return info ? info->width : 0;
}

namespace {
void packInto(OperationImage &image, int index, int64_t value)
{
    // Writes the value's low width bytes most significant first; for RDP (width 3), 0x12345678
    // becomes 34 56 78 with the top byte dropped, and a negative value gives its two's-complement
    // low bytes.
    const RegisterInfo &r = kRegisters[index - 1];
    for (int b = 0; b < r.width; ++b)
        image[r.imageOffset + b] = static_cast<uint8_t>(uint64_t(value) >> (8 * (r.width - 1 - b)));
}

// Accumulates `w` bytes most significant first.
uint32_t readBigEndian(const uint8_t *bytes, int w)
{
    uint32_t v = 0;
    for (int b = 0; b < w; ++b)
        v = (v << 8) | bytes[b];
    return v;
}
} // namespace

OperationImage packOneBased(const int64_t *values)
{
    // values[0] is never read, because the table is indexed like the register indices 1..14.
    OperationImage image{};
    for (int i = 1; i <= kOperationRegisters; ++i)
        packInto(image, i, values[i]);
    return image;
}

OperationImage packZeroBased(const int64_t *values)
{
    OperationImage image{};
    for (int i = 1; i <= kOperationRegisters; ++i)
        packInto(image, i, values[i - 1]);
    return image;
}

void unpackOperationImage(const uint8_t *image, int64_t *values)
{
    for (int i = 1; i <= kOperationRegisters; ++i) {
        const RegisterInfo &r = kRegisters[i - 1];
        // Each read is zero-extended, so a four-byte 0xFFFFFFFF comes back as 4294967295 and not
        // -1; values[0] and entries above 14 stay untouched.
        values[i] = readBigEndian(image + r.imageOffset, r.width);
    }
}

void unpackAllRegisters(const uint8_t *bytes, int32_t *values)
{
    // Offsets here are running sums of widths starting at RENV2, because the read data has no
    // gaps, so imageOffset is not used. The int32 cast makes a four-byte value such as RCUN's
    // 0xFFFFF830 negative.
    int offset = 0;
    for (const auto &r : kRegisters) {
        values[r.index] = static_cast<int32_t>(readBigEndian(bytes + offset, r.width));
        offset += r.width;
    }
}

std::string hexText(int index, int64_t value)
{
    const RegisterInfo *r = registerInfo(index);
    if (!r)
        return {};
    // Masks the value to the register's width before formatting, so RDS with -1 shows "FFFF h";
    // width 4 keeps all 32 bits.
    const uint64_t mask = r->width >= 4 ? 0xFFFFFFFFull : ((1ull << (8 * r->width)) - 1);
    char buf[32];
    std::snprintf(buf, sizeof buf, r->hexFormat, static_cast<unsigned>(uint64_t(value) & mask));
    return buf;
}

std::string decimalText(int64_t value)
{
    // Keeps the low 32 bits and reads them as signed whatever the register, so 0xFFFFF830 prints
    // as -2000.
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(uint64_t(value))));
}

std::string paddedName(int index)
{
    const RegisterInfo *r = registerInfo(index);
    if (!r)
        return {};
    std::string name = r->name;
    // Names have at most five characters, so resize only pads; "RDS" becomes "RDS  ".
    name.resize(5, ' ');
    return name;
}

std::optional<uint8_t> commandCode(std::string_view name)
{
    for (const auto &c : kCommands)
        if (name == c.name)
            return c.code;
    return std::nullopt;
}

const char *commandName(uint8_t code)
{
    // Every code in kCommands is distinct, so the scan finds at most one name; a code not in the
    // table, such as 0x00, gives nullptr.
    for (const auto &c : kCommands)
        if (c.code == code)
            return c.name;
    return nullptr;
}

} // namespace regmap
