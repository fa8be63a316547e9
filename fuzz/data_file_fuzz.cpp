// EEPROM data files: any bytes read into a pattern table, and what the writer
// makes of that table reads back to the same file. Reading starts from the
// table of a new project, whose work values are all set, as every value a
// file gives is.
#include "fuzz_support.h"
#include "pattern/eeprom_data_file.h"

namespace {
QByteArray rewritten(const QByteArray &bytes)
{
    pattern::PatternTable table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    pattern::parseEepromDataFile(bytes, table);
    return pattern::formatEepromDataFile(table, QStringLiteral("1.04"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray written = rewritten(fuzz::input(data, size));
    fuzz::require(rewritten(written) == written, "data file");
    return 0;
}
