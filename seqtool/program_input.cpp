#include "program_input.h"

#include "core/data_locations.h"
#include "pattern/eeprom_data_file.h"
#include "program/program_files.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

QByteArray local(const QString &s) { return s.toLocal8Bit(); }

int fileError(const char *command, const char *what, const QString &path, const QString &reason)
{
    std::fprintf(stderr, "seqtool %s: cannot read %s %s: %s\n", command, what, local(path).constData(),
                 local(reason).constData());
    return 2;
}

} // namespace

std::optional<int> readProgramInput(const char *command, const QString &source, const QString &commandFile,
                                    const QString &patternFile, const QString &language, ProgramInput *in)
{
    // Shipped data: the current folder, beside seqtool, then the installed data.
    const QString folder = QDir::currentPath();
    in->source = source;
    QString error;
    if (!seqprog::readProgramSource(source, &in->lines, &error))
        return fileError(command, "source file", source, error);

    const QString commandPath =
        commandFile.isEmpty() ? datalocations::DataFilePath(folder, QLatin1String(kCommandFileRelativePath)) : commandFile;
    switch (loadCommandFile(commandPath, &in->commands)) {
    case CommandFileStatus::Loaded:
        break;
    case CommandFileStatus::NotFound:
        return fileError(command, "command file", commandPath, QStringLiteral("not found or unreadable"));
    case CommandFileStatus::Overflow:
        std::fprintf(stderr, "seqtool %s: %s: %s\n", command, local(commandPath).constData(),
                     kCommandTableOverflowMessage);
        return 2;
    }

    in->patterns = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    if (!patternFile.isEmpty() && !pattern::readValidatedEepromDataFile(patternFile, in->patterns, &error))
        return fileError(command, "data file", patternFile, error);

    // A language named on the command line must exist; the default one may
    // be missing, and errors then show their numbers only.
    const bool languageIsFile = language.contains(QLatin1Char('/')) || language.endsWith(QLatin1String(".mes"));
    const LanguageLoadResult loaded =
        languageIsFile ? LoadLanguageFile(in->catalog, language)
                       : LoadLanguageFile(in->catalog, datalocations::LanguageDataFolder(folder), language.isEmpty() ? QStringLiteral("English") : language);
    if (!language.isEmpty() && !loaded.opened)
        return fileError(command, "language file", language, QStringLiteral("not found or unreadable"));
    return std::nullopt;
}

seqprog::AssemblyResult assembleProgram(const ProgramInput &in)
{
    return seqprog::assemble(in.lines, in.commands, [&in](int n) {
        return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(in.patterns[std::size_t(n)]);
    });
}

void printAssemblyError(const ProgramInput &in, int line, int message, const char *fixedText)
{
    const QByteArray source = local(in.source);
    const QByteArray prefix = line >= 0 ? source + ':' + QByteArray::number(line + 1) : source;
    if (!message) {
        std::fprintf(stderr, "%s: error: %s\n", prefix.constData(), fixedText);
        return;
    }
    const QByteArray text = in.catalog.text(message).toUtf8();
    if (text.isEmpty())
        std::fprintf(stderr, "%s: error %d\n", prefix.constData(), message);
    else
        std::fprintf(stderr, "%s: error %d: %s\n", prefix.constData(), message, text.constData());
}
