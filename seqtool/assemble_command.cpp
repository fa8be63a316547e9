// seqtool assemble: assembles a program source file into its image file, as
// the program window's Assemble does, for scripts and production lines.

#include "commands.h"

#include "command_line.h"
#include "program_input.h"

#include "program/program_files.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <optional>

namespace {

// Printed to stdout only for --help; its exit statuses are the ones runAssembleCommand and its
// refusals give.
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
        "                       (default: commands/VAZ_COM.kvr, looked up in the\n"
        "                       current folder, beside seqtool, then in the\n"
        "                       installed data folder)\n"
        "  --patterns DATAFILE  EEPROM data file (.edt) telling which patterns are defined;\n"
        "                       without it every pattern counts as undefined\n"
        "  --language NAME      language of the error texts: a name from the Language\n"
        "                       folder (looked up as the command file), or a .mes\n"
        "                       file (default: English)\n"
        "  --help               show this text\n\n"
        "An error is printed as SOURCE:LINE: error N: TEXT (N the language text number,\n"
        "LINE counted from 1). Exit status: 0 assembled, 1 the program has an error or\n"
        "the image cannot be written, 2 bad usage (an image path that is the source\n"
        "file included) or an unreadable input file.\n",
        out);
}

// Filled by parseCommandLine through the pointers passed to it; an empty QString means the
// argument was not given.
struct Options {
    QString source;
    QString image;
    QString commands;
    QString patterns;
    QString language;
    bool help = false;
};

// Paths and errors are printed in the local 8-bit encoding, the same one parseCommandLine decodes
// the arguments from.
QByteArray local(const QString &s) { return s.toLocal8Bit(); }

// True when both paths name one existing file (symbolic links followed).
bool sameFile(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a file that does not exist, so an image not yet written never
    // counts as the source; the emptiness test keeps two missing paths from comparing equal.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

int runAssembleCommand(int argc, char **argv)
{
    Options o;
    // Any refusal from the parser (an unknown option, a missing value, a second SOURCE) is already
    // printed; its status is returned as it is.
    if (const auto status = parseCommandLine({.command = "assemble",
                                              .options = {{"-o", &o.image},
                                                          {"--commands", &o.commands},
                                                          {"--patterns", &o.patterns},
                                                          {"--language", &o.language}},
                                              .positionals = {&o.source},
                                              .extraPositional = "more than one SOURCE given:"},
                                             argc, argv, &o.help))
        return *status;
    // --help wins over a missing SOURCE: this check is skipped when help was asked, so "seqtool
    // assemble --help" alone prints the usage.
    if (!o.help && o.source.isEmpty())
        return usageError("assemble", "no SOURCE given");
    if (o.help) {
        printUsage(stdout);
        return 0;
    }
    // The image replaces its file whole: pointed at the source (-o SOURCE, or
    // a source named *.sdc) it would turn the program text into hex lines.
    const QString imagePath = o.image.isEmpty() ? seqprog::imagePathForSource(o.source) : o.image;
    // Checked before any input is read, so this refusal leaves both files untouched.
    if (sameFile(imagePath, o.source))
        return usageError("assemble", "the image file would replace the source file", local(o.source).constData());
    ProgramInput in;
    // Reads the source, the command file, the patterns and the language; a failure has already
    // been reported and its status is returned.
    if (const auto status = readProgramInput("assemble", o.source, o.commands, o.patterns, o.language, &in))
        return *status;
    // Nothing is written while the program has an error, so an existing image stays as it was.
    const seqprog::AssemblyResult result = assembleProgram(in);
    if (!result.ok) {
        printAssemblyError(in, result.errorLine, result.errorMessage, result.errorText);
        return 1;
    }

    QString error;
    if (!seqprog::writeProgramImage(imagePath, result.image, &error)) {
        // Passes -1 as the line, since no source line is at fault; the system's own error text
        // follows on a separate line.
        printAssemblyError(in, -1, seqprog::kMsgImageNotCreated, nullptr);
        std::fprintf(stderr, "seqtool assemble: cannot write %s: %s\n", local(imagePath).constData(),
                     local(error).constData());
        return 1;
    }
    // The length comes from the assembled image that was just written.
    std::printf("%s: program length %d bytes\n", local(imagePath).constData(), result.image.length);
    return 0;
}
