#include "commands.h"
#include <cstdio>
int runAssembleCommand(int, char **)
{
    std::fputs("seqtool assemble: not available yet\n", stderr);
    return 2;
}
