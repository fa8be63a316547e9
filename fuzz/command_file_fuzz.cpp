// The command-definition file: any bytes parse into a table (there is no writer).
#include "fuzz_support.h"
#include "program/command_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CommandTable table;
    parseCommandFile(fuzz::input(data, size), &table);
    return 0;
}
