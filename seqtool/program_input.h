#pragma once
// What `seqtool assemble` and `seqtool simulate` share: reading a program
// source with the command file, the pattern data file and the language of
// the error texts, assembling it, and printing an assembly error.

#include "i18n/message_catalog.h"
#include "pattern/pattern_table.h"
#include "program/assembler.h"
#include "program/command_table.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

struct ProgramInput {
    QString source;
    QStringList lines;
    CommandTable commands;
    // Without a data file no pattern is defined.
    pattern::PatternTable patterns{};
    MessageCatalog catalog;
};

// An option of a sub-command: a flag (`flag` set) or an option that takes
// the next argument as its value.
struct CommandOption {
    const char *name;
    QString *value = nullptr;
    bool *flag = nullptr;
};

// Prints "seqtool COMMAND: WHAT 'DETAIL' (try --help)"; returns 2.
int usageError(const char *command, const char *what, const char *detail = nullptr);

// Parses "SOURCE [OPTIONS]" (argv[0] is the sub-command): --help or -h sets
// *help, the given options take their values, anything else starting with
// "-" is refused, and exactly one SOURCE is required unless help is asked.
// A usage error is printed and its exit status returned.
std::optional<int> parseSourceCommandLine(const char *command, int argc, char **argv,
                                          std::initializer_list<CommandOption> options, QString *source,
                                          bool *help);

// The folder seqtool lies in: the data files are staged beside it.
QString programFolder();

// Reads the source file, the command file (empty: the one beside seqtool),
// the data file (empty: none) and the language (empty: English beside
// seqtool, which may be missing). On failure the reason is printed as
// "seqtool COMMAND: ..." and the exit status (2) returned.
std::optional<int> readProgramInput(const char *command, const QString &source, const QString &commandFile,
                                    const QString &patternFile, const QString &language, ProgramInput *in);

seqprog::AssemblyResult assembleProgram(const ProgramInput &in);

// SOURCE:LINE: error N: TEXT (LINE from 1; without a line, SOURCE: ...).
void printAssemblyError(const ProgramInput &in, int line, int message, const char *fixedText);
