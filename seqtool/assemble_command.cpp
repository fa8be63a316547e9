// seqtool assemble: assembles a program source file into its image file, as
// the program window's Assemble does, for scripts and production lines.

#include "commands.h"

#include "i18n/message_catalog.h"
#include "pattern/eeprom_data_file.h"
#include "pattern/pattern_table.h"
#include "program/assembler.h"
#include "program/command_table.h"
#include "program/program_files.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool assemble SOURCE [-o IMAGE] [--commands FILE] [--patterns DATAFILE]\n"
        "                        [--language NAME]\n"
        "Assembles a sequencer program source file (.vaz) into its image file (.sdc)\n"
        "and prints the program length.\n\n"
        "Options:\n"
        "  -o IMAGE             image file to write (default: SOURCE with extension .sdc)\n"
        "  --commands FILE      command-definition file\n"
        "                       (default: commands/VAZ_COM.kvr beside seqtool)\n"
        "  --patterns DATAFILE  EEPROM data file (.edt) telling which patterns are defined;\n"
        "                       without it every pattern counts as undefined\n"
        "  --language NAME      language of the error texts: a name from the Language\n"
        "                       folder beside seqtool, or a .mes file (default: English)\n"
        "  --help               show this text\n\n"
        "An error is printed as SOURCE:LINE: error N: TEXT (N the language text number,\n"
        "LINE counted from 1). Exit status: 0 assembled, 1 the program has an error or\n"
        "the image cannot be written, 2 bad usage (an image path that is the source\n"
        "file included) or an unreadable input file.\n",
        out);
}

struct Options {
    QString source;
    QString image;
    QString commands;
    QString patterns;
    QString language;
    bool help = false;
};

int usageError(const char *what, const char *detail = nullptr)
{
    if (detail)
        std::fprintf(stderr, "seqtool assemble: %s '%s' (try --help)\n", what, detail);
    else
        std::fprintf(stderr, "seqtool assemble: %s (try --help)\n", what);
    return 2;
}

// Parses argv[1..]; a usage error is printed and its exit status returned.
std::optional<int> parseOptions(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        QString *target = nullptr;
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            o->help = true;
            continue;
        }
        if (!std::strcmp(arg, "-o"))
            target = &o->image;
        else if (!std::strcmp(arg, "--commands"))
            target = &o->commands;
        else if (!std::strcmp(arg, "--patterns"))
            target = &o->patterns;
        else if (!std::strcmp(arg, "--language"))
            target = &o->language;
        if (target) {
            if (i + 1 >= argc || !argv[i + 1][0])
                return usageError("missing value of", arg);
            *target = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (arg[0] == '-' && arg[1])
            return usageError("unknown option", arg);
        if (!o->source.isEmpty())
            return usageError("more than one SOURCE given:", arg);
        o->source = QString::fromLocal8Bit(arg);
    }
    if (!o->help && o->source.isEmpty())
        return usageError("no SOURCE given");
    return std::nullopt;
}

// The folder seqtool lies in: the data files are staged beside it.
QString programFolder()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString path = self.canonicalFilePath();
    return path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absolutePath();
}

QByteArray local(const QString &s) { return s.toLocal8Bit(); }

// True when both paths name one existing file (symbolic links followed).
bool sameFile(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

int fileError(const char *what, const QString &path, const QString &reason)
{
    std::fprintf(stderr, "seqtool assemble: cannot read %s %s: %s\n", what, local(path).constData(),
                 local(reason).constData());
    return 2;
}

} // namespace

int runAssembleCommand(int argc, char **argv)
{
    Options o;
    if (const auto status = parseOptions(argc, argv, &o))
        return *status;
    if (o.help) {
        printUsage(stdout);
        return 0;
    }
    const QString folder = programFolder();

    // The image replaces its file whole: pointed at the source (-o SOURCE, or
    // a source named *.sdc) it would turn the program text into hex lines.
    const QString imagePath = o.image.isEmpty() ? seqprog::imagePathForSource(o.source) : o.image;
    if (sameFile(imagePath, o.source))
        return usageError("the image file would replace the source file", local(o.source).constData());

    QStringList lines;
    QString error;
    if (!seqprog::readProgramSource(o.source, &lines, &error))
        return fileError("source file", o.source, error);

    const QString commandPath =
        o.commands.isEmpty() ? folder + QLatin1Char('/') + QLatin1String(kCommandFileRelativePath) : o.commands;
    CommandTable commands;
    switch (loadCommandFile(commandPath, &commands)) {
    case CommandFileStatus::Loaded:
        break;
    case CommandFileStatus::NotFound:
        return fileError("command file", commandPath, QStringLiteral("not found or unreadable"));
    case CommandFileStatus::Overflow:
        std::fprintf(stderr, "seqtool assemble: %s: %s\n", local(commandPath).constData(),
                     kCommandTableOverflowMessage);
        return 2;
    }

    // Without a data file the table is a new one: no pattern is defined.
    pattern::PatternTable patterns = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    if (!o.patterns.isEmpty() && !pattern::readEepromDataFile(o.patterns, patterns, nullptr, &error))
        return fileError("data file", o.patterns, error);

    // The error texts. A language named on the command line must exist; the
    // default one may be missing, and errors then show their numbers only.
    MessageCatalog catalog;
    const bool languageIsFile = o.language.contains(QLatin1Char('/')) || o.language.endsWith(QLatin1String(".mes"));
    const LanguageLoadResult language =
        languageIsFile ? LoadLanguageFile(catalog, o.language)
                       : LoadLanguageFile(catalog, folder, o.language.isEmpty() ? QStringLiteral("English") : o.language);
    if (!o.language.isEmpty() && !language.opened)
        return fileError("language file", o.language, QStringLiteral("not found or unreadable"));

    const QByteArray sourceName = local(o.source);
    const auto report = [&](int line, int message, const char *fixedText) {
        const QByteArray prefix = line >= 0 ? sourceName + ':' + QByteArray::number(line + 1) : sourceName;
        if (!message) {
            std::fprintf(stderr, "%s: error: %s\n", prefix.constData(), fixedText);
            return;
        }
        const QByteArray text = catalog.text(message).toUtf8();
        if (text.isEmpty())
            std::fprintf(stderr, "%s: error %d\n", prefix.constData(), message);
        else
            std::fprintf(stderr, "%s: error %d: %s\n", prefix.constData(), message, text.constData());
    };

    const seqprog::AssemblyResult result = seqprog::assemble(
        lines, commands, [&patterns](int n) { return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(patterns[std::size_t(n)]); });
    if (!result.ok) {
        report(result.errorLine, result.errorMessage, result.errorText);
        return 1;
    }

    if (!seqprog::writeProgramImage(imagePath, result.image, &error)) {
        report(-1, seqprog::kMsgImageNotCreated, nullptr);
        std::fprintf(stderr, "seqtool assemble: cannot write %s: %s\n", local(imagePath).constData(),
                     local(error).constData());
        return 1;
    }
    std::printf("%s: program length %d bytes\n", local(imagePath).constData(), result.image.length);
    return 0;
}
