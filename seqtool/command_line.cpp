/*
 * Walks argv once from left to right and tests each argument in turn against --help or -h, the
 * command's named options, the link options and last the positionals. A value option takes the
 * next argument, which must be non-empty. The first refusal is printed and its status returned.
 * nullopt means every argument was taken, with *help possibly set.
 */
#include "command_line.h"

#include <cstdio>
#include <cstring>

int usageError(const char *command, const char *what, const char *detail)
{
    if (detail)
        std::fprintf(stderr, "seqtool %s: %s '%s' (try --help)\n", command, what, detail);
    else
        std::fprintf(stderr, "seqtool %s: %s (try --help)\n", command, what);
    return 2;
}

std::optional<int> parseCommandLine(const CommandLine &line, int argc, char **argv, bool *help)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            *help = true;
            if (line.helpAnswersAtOnce)
                return std::nullopt;
            continue;
        }
        const CommandOption *option = nullptr;
        // No break: if two entries share a name, the last one wins.
        for (const CommandOption &o : line.options)
            if (!std::strcmp(arg, o.name))
                option = &o;
        if (option && option->flag) {
            *option->flag = true;
            continue;
        }
        if (option) {
            // The value must exist and be non-empty, so -o "" is refused as a missing value.
            if (i + 1 >= argc || !argv[i + 1][0])
                return usageError(line.command, line.missingValue, arg);
            const char *value = argv[++i];
            if (option->take) {
                if (const auto status = option->take(value))
                    return status;
            } else {
                *option->value = QString::fromLocal8Bit(value);
            }
            continue;
        }
        if (line.link) {
            const LinkOptionResult r = takeLinkOption(line.command, argc, argv, i, *line.link, line.bridge);
            if (r == LinkOptionResult::Taken)
                continue;
            if (r == LinkOptionResult::UsageError)
                return 2;
        }
        // A lone "-" is taken as a positional, since arg[1] is then 0; an empty argument also
        // reaches this point.
        if ((arg[0] == '-' && arg[1]) || line.positionals.empty())
            return usageError(line.command, line.unknownOption, arg);
        // The first one still empty: an empty argument leaves its place open.
        QString *slot = nullptr;
        for (QString *p : line.positionals)
            if (!slot && p->isEmpty())
                slot = p;
        if (!slot)
            return usageError(line.command, line.extraPositional, arg);
        *slot = QString::fromLocal8Bit(arg);
    }
    return std::nullopt;
}
