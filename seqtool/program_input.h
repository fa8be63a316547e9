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

#include <optional>

struct ProgramInput {
    QString source;
    QStringList lines;
    CommandTable commands;
    // Without a data file no pattern is defined.
    pattern::PatternTable patterns{};
    MessageCatalog catalog;
};

// Reads the source file, the command file (empty: the shipped one, looked up
// as datalocations::DataFilePath does), the data file (empty: none) and the
// language (empty: English, which may be missing). On failure the reason is printed as
// "seqtool COMMAND: ..." (or, with `message`, stored there without the
// prefix) and the exit status (2) returned.
std::optional<int> readProgramInput(const char *command, const QString &source, const QString &commandFile,
                                    const QString &patternFile, const QString &language, ProgramInput *in,
                                    QString *message = nullptr);

// The program source (.vaz) and data file (.edt) beside a project file, named
// after the project name it holds, read as readProgramInput does.
std::optional<int> readProjectProgram(const char *command, const QString &projectPath, ProgramInput *in,
                                      QString *message = nullptr, const QString &commandFile = QString(),
                                      const QString &language = QString());

seqprog::AssemblyResult assembleProgram(const ProgramInput &in);

// SOURCE:LINE: error N: TEXT (LINE from 1; without a line, SOURCE: ...).
QString assemblyErrorText(const ProgramInput &in, int line, int message, const char *fixedText);
void printAssemblyError(const ProgramInput &in, int line, int message, const char *fixedText);
