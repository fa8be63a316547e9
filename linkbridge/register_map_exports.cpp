// The register map and the command table as C exports, read from common's
// tables so that C and script callers share the one source.

#include "linkbridge/linkbridge.h"

#include "common/bit_fields.h"
#include "common/register_map.h"

#include <array>
#include <string>
#include <vector>

// The build fails unless the C header's register count equals the count in common's table.
static_assert(LINKBRIDGE_REGISTER_COUNT == regmap::kRegisterCount);

extern "C" {

// Returns -1 for an index that registerInfo does not know, and 0 otherwise. Each out pointer may
// be null and is then skipped. The name handed back points at the table's own text.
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

// Positions run from 0 to GetCommandCount()-1 in table order. Any other position returns -1 and
// leaves the outputs untouched.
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

// The flags come back as plain 1 or 0, so C callers need none of the enum values.
int GetRegisterTraits(int index, int *readOnly, int *isSigned)
{
    const regmap::RegisterInfo *info = regmap::registerInfo(index);
    if (!info)
        return -1;
    if (readOnly)
        *readOnly = info->access == regmap::Access::ReadOnly ? 1 : 0;
    if (isSigned)
        *isSigned = info->sign == regmap::Sign::Signed ? 1 : 0;
    return 0;
}

// -1 marks an unknown register, so a known register with no fields, which returns 0, can still be
// told apart.
int GetFieldCount(int registerIndex)
{
    if (!regmap::registerInfo(registerIndex))
        return -1;
    return static_cast<int>(regmap::fieldsOf(registerIndex).size());
}

int GetFieldInfo(int registerIndex, int position, const char **name, int *firstBit, int *width)
{
    const auto fields = regmap::fieldsOf(registerIndex);
    if (position < 0 || static_cast<size_t>(position) >= fields.size())
        return -1;
    const regmap::BitField &field = fields[static_cast<size_t>(position)];
    if (name) {
        // The table's names are views; callers get terminated copies that
        // live as long as the library.
        static std::array<std::vector<std::string>, regmap::kRegisterCount + 1> names;
        // Each register has its own list, filled on the first name request with every field of
        // that register so that list positions match table positions. The list is never changed
        // afterwards, so pointers already handed out stay valid.
        std::vector<std::string> &copies = names[static_cast<size_t>(registerIndex)];
        if (copies.empty())
            for (const regmap::BitField &f : fields)
                copies.emplace_back(f.name);
        *name = copies[static_cast<size_t>(position)].c_str();
    }
    if (firstBit)
        *firstBit = field.firstBit;
    if (width)
        *width = field.width;
    return 0;
}

const char *LinkBridgeVersion(void)
{
    return LINKBRIDGE_VERSION_TEXT;
}

} // extern "C"
