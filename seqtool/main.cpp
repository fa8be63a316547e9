/*
 * Passes the first argument to one command's run function and hands it argv shifted by one place,
 * so the command sees its own name as argv[0]. The bare --help, -h and --version are answered here
 * with exit status 0. A missing or unknown command prints to stderr and gives 2.
 */
#include <cstdio>
#include <cstring>

#include "base/app_info.h"
#include "commands.h"

namespace {
void printUsage(FILE *out)
{
    std::fputs("Usage: seqtool COMMAND [OPTIONS]\n"
               "Command-line companion of seqstudio for the KVR48 module.\n\n"
               "Commands:\n"
               "  profile    compute the chip registers of a speed profile (JSON)\n"
               "  assemble   assemble a sequencer program into an image file\n"
               "  simulate   run a sequencer program in virtual simulation (JSON)\n"
               "  run        run a project's program on a module in real simulation (JSON)\n"
               "  eeprom     write a project into the module's EEPROM or read it back\n"
               "  list       list the attached USB bridges and modules (JSON)\n\n"
               "Options:\n"
               "  --help      show this text; COMMAND --help shows the command's options\n"
               "  --version   show the version\n", out);
}
}

int main(int argc, char **argv)
{
    // With no command at all, usage goes to stderr with status 2. An explicit --help prints it to
    // stdout with 0.
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const char *command = argv[1];
    // Only argv[1] is looked at here, so "seqtool run --help" reaches the run command and shows
    // that command's options.
    if (!std::strcmp(command, "--help") || !std::strcmp(command, "-h")) {
        printUsage(stdout);
        return 0;
    }
    if (!std::strcmp(command, "--version")) {
        // The release's version, as the Python package and liblinkbridge
        // give it; the window program's own number beside it.
        std::printf("seqtool %s (%s)\n", KVR48_TOOLS_VERSION, appinfo::kPcVersion);
        return 0;
    }
    // The command gets argc - 1 and argv + 1. For "seqtool list --simulate" it is called with argc
    // 2 and argv {"list", "--simulate"}.
    if (!std::strcmp(command, "profile"))
        return runProfileCommand(argc - 1, argv + 1);
    if (!std::strcmp(command, "assemble"))
        return runAssembleCommand(argc - 1, argv + 1);
    if (!std::strcmp(command, "simulate"))
        return runSimulateCommand(argc - 1, argv + 1);
    if (!std::strcmp(command, "run"))
        return runRunCommand(argc - 1, argv + 1);
    if (!std::strcmp(command, "eeprom"))
        return runEepromCommand(argc - 1, argv + 1);
    if (!std::strcmp(command, "list"))
        return runListCommand(argc - 1, argv + 1);
    // Any other first word, a misspelt option included, is refused with status 2.
    std::fprintf(stderr, "seqtool: unknown command '%s' (try --help)\n", command);
    return 2;
}
