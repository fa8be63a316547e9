// Register set files: any bytes read, and the values they give, written,
// read back whole.
#include "fuzz_support.h"
#include "project/register_set_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const regset::RegisterSetRead read = regset::parseRegisterSetFile(fuzz::input(data, size));
    regset::RegisterSetValues values{};
    for (int i = 0; i < regset::kRegisterSetCount; ++i)
        values[i] = int32_t(read[i].value_or(0));
    const regset::RegisterSetRead back =
        regset::parseRegisterSetFile(regset::formatRegisterSetFile(values, QStringLiteral("1.04")));
    for (int i = 0; i < regset::kRegisterSetCount; ++i)
        fuzz::require(back[i] && *back[i] == uint32_t(values[i]), "register set");
    return 0;
}
