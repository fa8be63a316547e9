#include <cstdio>
#include <cstring>

#include "app/app_info.h"

namespace {
void printUsage(FILE *out)
{
    std::fputs("Usage: seqtool COMMAND [OPTIONS]\n"
               "Command-line companion of seqstudio for the KVR48 module.\n\n"
               "Options:\n"
               "  --help      show this text\n"
               "  --version   show the version\n", out);
}
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help")) {
        printUsage(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("seqtool %s\n", appinfo::kVersion);
        return 0;
    }
    std::fprintf(stderr, "seqtool: unknown command '%s' (try --help)\n", argv[1]);
    return 2;
}
