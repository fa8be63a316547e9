// seqtool eeprom: writes a project, a data file or a program image file into
// the module's EEPROM, reads the EEPROM back into files, or compares it with
// a project, with the same procedures as seqstudio's EEPROM menu.

#include "commands.h"
#include "command_line.h"
#include "every_module.h"
#include "project_write.h"
#include "failure_report.h"
#include "interruption.h"
#include "module_link.h"
#include "program_input.h"
#include "project_checks.h"

#include "base/app_info.h"
#include "core/data_locations.h"
#include "eeprom/eeprom_transfers.h"
#include "eeprom/project_image.h"
#include "i18n/message_catalog.h"
#include "linkbridge/linkbridge.h"
#include "program/program_files.h"
#include "base/text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

// Split around kLinkOptionsHelp, so the shared link options text sits between the actions and this
// command's own options.
void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool eeprom write PROJECT.vxj      [LINK] [--verify]\n"
        "       seqtool eeprom write-data FILE.edt    [LINK] [--verify]\n"
        "       seqtool eeprom write-program FILE.sdc [LINK] [--verify]\n"
        "       seqtool eeprom read OUT.edt           [LINK]\n"
        "       seqtool eeprom compare PROJECT.vxj    [LINK]\n"
        "LINK is --simulate[=ADDRESS], --bridge SELECTOR and --wait SECONDS; a write\n"
        "and a compare also take --every-module in place of --bridge.\n"
        "Writes into or reads from the KVR48 module's EEPROM, as seqstudio's\n"
        "\"Write to EEPROM\" and \"Read EEPROM to file\" do.\n\n"
        "  write          the project's patterns in use and its program image (the\n"
        "                 .edt and .sdc files beside the project file, named after\n"
        "                 the project name in it)\n"
        "  write-data     the patterns in use of a data file\n"
        "  write-program  a program image file\n"
        "  read           writes OUT.edt and the program image OUT.sdc (\".edt\" is\n"
        "                 added to a name without extension); existing files are\n"
        "                 replaced whole\n"
        "  compare        reads the module's pattern area, program area and end\n"
        "                 marker and compares them with the project (the slots of\n"
        "                 its patterns in use, its program image, the marker 00 at\n"
        "                 0x0900), writing nothing; prints one JSON object:\n"
        "                 {\"same\": B, \"patterns\": [numbers of the differing\n"
        "                 patterns], \"program\": \"same\"|\"differs\"|\"missing\",\n"
        "                 \"first_difference\": null or {\"area\": \"pattern\"|\"program\"|\n"
        "                 \"marker\", \"address\": A, (\"pattern\": N, \"register\": R |\n"
        "                 \"offset\": I,) \"expected\": X, \"found\": Y}} (bytes and\n"
        "                 addresses as numbers; \"missing\": the marker is not 00, no\n"
        "                 program write ever ended on this module). Slots of\n"
        "                 patterns the project does not use and program bytes past\n"
        "                 its image are left out: a write leaves them as they were\n\n"
        "Options:\n",
        out);
    std::fputs(kLinkOptionsHelp, out);
    std::fputs(
        "  --verify              after a write, read the written areas back and compare\n"
        "  --every-module        write (or compare) every module attached, all at once,\n"
        "                        one process each; prints a JSON array with one object\n"
        "                        per module (serial, port, result \"written\",\n"
        "                        \"failed\" or \"interrupted\", exit, message, and the\n"
        "                        members of the module's own write object below;\n"
        "                        a compare: result \"same\",\n"
        "                        \"different\" or \"failed\", then the members of the\n"
        "                        module's comparison); exit status 1 when any module\n"
        "                        failed or none is attached, else for a compare 4\n"
        "                        when any differs. Refused before any module is\n"
        "                        touched (an unreadable or invalid file, a bad\n"
        "                        LINKBRIDGE_SIM_MODULES), it prints one object\n"
        "                        {\"exit\": 2, \"message\": M, \"result\": \"refused\"}\n"
        "                        and exits with status 2\n"
        "  --help                show this text\n\n"
        "A write of one module prints one JSON object:\n"
        "  {\"message\": M, \"patterns_written\": [numbers], \"program\": P,\n"
        "   \"result\": \"written\"|\"failed\"|\"interrupted\", \"verified\": B}\n"
        "P is \"written\", \"not-written\", \"failed\" (cut off) or \"none\" (no\n"
        "program in the file); verified is true when --verify read everything back\n"
        "the same, false without --verify; M says what failed (null when nothing did).\n"
        "Ctrl+C or SIGTERM ends a write between two patterns: result \"interrupted\",\n"
        "the patterns written until then listed, exit status 130.\n\n"
        "Messages go to standard error. Exit status: 0 done (a compare: the same),\n"
        "1 a device, transfer or verify failure (also: no module, an unknown --bridge,\n"
        "a module in use after --wait, a module lost during a compare, which prints\n"
        "no JSON), 2 bad usage, an unreadable or invalid file (before the link is\n"
        "opened), several modules attached and no --bridge, or a\n"
        "LINKBRIDGE_SIM_MODULES that is not a whole number from 1 to 32, 4 a compare\n"
        "found a difference, 130 a write interrupted by Ctrl+C or SIGTERM.\n",
        out);
}

// The last refusal of a file, for --every-module's JSON.
QString lastFileRefusal;

// action and path are filled as the first and second positional; link receives the link options
// the parser takes.
struct Options {
    QString action;
    QString path;
    LinkOptions link;
    bool verify = false;
    bool everyModule = false;
    bool help = false;
};

// These checks run only after the whole line has parsed and are skipped with --help, so --help
// with a wrong action still prints the usage. The order fixes which message a user sees: a missing
// action before an unknown one, then a missing file, then the option combinations.
std::optional<int> parseOptions(int argc, char **argv, Options *o)
{
    if (const auto status = parseCommandLine({.command = "eeprom",
                                              .options = {{"--verify", nullptr, &o->verify},
                                                          {"--every-module", nullptr, &o->everyModule}},
                                              .link = &o->link,
                                              .positionals = {&o->action, &o->path},
                                              .extraPositional = "one file only; extra argument"},
                                             argc, argv, &o->help))
        return status;
    if (o->help)
        return std::nullopt;
    // Built once for the process, on the first call that gets past --help.
    static const QStringList actions = {"write", "write-data", "write-program", "read", "compare"};
    if (o->action.isEmpty())
        return usageError("eeprom", "no action given");
    if (!actions.contains(o->action))
        return usageError("eeprom", "unknown action", o->action.toLocal8Bit().constData());
    if (o->path.isEmpty())
        return usageError("eeprom", "no file given");
    // --verify reads back what a write sent, so read and compare refuse it.
    if ((o->action == QLatin1String("read") || o->action == QLatin1String("compare")) && o->verify)
        return usageError("eeprom", "--verify goes with a write");
    if (o->action == QLatin1String("read") && o->everyModule)
        return usageError("eeprom", "--every-module goes with a write or a compare (a read names one module with --bridge)");
    // --every-module picks the modules itself; naming one with --bridge contradicts it.
    if (o->everyModule && !o->link.bridge.empty())
        return usageError("eeprom", "--every-module and --bridge exclude each other");
    return std::nullopt;
}

// What a write sends (or a compare expects), read and checked before the
// link is opened; 0 or the exit status.
int prepareImage(const Options &o, eeprom::EepromImage *image)
{
    // The action chooses the loader: write-data a data file, write-program an image file, and
    // write and compare a project. The refusal text is kept in lastFileRefusal for
    // --every-module's JSON and then printed.
    QString error;
    bool read = false;
    if (o.action == QLatin1String("write-data"))
        read = eeprom::loadDataFileImage(o.path, image, &error);
    else if (o.action == QLatin1String("write-program"))
        read = eeprom::loadProgramImageFile(o.path, image, &error);
    else
        read = eeprom::loadProjectImage(o.path, image, &error);
    if (read)
        return 0;
    lastFileRefusal = QStringLiteral("seqtool eeprom: ") + error;
    std::fprintf(stderr, "%s\n", lastFileRefusal.toLocal8Bit().constData());
    // 2, the status of an unreadable or invalid file, returned before any link is opened.
    return 2;
}

// 0 when open, else the exit status.
int openLink(const LinkOptions &link)
{
    // openModuleLink prints its own refusal, and its status passes through unchanged.
    if (const int status = openModuleLink("eeprom", link))
        return status;
    // Address 0: every frame is a plain EEPROM instruction.
    SetDevAdd(0);
    return 0;
}

int runWrite(const Options &o, ToolTransferUi &ui)
{
    eeprom::EepromImage job;
    // The files are checked in this process even with --every-module, so a bad file is refused
    // before any module process starts.
    if (const int status = prepareImage(o, &job)) {
        // A line reading the JSON learns of the refusal there too.
        if (o.everyModule)
            printRefusal(lastFileRefusal);
        return status;
    }
    if (o.everyModule) {
        // The files are good: each module's process writes them again.
        QStringList arguments{o.action, o.path};
        if (o.verify)
            arguments << QStringLiteral("--verify");
        return everyModule(EveryModuleAction::Write, arguments, o.link);
    }
    // Declared outside the block so the report outlives the InterruptScope, which ends before the
    // link is closed and the outcome is printed.
    WriteReport report;
    {
        // From the open on: a Ctrl+C while it waits for a module in use ends
        // the wait, one during the write ends it between two patterns.
        InterruptScope interrupts;
        // A status of 1 while the interruption flag is set means Ctrl+C ended the wait for a
        // module in use; it is reported as kInterruptedStatus rather than as a failure.
        if (const int status = openLink(o.link))
            return interruptionFlag().load() && status == 1 ? kInterruptedStatus : status;
        // The interruption flag lets the write stop between two patterns; the report records what
        // was written until then.
        report = writeProjectOnOpenLink(job, o.verify, ui, &interruptionFlag());
    }
    // Closed once the write returns, whether it was written, failed or was interrupted.
    CloseUsb();
    // The messages name only the file, not its folder.
    const QString what = QFileInfo(o.path).fileName();
    if (report.result == QLatin1String("interrupted")) {
        std::fprintf(stderr, "seqtool eeprom: interrupted (Ctrl+C or SIGTERM) while writing %s: %s\n"
                             "  next: write it again; the module holds part of it\n",
                     what.toLocal8Bit().constData(), doneText(report).toLocal8Bit().constData());
    } else if (!report.linkFault.isEmpty()) {
        printLinkFailure("eeprom", QStringLiteral("the link to the module failed: %1 (while writing %2)").arg(report.linkFault, what),
                         doneText(report),
                         QStringLiteral("check the module's cable and power, then write it again (it is written whole)"));
    }
    // The JSON goes to stdout in every outcome, after the messages on stderr, so a script reads it
    // whether or not the write succeeded.
    std::printf("%s\n", writeReportJson(report).constData());
    if (report.result == QLatin1String("interrupted"))
        return kInterruptedStatus;
    // Any other result, such as failed, gives 1.
    return report.result == QLatin1String("written") ? 0 : 1;
}

int runRead(const Options &o, ToolTransferUi &ui)
{
    // The names are worked out before the link opens; the data file's name may differ from
    // OUT.edt, as the check below reports.
    const eeprom::ReadBackNames names = eeprom::readBackNames(o.path);
    if (const int status = openLink(o.link))
        return status;
    const bool read = eeprom::readEepromToFiles(ui, names, QString::fromLatin1(appinfo::kPcVersion));
    CloseUsb();
    // A failed read gives 1 after the link is closed, with no success message.
    if (!read) {
        reportLinkFault("eeprom");
        return 1;
    }
    // Tells the user when the data file got another name than the one asked for; for example,
    // "seqtool eeprom read out" asks for out.edt.
    if (names.dataPath != seqprog::withDefaultExtension(o.path, ".edt"))
        std::fprintf(stderr, "The data file is %s, so that the program file %s does not replace it.\n",
                     names.dataPath.toLocal8Bit().constData(), names.programPath.toLocal8Bit().constData());
    // Reached only when the read succeeded.
    ui.showMessage(QStringLiteral("Normal end of read data from EEPROM"));
    return 0;
}

int runCompare(const Options &o)
{
    eeprom::EepromImage project;
    // The same refusal as a write: with --every-module the JSON line carries it too.
    if (const int status = prepareImage(o, &project)) {
        if (o.everyModule)
            printRefusal(lastFileRefusal);
        return status;
    }
    if (o.everyModule)
        return everyModule(EveryModuleAction::Compare, {o.action, o.path}, o.link);
    if (const int status = openLink(o.link))
        return status;
    // outcome.status follows the usage text: 0 the same, 4 a difference, 1 the link failed.
    const ToolOutcome outcome = compareOnOpenLink(project);
    const QString fault = linkFaultText(outcome.message); // before the close forgets it
    CloseUsb();
    // Status 1 is the lost link, printed as a link failure with the note that nothing was written;
    // any other message is printed plainly.
    if (outcome.status == 1)
        printLinkFailure("eeprom",
                         QStringLiteral("the link to the module failed: %1 (while comparing it with %2)")
                             .arg(fault, QFileInfo(o.path).fileName()),
                         QStringLiteral("nothing written (a compare only reads); %1").arg(outcome.message),
                         QStringLiteral("check the module's cable and power, then compare again"));
    else if (!outcome.message.isEmpty())
        std::fprintf(stderr, "seqtool eeprom: %s\n", outcome.message.toLocal8Bit().constData());
    // Written byte for byte with its size, so the JSON goes out as it is and no newline is added
    // here.
    std::fwrite(outcome.json.constData(), 1, size_t(outcome.json.size()), stdout);
    return outcome.status;
}

} // namespace

int runEepromCommand(int argc, char **argv)
{
    Options o;
    if (const auto status = parseOptions(argc, argv, &o))
        return *status;
    if (o.help) {
        printUsage(stdout);
        return 0;
    }
    // The catalog is always English, loaded from the language data folder located from the current
    // directory; the transfer procedures take their messages from it.
    MessageCatalog catalog;
    LoadLanguageFile(catalog, datalocations::LanguageDataFolder(QDir::currentPath()), QStringLiteral("English"));
    ToolTransferUi ui(catalog, "seqtool eeprom: ");
    // Dispatch: read and compare have their own runs, and write, write-data and write-program all
    // reach runWrite, which picks its loader through prepareImage.
    if (o.action == QLatin1String("read"))
        return runRead(o, ui);
    if (o.action == QLatin1String("compare"))
        return runCompare(o);
    return runWrite(o, ui);
}
