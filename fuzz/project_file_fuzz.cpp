// Project files: any bytes read; a project the reader accepts, written again,
// reads back to the same folder and name.
#include "fuzz_support.h"
#include "project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<StoredProject> stored = parseProjectFile(fuzz::input(data, size));
    if (!stored)
        return 0;
    const std::optional<StoredProject> back = parseProjectFile(formatProjectFile(
        stored->folder, stored->name, QStringLiteral("PCver 1.04"), QStringLiteral("English"), QDate(2026, 12, 12)));
    fuzz::require(back && back->folder == stored->folder && back->name == stored->name, "project file");
    return 0;
}
