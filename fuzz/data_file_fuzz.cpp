// EEPROM data files: any bytes read into a pattern table, and what the writer
// makes of that table reads back to the same file and passes the strict check. Reading starts from the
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
    const QByteArray bytes = fuzz::input(data, size);
    const QByteArray written = rewritten(bytes);
    fuzz::require(rewritten(written) == written, "data file");
    // The strict check takes any bytes, and every file the writer makes.
    pattern::eepromDataFileProblem(bytes);
    fuzz::require(pattern::eepromDataFileProblem(written).isEmpty(), "strict check of a written data file");
    return 0;
}
