#pragma once
// The HXM5847 register map: the one table every part of the system names
// registers by, the chip command codes, the SPI operation codes, and the
// packing of register values into the byte images that travel to the chip.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace regmap {

inline constexpr int kRegisterCount = 20;      // indices 1..20
inline constexpr int kOperationRegisters = 14; // RENV2..RCOM
inline constexpr int kOperationImageSize = 34; // bytes of registers 1..14
inline constexpr int kAllRegisterBytes = 52;   // bytes of registers 1..20
inline constexpr int kFirstAddress = 0x04;

// Whether a write reaches the register: RSTS (status), RDWC and RSDP only
// report what the chip does.
enum class Access : bool { ReadWrite, ReadOnly };
// How a value is read as a number: the position and deviation counters are
// two's complement (RCUN 0xFFFFF830 is -2000), every other register an
// unsigned number or a set of bit fields.
enum class Sign : bool { Unsigned, Signed };

struct RegisterInfo {
    int index;                 // 1..20
    const char *name;          // "RENV2"
    int firstAddress;          // chip register address of the most significant byte
    int lastAddress;
    int width;                 // bytes, 1..4
    const char *hexFormat;     // "%08X h"
    const char *initialCaption;// panel text before the first read
    int imageOffset;           // first byte in the OperationImage, -1 when not in it
    bool hasDetailDialog;      // the register panel offers a field dialog
    Access access;
    Sign sign;
};

// Index order; kRegisters[0] is RENV2 (index 1).
extern const std::array<RegisterInfo, kRegisterCount> kRegisters;

// nullptr for an index outside 1..20.
const RegisterInfo *registerInfo(int index);
// Index 1..20 of a register name (exact, upper case), or 0.
int registerIndex(std::string_view name);
int width(int index); // 0 outside 1..20

// Register indices by name, for readable code.
enum Index : int {
    RENV2 = 1, RENV1, RDS, RUS, RDR, RUR, RMG, RDP, RFL, RFH1, RFH2, RMV, RMD, RCOM,
    RSTS, RIST, RIOP, RCUN, RDWC, RSDP
};

// The latest all-register read, values indexed 1..20 (index 0 unused).
// Each value is the register's bytes as an unsigned big-endian number held in
// 32 bits (a signed view of a four-byte register may be negative).
using RegisterImage = std::array<int32_t, kRegisterCount + 1>;
// Registers RENV2..RCOM packed big-endian; chip addresses 0x04..0x25.
using OperationImage = std::array<uint8_t, kOperationImageSize>;

// Packs values[1..14] (1-based table) into an operation image; each value's
// low `width` bytes, most significant first.
OperationImage packOneBased(const int64_t *values);
// Same from a 0-based table values[0..13] (a pattern record's words).
OperationImage packZeroBased(const int64_t *values);
// Unpacks an operation image into values[1..14] (others left as they are).
void unpackOperationImage(const uint8_t *image, int64_t *values);
// Unpacks the 52 data bytes of an all-register read into values[1..20].
void unpackAllRegisters(const uint8_t *bytes, int32_t *values);

// "%08X h" style text of the value's low width bytes; "%d" of the signed value.
std::string hexText(int index, int64_t value);
std::string decimalText(int64_t value);
// Register name padded with blanks to five characters ("RDS  ").
std::string paddedName(int index);

// Chip command codes written into RCOM.
namespace cmd {
inline constexpr uint8_t STAFL = 0x40, STAFH1 = 0x41, STAFH2 = 0x42, STAUD1 = 0x43, STAUD2 = 0x44;
inline constexpr uint8_t CNTFL = 0x50, CNTFH1 = 0x51, CNTFH2 = 0x52, CNTUD1 = 0x53, CNTUD2 = 0x54;
inline constexpr uint8_t FCHGL = 0x60, FCHGH1 = 0x61, FCHGH2 = 0x62;
inline constexpr uint8_t FSCHL = 0x63, FSCHH1 = 0x64, FSCHH2 = 0x65;
inline constexpr uint8_t EMGSP = 0x30, STOP = 0x31, SDSTP = 0x32;
inline constexpr uint8_t CUNR = 0x13, TRST = 0x14, SRST = 0x01, SREN = 0x0A, SRDS = 0x05;
inline constexpr uint8_t ERCO = 0x10, ERCR = 0x11, STAO = 0x12;
} // namespace cmd

struct CommandCode {
    const char *name;
    uint8_t code;
};
// All 27 commands in the command window's order (column by column).
extern const std::array<CommandCode, 27> kCommands;
// Code of a command name, or nullopt.
std::optional<uint8_t> commandCode(std::string_view name);
// Name of a code, or nullptr.
const char *commandName(uint8_t code);

// SPI operation codes: low nibble of the command byte, device address above.
namespace spi {
inline constexpr uint8_t Write = 2, Read = 3, Status = 5, WriteEnable = 6, WriteDisable = 4;
inline constexpr uint8_t PresentChipStatus = 0x70;
inline constexpr uint8_t commandByte(int deviceAddress, uint8_t operation)
{
    return static_cast<uint8_t>(((deviceAddress & 0x0F) << 4) | (operation & 0x0F));
}
} // namespace spi

} // namespace regmap
