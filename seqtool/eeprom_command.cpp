// seqtool eeprom: writes a project, a data file or a program image file into
// the module's EEPROM, or reads the EEPROM back into files, with the same
// procedures as seqstudio's EEPROM menu.

#include "commands.h"
#include "program_input.h"

#include "app/app_info.h"
#include "app/data_locations.h"
#include "app/eeprom_transfers.h"
#include "i18n/message_catalog.h"
#include "linkbridge/linkbridge.h"
#include "pattern/eeprom_data_file.h"
#include "program/program_files.h"
#include "project/project_file.h"
#include "project/text_file.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool eeprom write PROJECT.vxj      [--simulate[=ADDRESS]] [--verify]\n"
        "       seqtool eeprom write-data FILE.edt    [--simulate[=ADDRESS]] [--verify]\n"
        "       seqtool eeprom write-program FILE.sdc [--simulate[=ADDRESS]] [--verify]\n"
        "       seqtool eeprom read OUT.edt           [--simulate[=ADDRESS]]\n"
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
        "Options:\n"
        "  --simulate[=ADDRESS]  use the simulated module (chip at ADDRESS 1..3, default\n"
        "                        1), its EEPROM kept in simulated-module.eeprom in the\n"
        "                        current folder; without it the USB bridge\n"
        "  --verify              after a write, read the written areas back and compare\n"
        "  --help                show this text\n\n"
        "Messages go to standard error. Exit status: 0 done, 1 a device, transfer or\n"
        "verify failure, 2 bad usage or an unreadable or invalid file.\n",
        out);
}

int usageError(const char *what, const char *detail = nullptr)
{
    if (detail)
        std::fprintf(stderr, "seqtool eeprom: %s '%s' (try --help)\n", what, detail);
    else
        std::fprintf(stderr, "seqtool eeprom: %s (try --help)\n", what);
    return 2;
}

int fileError(const QString &path, const QString &reason)
{
    std::fprintf(stderr, "seqtool eeprom: %s: %s\n", path.toLocal8Bit().constData(),
                 reason.toLocal8Bit().constData());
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
    int simulate = 0;
    bool verify = false;
    bool help = false;
};

std::optional<int> parseOptions(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            o->help = true;
        } else if (!std::strcmp(arg, "--verify")) {
            o->verify = true;
        } else if (!std::strcmp(arg, "--simulate")) {
            o->simulate = 1;
        } else if (!std::strncmp(arg, "--simulate=", 11)) {
            const char *v = arg + 11;
            if (std::strlen(v) != 1 || v[0] < '1' || v[0] > '3')
                return usageError("--simulate takes a chip address 1, 2 or 3, not", v);
            o->simulate = v[0] - '0';
        } else if (arg[0] == '-' && arg[1]) {
            return usageError("unknown option", arg);
        } else if (o->action.isEmpty()) {
            o->action = QString::fromLocal8Bit(arg);
        } else if (o->path.isEmpty()) {
            o->path = QString::fromLocal8Bit(arg);
        } else {
            return usageError("one file only; extra argument", arg);
        }
    }
    if (o->help)
        return std::nullopt;
    static const QStringList actions = {"write", "write-data", "write-program", "read"};
    if (o->action.isEmpty())
        return usageError("no action given");
    if (!actions.contains(o->action))
        return usageError("unknown action", o->action.toLocal8Bit().constData());
    if (o->path.isEmpty())
        return usageError("no file given");
    if (o->action == QLatin1String("read") && o->verify)
        return usageError("--verify goes with a write");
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

bool openLink(int simulate)
{
    if (simulate != 0) {
        const QByteArray file = QDir::current().filePath(QStringLiteral("simulated-module.eeprom")).toLocal8Bit();
        UseSimulatedModule(simulate, file.constData());
    }
    if (InitUsb("Dual RS232 A") != 20) {
        std::fputs("M0017 : USB device is not found.\n", stderr);
        return false;
    }
    // Address 0: every frame is a plain EEPROM instruction.
    SetDevAdd(0);
    return true;
}

int runWrite(const Options &o, ConsoleUi &ui)
{
    WriteJob job;
    if (const int status = prepareWrite(o, &job))
        return status;
    if (!openLink(o.simulate))
        return 1;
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
    if (!openLink(o.simulate))
        return 1;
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
