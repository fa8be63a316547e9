/*
 * Writes or compares the EEPROM of every attached module at once by starting one child copy of
 * this program per module, each pointed at its module with --bridge. Modules are listed, sorted by
 * port, and all children are started under one QEventLoop. A shared running count ends that loop
 * once every child has finished or failed to start, and a ten-minute timer kills any child still
 * running. Child process ids go into a table that the signal handler reads, so SIGINT and SIGTERM
 * reach the children. Afterwards each child's standard error is echoed, led by its selector, and
 * each child's outcome becomes one element of the JSON array printed on standard output.
 */
#include "every_module.h"
#include "interruption.h"
#include "module_link.h"
#include "project_checks.h"

#include "base/json_text.h"

#include "service/bridge_choice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Far beyond a whole EEPROM written and verified; a process still running
// then is stuck and is ended, so that the line does not wait for ever.
constexpr int kProcessLimitMs = 10 * 60 * 1000;

// One module's child: its bridge, the selector passed as --bridge and printed before its messages,
// and the process. timedOut is set when the time limit killed the child, so its message says so
// rather than "ended by a signal".
struct ModuleJob {
    LinkBridgeInfo bridge{};
    QString selector;
    std::unique_ptr<QProcess> process;
    bool timedOut = false;
};

// Process ids the signal handler sends SIGTERM to. Only the first childCount slots are read, and
// each slot is filled before childCount grows past it. Children beyond four times the
// simulated-module maximum are not recorded.
pid_t childPids[LINKBRIDGE_SIM_MODULES_MAX * 4];
volatile sig_atomic_t childCount = 0;

// SIGTERM reaches only this process; Ctrl+C reaches every process of the
// group already. Either way each module's process hears of it and ends its
// write between two patterns with its own "interrupted" result.
void passOnInterruption()
{
    for (sig_atomic_t k = 0; k < childCount; ++k)
        ::kill(childPids[k], SIGTERM);
}

// Ports in the order a person counts them: "1-2" before "1-10".
bool portBefore(const LinkBridgeInfo &a, const LinkBridgeInfo &b)
{
    const char *x = a.port, *y = b.port;
    while (*x && *y) {
        // A run of digits on both sides compares as a number: for "1-2" against "1-10", 1 equals
        // 1, the dashes match, then 2 < 10 puts "1-2" first.
        if (std::isdigit(uchar(*x)) && std::isdigit(uchar(*y))) {
            char *xEnd = nullptr, *yEnd = nullptr;
            const unsigned long m = std::strtoul(x, &xEnd, 10), n = std::strtoul(y, &yEnd, 10);
            if (m != n)
                return m < n;
            x = xEnd;
            y = yEnd;
            continue;
        }
        if (*x != *y)
            return uchar(*x) < uchar(*y);
        ++x;
        ++y;
    }
    // When one port runs out first, that one comes first; fully equal ports fall back to the
    // serial.
    if (*x || *y)
        return !*x;
    return std::strcmp(a.serial, b.serial) < 0;
}

// The last message line; the indented lines of a message (its "done:" and
// "next:") belong to the line before them.
QString lastLine(const QString &text)
{
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // Scans back for the last unindented line, so "failed\n  done: x\n  next: y" gives "failed".
    // When every line is indented the last one is used, and empty text gives an empty string.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (!lines[i].startsWith(u' '))
            return lines[i].trimmed();
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

int printRefusal(const QString &message)
{
    const QJsonObject refusal{{"result", "refused"}, {"exit", 2}, {"message", message}};
    std::printf("%s\n", QJsonDocument(refusal).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 2;
}

int everyModule(EveryModuleAction action, const QStringList &arguments, const LinkOptions &link)
{
    const int simulate = link.simulate;
    // QProcess needs an application object for its notifiers.
    static int argc = 1;
    static char name[] = "seqtool";
    static char *argv[] = {name, nullptr};
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);

    // A nonzero return means the simulated modules cannot be set up, which becomes a refusal with
    // status 2 before any module is touched.
    if (selectSimulatedModule("eeprom", simulate) != 0)
        return printRefusal(QStringLiteral("seqtool eeprom: ") + QString::fromUtf8(LinkBridgeLastError()));
    std::vector<LinkBridgeInfo> listing;
    std::string reason;
    if (!bridgechoice::listBridges(&listing, &reason)) {
        std::fprintf(stderr, "seqtool eeprom: %s\n", reason.c_str());
        return 1;
    }
    // All candidates, since no criteria are given; stable_sort keeps the listing order for modules
    // with the same port and serial.
    std::vector<LinkBridgeInfo> modules = bridgechoice::chooseBridge(listing, {}).candidates;
    std::stable_sort(modules.begin(), modules.end(), portBefore);
    if (modules.empty()) {
        std::fprintf(stderr, "seqtool eeprom: no module attached\n");
        // An empty array still goes to standard output, so a JSON reader sees no modules, with
        // status 1.
        std::fputs("[]\n", stdout);
        return 1;
    }

    std::vector<ModuleJob> jobs(modules.size());
    // Forwards signals to the recorded children; the scope lasts until the function returns.
    InterruptScope interrupts(passOnInterruption);
    childCount = 0;
    QEventLoop loop;
    size_t running = 0;
    for (size_t i = 0; i < modules.size(); ++i) {
        ModuleJob &job = jobs[i];
        job.bridge = modules[i];
        job.selector = QString::fromStdString(bridgechoice::selectorOf(modules[i], modules));
        QStringList childArguments = QStringList{QStringLiteral("eeprom")} + arguments;
        childArguments << QStringLiteral("--bridge") << job.selector;
        if (simulate)
            childArguments << QStringLiteral("--simulate=%1").arg(simulate);
        if (link.waitSeconds > 0)
            childArguments << QStringLiteral("--wait") << link.waitText;
        job.process = std::make_unique<QProcess>();
        // Both lambdas capture running and loop by reference, which stay valid because loop.exec()
        // runs in this frame.
        QObject::connect(job.process.get(), &QProcess::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
        QObject::connect(job.process.get(), &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            // A process that never started sends no finished().
            if (e == QProcess::FailedToStart && --running == 0)
                loop.quit();
        });
        // Counted before start, so that a failure to start, which the errorOccurred handler counts
        // down, has a count to match.
        ++running;
        job.process->start(QCoreApplication::applicationFilePath(), childArguments);
        // A child that did not start has no pid and is not recorded; the pid is stored before
        // childCount grows.
        if (job.process->processId() > 0 && size_t(childCount) < std::size(childPids)) {
            childPids[childCount] = pid_t(job.process->processId());
            childCount = childCount + 1;
        }
    }
    // A signal that came while they started: each hears of it now.
    if (interruptionFlag().load())
        passOnInterruption();
    // After kProcessLimitMs (10 minutes), children still running are marked timedOut and killed,
    // and their finished() signals bring running to zero.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        for (ModuleJob &job : jobs)
            if (job.process->state() != QProcess::NotRunning) {
                job.timedOut = true;
                job.process->kill();
            }
    });
    limit.start(kProcessLimitMs);
    // With nothing left running, no signal would quit the loop, so the loop is entered only while
    // a child is still counted.
    if (running > 0)
        loop.exec();

    // The children have ended, so later signals no longer go to their process ids.
    childCount = 0;
    const bool interrupted = interruptionFlag().load();
    bool allWritten = true;
    bool anyDifferent = false;
    std::fputs("[", stdout);
    for (size_t i = 0; i < jobs.size(); ++i) {
        ModuleJob &job = jobs[i];
        const QString messages = QString::fromLocal8Bit(job.process->readAllStandardError());
        for (const QString &line : messages.split(u'\n', Qt::SkipEmptyParts))
            std::fprintf(stderr, "[%s] %s\n", job.selector.toLocal8Bit().constData(), line.toLocal8Bit().constData());
        const bool started = job.process->error() != QProcess::FailedToStart;
        // Normal only when the child started, was not killed by the timer and exited on its own;
        // otherwise the exit is reported as -1, which counts as neither written nor different.
        const bool normal = started && !job.timedOut && job.process->exitStatus() == QProcess::NormalExit;
        const int exitCode = normal ? job.process->exitCode() : -1;
        const bool written = exitCode == 0;
        const bool different = action == EveryModuleAction::Compare && exitCode == kDifferentStatus;
        // A difference is not a failure: allWritten stays true for it, and anyDifferent later
        // selects kDifferentStatus.
        allWritten = allWritten && (written || different);
        anyDifferent = anyDifferent || different;
        QString message = lastLine(messages);
        // The child's own last line is replaced when it gives no real account: a timeout reads "no
        // end after 10 minutes; stopped" (600000 / 60000).
        if (!started)
            message = QStringLiteral("could not start %1").arg(QCoreApplication::applicationFilePath());
        else if (job.timedOut)
            message = QStringLiteral("no end after %1 minutes; stopped").arg(kProcessLimitMs / 60000);
        else if (!normal)
            message = QStringLiteral("ended by a signal");
        QByteArray text;
        if (action == EveryModuleAction::Write) {
            // The process's own account: what it wrote, whether it verified.
            const QJsonObject report = QJsonDocument::fromJson(job.process->readAllStandardOutput().trimmed()).object();
            // Interrupted when the child says so through its status, or when it died abnormally
            // while this process was interrupted.
            const bool stopped = exitCode == kInterruptedStatus || (!normal && interrupted);
            // Output that does not parse leaves report empty, so the message from standard error
            // stays and no extra members are copied.
            if (report.value(QLatin1String("message")).isString())
                message = report.value(QLatin1String("message")).toString();
            QJsonObject entry{{"serial", QString::fromUtf8(job.bridge.serial)},
                              {"port", QString::fromUtf8(job.bridge.port)},
                              {"result", written ? "written" : stopped ? "interrupted" : "failed"},
                              {"exit", exitCode},
                              {"message", message}};
            for (const char *member : {"patterns_written", "program", "verified"})
                if (report.contains(QLatin1String(member)))
                    entry.insert(QLatin1String(member), report.value(QLatin1String(member)));
            text = QJsonDocument(entry).toJson(QJsonDocument::Compact);
        } else {
            QList<JsonMember> members{{"serial", jsonText(QString::fromUtf8(job.bridge.serial))},
                                      {"port", jsonText(QString::fromUtf8(job.bridge.port))},
                                      {"result", jsonText(QLatin1String(written ? "same" : different ? "different" : "failed"))},
                                      {"exit", jsonText(exitCode)},
                                      {"message", jsonText(message)}};
            text = jsonObjectText(members);
            // The comparison the process printed, as it printed it.
            const QByteArray comparison = job.process->readAllStandardOutput().trimmed();
            // Splices the child's comparison into the entry by dropping the last character of text
            // and the first of comparison, joined by ", ": {"serial":"A",…,"message":"m"} and
            // {"x":1} give {"serial":"A",…,"message":"m", "x":1}. An output of two bytes or fewer,
            // such as {}, adds nothing.
            if ((written || different) && QJsonDocument::fromJson(comparison).isObject() && comparison.size() > 2)
                text = text.chopped(1) + ", " + comparison.mid(1);
        }
        // Each element sits on its own line, indented two spaces, with the comma leading every
        // element after the first.
        std::printf("%s\n  %s", i == 0 ? "" : ",", text.constData());
    }
    std::fputs("\n]\n", stdout);
    std::fflush(stdout);
    // An interruption decides the status ahead of any failure or difference.
    if (interrupted)
        return kInterruptedStatus;
    if (!allWritten)
        return 1;
    return anyDifferent ? kDifferentStatus : 0;
}
