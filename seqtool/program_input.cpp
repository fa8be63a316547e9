/*
 * Gathers what assembling a program needs into one ProgramInput: the source lines, the command
 * table, the pattern table and the message catalogue. They come either from the files named
 * directly or from a project file's name. Each loader returns nullopt on success or 2 on failure.
 * The failure text is printed on stderr, or, when message is non-null, stored there with nothing
 * printed. assembleProgram and the error-text helpers then read the same ProgramInput, using its
 * source name and catalogue to word errors.
 */
#include "program_input.h"

#include "core/data_locations.h"
#include "pattern/eeprom_data_file.h"
#include "program/program_files.h"
#include "project/project_file.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

QByteArray local(const QString &s) { return s.toLocal8Bit(); }

// Prints "seqtool COMMAND: TEXT", or keeps TEXT in *message; returns 2.
int refuse(const char *command, const QString &text, QString *message)
{
    // With a message pointer, as the library passes, nothing goes to stderr and the caller reports
    // the text.
    if (message)
        *message = text;
    else
        std::fprintf(stderr, "seqtool %s: %s\n", command, local(text).constData());
    return 2;
}

// Builds texts such as "cannot read source file PATH: REASON" and returns 2 through refuse.
int fileError(const char *command, const char *what, const QString &path, const QString &reason, QString *message)
{
    return refuse(command, QStringLiteral("cannot read %1 %2: %3").arg(QLatin1String(what), path, reason), message);
}

} // namespace

std::optional<int> readProgramInput(const char *command, const QString &source, const QString &commandFile,
                                    const QString &patternFile, const QString &language, ProgramInput *in,
                                    QString *message)
{
    // Shipped data: the current folder, beside seqtool, then the installed data.
    const QString folder = QDir::currentPath();
    // The source name is stored before anything can fail, so error texts can name it.
    in->source = source;
    QString error;
    if (!seqprog::readProgramSource(source, &in->lines, &error))
        return fileError(command, "source file", source, error, message);

    // An empty commandFile means the shipped command file, looked up from the current folder
    // through the data locations.
    const QString commandPath =
        commandFile.isEmpty() ? datalocations::DataFilePath(folder, QLatin1String(kCommandFileRelativePath)) : commandFile;
    switch (loadCommandFile(commandPath, &in->commands)) {
    case CommandFileStatus::Loaded:
        break;
    case CommandFileStatus::NotFound:
        return fileError(command, "command file", commandPath, QStringLiteral("not found or unreadable"), message);
    // A command file with more entries than the table holds is refused with the path and the fixed
    // overflow text.
    case CommandFileStatus::Overflow:
        return refuse(command, commandPath + QStringLiteral(": ") + QLatin1String(kCommandTableOverflowMessage), message);
    }

    // The table starts from the default design registers. Without a data file, every pattern stays
    // as newProjectPatternTable creates it.
    in->patterns = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    if (!patternFile.isEmpty() && !pattern::readValidatedEepromDataFile(patternFile, in->patterns, &error))
        return fileError(command, "data file", patternFile, error, message);

    // A language named on the command line must exist; the default one may
    // be missing, and errors then show their numbers only.
    const bool languageIsFile = language.contains(QLatin1Char('/')) || language.endsWith(QLatin1String(".mes"));
    const LanguageLoadResult loaded =
        languageIsFile ? LoadLanguageFile(in->catalog, language)
                       : LoadLanguageFile(in->catalog, datalocations::LanguageDataFolder(folder), language.isEmpty() ? QStringLiteral("English") : language);
    // Only a language named on the command line must open. A missing default catalogue is passed
    // over.
    if (!language.isEmpty() && !loaded.opened)
        return fileError(command, "language file", language, QStringLiteral("not found or unreadable"), message);
    return std::nullopt;
}

std::optional<int> readProjectProgram(const char *command, const QString &projectPath, ProgramInput *in,
                                      QString *message, const QString &commandFile, const QString &language)
{
    StoredProject stored;
    switch (readProjectFile(projectPath, &stored)) {
    case ProjectReadStatus::NotOpened:
        return refuse(command, projectPath + QStringLiteral(": ") + QLatin1String(kNotOpenFileMessage), message);
    case ProjectReadStatus::NotProjectFile:
        return refuse(command, projectPath + QStringLiteral(": not a KVR48 project file"), message);
    case ProjectReadStatus::Read:
        break;
    }
    // The project's folder is made absolute. Its source and pattern files are then named from the
    // stored project name with the suffixes .vaz and .edt.
    const ProjectInfo project{QFileInfo(projectPath).absolutePath(), stored.name, stored.name + ".vxj"};
    // The command file and language are passed through, so a project gets the same defaults as a
    // direct source file.
    return readProgramInput(command, project.filePath(".vaz"), commandFile, project.filePath(".edt"), language, in,
                            message);
}

seqprog::AssemblyResult assembleProgram(const ProgramInput &in)
{
    return seqprog::assemble(in.lines, in.commands, [&in](int n) {
        // Tells the assembler whether a pattern number may be used. It is true only for an index
        // inside the table whose pattern is defined, so -1 or kPatternCount gives false.
        return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(in.patterns[std::size_t(n)]);
    });
}

QString assemblyErrorText(const ProgramInput &in, int line, int message, const char *fixedText)
{
    const QString prefix = line >= 0 ? in.source + QLatin1Char(':') + QString::number(line + 1) : in.source;
    // Message number 0 means the assembler gave a fixed text instead of a catalogue number.
    if (!message)
        return prefix + QStringLiteral(": error: ") + QString::fromUtf8(fixedText);
    const QString text = in.catalog.text(message);
    // When the catalogue has no text for the number, as with a missing default language, only the
    // number is shown, as in "error 17".
    if (text.isEmpty())
        return prefix + QStringLiteral(": error %1").arg(message);
    return prefix + QStringLiteral(": error %1: %2").arg(message).arg(text);
}

void printAssemblyError(const ProgramInput &in, int line, int message, const char *fixedText)
{
    // The same text as assemblyErrorText, converted to the local encoding and printed on stderr.
    std::fprintf(stderr, "%s\n", local(assemblyErrorText(in, line, message, fixedText)).constData());
}
