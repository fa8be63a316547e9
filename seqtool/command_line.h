#pragma once
// The one option parser of every seqtool command: --help, the link options
// (--simulate, --bridge) and the positional arguments are read here; each
// command names only its own options and the words of its refusals. A
// refusal is printed as "seqtool COMMAND: WHAT 'DETAIL' (try --help)" and
// gives exit status 2.

#include "module_link.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// Prints "seqtool COMMAND: WHAT 'DETAIL' (try --help)"; returns 2.
int usageError(const char *command, const char *what, const char *detail = nullptr);

// An option of a command: a flag (`flag` set), an option whose value is the
// next argument (`value` set), or one whose value is checked as it is read
// (`take`: an exit status refuses it, the message printed).
struct CommandOption {
    const char *name;
    QString *value = nullptr;
    bool *flag = nullptr;
    std::function<std::optional<int>(const char *value)> take = {};
};

struct CommandLine {
    const char *command;                 // "run", as messages name it
    std::initializer_list<CommandOption> options = {};
    LinkOptions *link = nullptr;         // --simulate[=ADDRESS] (and --bridge) when set
    bool bridge = true;                  // with `link`: --bridge is one of the options
    std::vector<QString *> positionals = {}; // each argument fills the first still empty
    const char *extraPositional = nullptr; // refusal of one argument too many
    const char *missingValue = "missing value of";
    const char *unknownOption = "unknown option"; // also an argument where none is taken
    bool helpAnswersAtOnce = false;      // --help ends the parse, whatever follows
};

// Parses argv[1..] (argv[0] is the command): --help or -h sets *help. A
// refusal is printed and its exit status returned; a missing positional is
// for the command to refuse (after --help).
std::optional<int> parseCommandLine(const CommandLine &line, int argc, char **argv, bool *help);
