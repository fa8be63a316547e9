/*
 * Gives C callers compare, run and write operations on a project file. Every entry point returns
 * through finish, which stores the call's JSON and message in file-level buffers; SeqtoolLastJson
 * and SeqtoolLastMessage read those buffers until the next call replaces them. SeqtoolInterrupt
 * sets a flag that the run and write operations watch. Shipped data files are found in the current
 * folder, beside the library, or in its installed data folder.
 */
#include "seqtool_library.h"

#include "program_input.h"
#include "project_checks.h"
#include "project_write.h"

#include "core/data_locations.h"
#include "eeprom/project_image.h"
#include "program/command_table.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cmath>
#include <dlfcn.h>

namespace {

// Cleared at the start of a run or write, so a SeqtoolInterrupt made before either starts is
// dropped.
std::atomic<bool> interruptRequested{false};
QByteArray lastJson;
QByteArray lastMessage;

// Every entry point returns through here, so the buffers always describe the latest call; the
// status passes through unchanged.
int finish(int status, const QByteArray &json, const QString &message)
{
    lastJson = json.trimmed();
    lastMessage = message.toUtf8();
    return status;
}

// The folder this library lies in: the shipped data is beside it in the
// build tree and in the share folder relative to it once installed.
QString libraryFolder()
{
    Dl_info info{};
    // dladdr on an exported function of this library names the shared object file;
    // canonicalFilePath resolves links to the real folder. The result is empty when dladdr gives
    // nothing.
    if (!dladdr(reinterpret_cast<void *>(&SeqtoolLastJson), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath()).absolutePath();
}

// A shipped file: the current folder first (as the programs look), then
// beside the library, then the installed data.
QString shippedFile(const QString &relativePath)
{
    const QString library = libraryFolder();
    QStringList folders{QDir::currentPath()};
    // The installed data folder is reached from the library folder by the relative path
    // KVR48_LIBRARY_TO_DATA, cleaned of "..".
    if (!library.isEmpty())
        folders << library << QDir::cleanPath(library + QStringLiteral("/" KVR48_LIBRARY_TO_DATA));
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(relativePath);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

extern "C" {

int SeqtoolCompareEeprom(const char *projectPath)
{
    // A missing path or an unloadable project gives status 2; otherwise the status comes from the
    // comparison itself.
    if (!projectPath || !*projectPath)
        return finish(2, {}, QStringLiteral("no project file given"));
    eeprom::EepromImage project;
    QString error;
    if (!eeprom::loadProjectImage(QString::fromUtf8(projectPath), &project, &error))
        return finish(2, {}, error);
    const ToolOutcome outcome = compareOnOpenLink(project);
    return finish(outcome.status, outcome.json, outcome.message);
}

int SeqtoolRunProject(const char *projectPath, double timeoutSeconds, int check, double toleranceMs,
                      double tolerancePercent)
{
    interruptRequested.store(false);
    if (!projectPath || !*projectPath)
        return finish(2, {}, QStringLiteral("no project file given"));
    // Bounded to at most 1e7 seconds, whose milliseconds fit easily in int64_t; NaN and infinity
    // are refused.
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds <= 0 || timeoutSeconds > 1e7)
        return finish(2, {}, QStringLiteral("the time-out must be above 0 and at most 1e7 seconds"));
    // Tolerances are checked only when a check is asked for; otherwise they are ignored.
    if (check && (!std::isfinite(toleranceMs) || toleranceMs < 0 || !std::isfinite(tolerancePercent) ||
                  tolerancePercent < 0))
        return finish(2, {}, QStringLiteral("a tolerance is a number of 0 or more"));

    ProgramInput in;
    QString message;
    const QString commands = shippedFile(QLatin1String(kCommandFileRelativePath));
    if (commands.isEmpty())
        return finish(2, {}, QStringLiteral("the command file %1 is found neither in the current folder nor "
                                            "beside libseqtool")
                                 .arg(QLatin1String(kCommandFileRelativePath)));
    // A nonzero return means the program could not be read, with the reason in message.
    if (readProjectProgram("run", QString::fromUtf8(projectPath), &in, &message, commands,
                           shippedFile(QStringLiteral("Language/English.mes"))))
        return finish(2, {}, message);
    const seqprog::AssemblyResult assembled = assembleProgram(in);
    if (!assembled.ok)
        return finish(2, {}, assemblyErrorText(in, assembled.errorLine, assembled.errorMessage, assembled.errorText));

    RunRequest request;
    // The cast truncates toward zero: 2.5 seconds gives 2500 ms.
    request.timeoutMs = int64_t(timeoutSeconds * 1000);
    if (check)
        request.check = seqprog::RunTolerance{toleranceMs, tolerancePercent};
    request.interrupt = &interruptRequested;
    LinkbridgeDevice device;
    const RunOutcome outcome = runOnOpenLink(device, in, assembled, request);
    return finish(outcome.status, outcome.json, outcome.message);
}

int SeqtoolWriteProject(const char *projectPath, int verify, SeqtoolProgress progress, void *context)
{
    interruptRequested.store(false);
    if (!projectPath || !*projectPath)
        return finish(2, {}, QStringLiteral("no project file given"));
    eeprom::EepromImage job;
    QString error;
    if (!eeprom::loadProjectImage(QString::fromUtf8(projectPath), &job, &error))
        return finish(2, {}, error);
    MessageCatalog catalog;
    const QString english = shippedFile(QStringLiteral("Language/English.mes"));
    if (!english.isEmpty())
        LoadLanguageFile(catalog, english);
    ToolTransferUi ui(catalog, nullptr);
    WriteProgress report;
    // The step text is handed over as a UTF-8 pointer that lives only until the callback returns.
    if (progress)
        report = [progress, context](int done, int total, const QString &step) {
            progress(done, total, step.toUtf8().constData(), context);
        };
    const WriteReport written = writeProjectOnOpenLink(job, verify != 0, ui, &interruptRequested, report);
    // Maps the write's result to a status: "written" gives 0, "interrupted" gives
    // kInterruptedStatus, and anything else gives 1.
    const int status = written.result == QLatin1String("written") ? 0
                       : written.result == QLatin1String("interrupted") ? kInterruptedStatus
                                                                         : 1;
    return finish(status, writeReportJson(written), written.message);
}

void SeqtoolInterrupt(void) { interruptRequested.store(true); }

// Each pointer stays valid until the next entry point's finish replaces the buffer.
const char *SeqtoolLastJson(void) { return lastJson.constData(); }
const char *SeqtoolLastMessage(void) { return lastMessage.constData(); }

} // extern "C"
