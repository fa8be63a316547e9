// The register map and the command table as C exports, read from common's
// tables so that C and script callers share the one source.

#include "linkbridge/linkbridge.h"

#include "common/register_map.h"

static_assert(LINKBRIDGE_REGISTER_COUNT == regmap::kRegisterCount);

extern "C" {

int GetRegisterInfo(int index, const char **name, int *address, int *width)
{
    const regmap::RegisterInfo *info = regmap::registerInfo(index);
    if (!info)
        return -1;
    if (name)
        *name = info->name;
    if (address)
        *address = info->firstAddress;
    if (width)
        *width = info->width;
    return 0;
}

int GetCommandCount(void)
{
    return static_cast<int>(regmap::kCommands.size());
}

int GetCommandInfo(int position, const char **name, int *code)
{
    if (position < 0 || position >= GetCommandCount())
        return -1;
    const regmap::CommandCode &command = regmap::kCommands[static_cast<size_t>(position)];
    if (name)
        *name = command.name;
    if (code)
        *code = command.code;
    return 0;
}

} // extern "C"
