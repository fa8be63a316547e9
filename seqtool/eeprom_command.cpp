// seqtool eeprom: writes a project, a data file or a program image file into
// the module's EEPROM, or reads the EEPROM back into files, with the same
// procedures as seqstudio's EEPROM menu.

#include "commands.h"
#include "command_line.h"
#include "every_module.h"
#include "module_link.h"
#include "program_input.h"

#include "base/app_info.h"
#include "core/data_locations.h"
#include "eeprom/eeprom_transfers.h"
#include "i18n/message_catalog.h"
#include "linkbridge/linkbridge.h"
#include "pattern/eeprom_data_file.h"
#include "program/program_files.h"
#include "project/project_file.h"
#include "base/text_file.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool eeprom write PROJECT.vxj      [LINK] [--verify]\n"
        "       seqtool eeprom write-data FILE.edt    [LINK] [--verify]\n"
        "       seqtool eeprom write-program FILE.sdc [LINK] [--verify]\n"
        "       seqtool eeprom read OUT.edt           [LINK]\n"
        "LINK is --simulate[=ADDRESS], --bridge SELECTOR and --wait SECONDS; a write\n"
        "also takes --every-module in place of --bridge.\n"
        "Writes into or reads from the KVR48 module's EEPROM, as seqstudio's\n"
        "\"Write to EEPROM\" and \"Read EEPROM to file\" do.\n\n"
        "  write          the project's patterns in use and its program image (the\n"
        "                 .edt and .sdc files beside the project file, named after\n"
        "                 the project name in it)\n"
        "  write-data     the patterns in use of a data file\n"
        "  write-program  a program image file\n"
        "  read           writes OUT.edt and the program image OUT.sdc (\".edt\" is\n"
        "                 added to a name without extension); existing files are\n"
        "                 replaced whole\n\n"
        "Options:\n",
        out);
    std::fputs(kLinkOptionsHelp, out);
    std::fputs(
        "  --verify              after a write, read the written areas back and compare\n"
        "  --every-module        write every module attached, all at once, one process\n"
        "                        each; prints a JSON array with one object per module\n"
        "                        (serial, port, result \"written\" or \"failed\", exit,\n"
        "                        message); exit status 1 when any module failed or\n"
        "                        none is attached. Refused before any module is\n"
        "                        touched (an unreadable or invalid file, a bad\n"
        "                        LINKBRIDGE_SIM_MODULES), it prints one object\n"
        "                        {\"exit\": 2, \"message\": M, \"result\": \"refused\"}\n"
        "                        and exits with status 2\n"
        "  --help                show this text\n\n"
        "Messages go to standard error. Exit status: 0 done, 1 a device, transfer or\n"
        "verify failure (also: no module, an unknown --bridge, a module in use after\n"
        "--wait), 2 bad usage, an unreadable or invalid file, several modules\n"
        "attached and no --bridge, or a LINKBRIDGE_SIM_MODULES that is not a whole\n"
        "number from 1 to 32.\n",
        out);
}

// The last refusal of a file, for --every-module's JSON.
QString lastFileRefusal;

int fileError(const QString &path, const QString &reason)
{
    lastFileRefusal = QStringLiteral("seqtool eeprom: %1: %2").arg(path, reason);
    std::fprintf(stderr, "%s\n", lastFileRefusal.toLocal8Bit().constData());
    return 2;
}

// Messages on standard error; the progress box has no counterpart.
class ConsoleUi : public eeprom::TransferUi {
public:
    explicit ConsoleUi(const MessageCatalog &catalog) : catalog_(catalog) {}
    void showMessage(const QString &text) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ++messages;
    }
    void showProgress(const QString &) override {}
    void hideProgress() override {}
    QString languageText(int n) const override
    {
        const QString &t = catalog_.text(n);
        return t.isEmpty() ? QStringLiteral("(message %1)").arg(n) : t;
    }
    int messages = 0;

private:
    const MessageCatalog &catalog_;
};

struct Options {
    QString action;
    QString path;
    LinkOptions link;
    bool verify = false;
    bool everyModule = false;
    bool help = false;
};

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
    static const QStringList actions = {"write", "write-data", "write-program", "read"};
    if (o->action.isEmpty())
        return usageError("eeprom", "no action given");
    if (!actions.contains(o->action))
        return usageError("eeprom", "unknown action", o->action.toLocal8Bit().constData());
    if (o->path.isEmpty())
        return usageError("eeprom", "no file given");
    if (o->action == QLatin1String("read") && o->verify)
        return usageError("eeprom", "--verify goes with a write");
    if (o->action == QLatin1String("read") && o->everyModule)
        return usageError("eeprom", "--every-module goes with a write (a read names one module with --bridge)");
    if (o->everyModule && !o->link.bridge.empty())
        return usageError("eeprom", "--every-module and --bridge exclude each other");
    return std::nullopt;
}

// What a write sends, read and checked before the link is opened.
struct WriteJob {
    bool patterns = false;
    bool program = false;
    pattern::PatternTable table{};
    QByteArray image;
};

int loadDataFile(const QString &path, WriteJob *job)
{
    QString error;
    if (!QFileInfo(path).isFile())
        return fileError(path, QStringLiteral("not a readable file"));
    job->table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    if (!pattern::readValidatedEepromDataFile(path, job->table, &error))
        return fileError(path, error);
    job->patterns = true;
    return 0;
}

int loadImageFile(const QString &path, WriteJob *job)
{
    QString error;
    if (!QFileInfo(path).isFile())
        return fileError(path, QStringLiteral("not a readable file"));
    if (!seqprog::readValidatedProgramImage(path, &job->image, &error))
        return fileError(path, error);
    if (job->image.size() > eeprom::kProgramAreaSize)
        return fileError(path, eeprom::programTooLongMessage(int(job->image.size())));
    job->program = true;
    return 0;
}

int prepareWrite(const Options &o, WriteJob *job)
{
    if (o.action == QLatin1String("write-data"))
        return loadDataFile(o.path, job);
    if (o.action == QLatin1String("write-program"))
        return loadImageFile(o.path, job);
    StoredProject stored;
    switch (readProjectFile(o.path, &stored)) {
    case ProjectReadStatus::NotOpened:
        return fileError(o.path, QString::fromLatin1(kNotOpenFileMessage));
    case ProjectReadStatus::NotProjectFile:
        return fileError(o.path, QStringLiteral("not a KVR48 project file"));
    case ProjectReadStatus::Read:
        break;
    }
    // The files beside the project file, whatever folder line 8 names.
    ProjectInfo project{QFileInfo(o.path).absolutePath(), stored.name, stored.name + ".vxj"};
    if (const int status = loadDataFile(project.filePath(".edt"), job))
        return status;
    return loadImageFile(project.filePath(".sdc"), job);
}

// 0 when open, else the exit status.
int openLink(const LinkOptions &link)
{
    if (const int status = openModuleLink("eeprom", link))
        return status;
    // Address 0: every frame is a plain EEPROM instruction.
    SetDevAdd(0);
    return 0;
}

int runWrite(const Options &o, ConsoleUi &ui)
{
    WriteJob job;
    if (const int status = prepareWrite(o, &job)) {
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
        return writeEveryModule(arguments, o.link);
    }
    if (const int status = openLink(o.link))
        return status;
    int status = 0;
    if (job.patterns && eeprom::writeDefinedPatterns(ui, job.table, false) != 0)
        status = 1;
    if (status == 0 && job.program && eeprom::writeProgramBytes(ui, job.image) != eeprom::ProgramWritten)
        status = 1;
    if (status == 0 && o.verify) {
        if ((job.patterns && !eeprom::verifyPatterns(ui, job.table)) ||
            (job.program && !eeprom::verifyProgram(ui, job.image)))
            status = 1;
    }
    if (status == 0)
        ui.showMessage(ui.languageText(2));
    CloseUsb();
    return status;
}

int runRead(const Options &o, ConsoleUi &ui)
{
    const eeprom::ReadBackNames names = eeprom::readBackNames(o.path);
    if (const int status = openLink(o.link))
        return status;
    const bool read = eeprom::readEepromToFiles(ui, names, QString::fromLatin1(appinfo::kPcVersion));
    CloseUsb();
    if (!read)
        return 1;
    if (names.dataPath != seqprog::withDefaultExtension(o.path, ".edt"))
        std::fprintf(stderr, "The data file is %s, so that the program file %s does not replace it.\n",
                     names.dataPath.toLocal8Bit().constData(), names.programPath.toLocal8Bit().constData());
    ui.showMessage(QStringLiteral("Normal end of read data from EEPROM"));
    return 0;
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
    MessageCatalog catalog;
    LoadLanguageFile(catalog, datalocations::LanguageDataFolder(QDir::currentPath()), QStringLiteral("English"));
    ConsoleUi ui(catalog);
    return o.action == QLatin1String("read") ? runRead(o, ui) : runWrite(o, ui);
}
