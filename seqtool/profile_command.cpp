#include "commands.h"
#include <cstdio>
int runProfileCommand(int, char **)
{
    std::fputs("seqtool profile: not available yet\n", stderr);
    return 2;
}
