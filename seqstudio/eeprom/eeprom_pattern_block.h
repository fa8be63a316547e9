#pragma once
// What a pattern slot read back from the module's EEPROM becomes in a data
// file. The EEPROM keeps only the 34 register bytes of a pattern; the designer
// inputs are worked back from the registers (at the module's 9.8304 MHz
// clock), and the comment is empty.

#include <array>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "common/register_map.h"
#include "pattern/pattern_table.h"

namespace eeprom {

// The EEPROM module's clock in Hz, which the worked-back inputs assume.
inline constexpr double kModuleClockHz = 9830400;

// A slot whose RCOM byte reads 0xFF has never been written.
bool slotIsErased(const regmap::OperationImage &slot);

// The pattern record of one slot: an erased slot gives the empty pattern
// (work values "0", RENV1 8938176, RMD 4101, other words 0); any other slot
// its register words and the inputs worked back from them.
pattern::PatternRecord patternFromEepromSlot(const regmap::OperationImage &slot);

// The whole data file of a read-back: the header with the read-back origin
// line and one block per slot.
QByteArray readBackDataFile(const std::array<regmap::OperationImage, pattern::kPatternCount> &slotImages,
                            const QString &versionText);

} // namespace eeprom
