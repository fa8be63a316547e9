// The settings file: any bytes read, and what the writer makes of them reads
// back to the same file.
#include "fuzz_support.h"
#include "project/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray written = FormatSettings(ParseSettings(fuzz::input(data, size)));
    fuzz::require(FormatSettings(ParseSettings(written)) == written, "settings");
    return 0;
}
