// seqtool run: runs a project's program in real simulation on a module, as
// the program window's Execution does, without a window; prints how it ended and
// what each pattern did as JSON, and can write the motion trace as CSV.

#include "commands.h"
#include "command_line.h"
#include "failure_report.h"
#include "interruption.h"
#include "module_link.h"
#include "program_input.h"
#include "project_checks.h"

#include "base/text_file.h"
#include "program/program_run.h"
#include "program/run_check.h"
#include "service/device_link.h"
#include "service/link_service.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// 600 seconds, which becomes the 600'000 ms that RunRequest uses by default.
constexpr double kDefaultTimeoutSeconds = 600;
// 1e7 s is 1e10 ms once multiplied by 1000, far inside the int64_t range of timeoutMs.
constexpr double kMaxTimeoutSeconds = 1e7; // about four months
// 24 × 60 × 60 × 1000 = 86,400,000 milliseconds.
constexpr double kMaxToleranceMs = 86'400'000; // a day

// Goes to stdout for --help. The shared link options text is placed between the two parts.
void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool run PROJECT.vxj [--simulate[=ADDRESS] | --bridge SELECTOR]\n"
        "                   [--trace FILE.csv] [--timeout SECONDS] [--int-on]\n"
        "                   [--check [--tolerance-ms T] [--tolerance-percent P]]\n"
        "Assembles the project's program (the .vaz file beside the project file) with\n"
        "the project's data file (.edt), connects to the module, finds the chip and\n"
        "runs the program from address 0 in real simulation, as the program window's\n"
        "Execution does: each pattern start sends the pattern to the chip and waits\n"
        "until it has finished, WAITs take their time, excitation changes and\n"
        "interrupts go to the module.\n\n"
        "Options:\n",
        out);
    std::fputs(kLinkOptionsHelp, out);
    std::fputs(
        "  --trace FILE.csv      write one line per service tick (every 100 ms):\n"
        "                        time_ms,position,speed_pps,line,pattern\n"
        "                        (also when the run fails or times out); pattern is\n"
        "                        -1 between patterns, so every column is a whole\n"
        "                        number. A file that cannot be written is refused\n"
        "                        before the module is touched\n"
        "  --timeout SECONDS     end the run after this time (default 600)\n"
        "  --int-on              the \"INT on\" box is checked (JPI in virtual\n"
        "                        simulation; in real simulation JPI follows the chip's\n"
        "                        interrupt flag)\n"
        "  --check               judge the run against the plan (an end-of-line test):\n"
        "                        each positioning pattern passes when its pulses\n"
        "                        (either direction) equal its commanded count (RMV)\n"
        "                        and its measured duration is within T + P % of\n"
        "                        planned_ms; any other pattern passes when the chip\n"
        "                        finished it; the run passes when it ends at its HALT\n"
        "                        and every pattern passes\n"
        "  --tolerance-ms T      the fixed part of the tolerance (default 100, one\n"
        "                        service tick: a measured end follows the tick after\n"
        "                        the chip stopped)\n"
        "  --tolerance-percent P the part proportional to planned_ms (default 5);\n"
        "                        both 0 ask for an exact match\n"
        "  --help                show this text\n\n"
        "Prints one JSON object:\n"
        "  {\"end\": E, \"duration_ms\": T, \"tick_ms\": 100, \"position\": P,\n"
        "   \"steps\": N, \"patterns\": [{\"line\": L, \"pattern\": K, \"start_ms\": A,\n"
        "   \"end_ms\": B, \"pulses\": D, \"planned_ms\": M, \"done\": F}, ...]}\n"
        "E is \"halt\", \"end-of-image\", \"timeout\", \"device-failure\" (the link\n"
        "was lost during the run) or \"interrupted\" (Ctrl+C or SIGTERM).\n"
        "Times count from the start of the run; position is the chip's position\n"
        "counter (RCUN, signed) at the end, steps the instructions executed, pulses\n"
        "the change of RCUN while the pattern ran, planned_ms the duration the profile\n"
        "computation gives for a positioning pattern (null for any other, e.g. an\n"
        "origin return), line the source line counted from 1, done true when the chip\n"
        "reported the pattern finished and false when the run ended while it still\n"
        "ran (its end_ms and pulses are then where it was cut off). Measured times\n"
        "follow the service ticks, every tick_ms milliseconds.\n"
        "With --check the object gains \"verdict\": \"pass\" or \"fail\" and \"reason\"\n"
        "(why it failed, null on a pass) after \"steps\", and each pattern gains\n"
        "\"verdict\" and \"reason\" (what was measured against what).\n\n"
        "A run that does not halt by itself (time-out, end of image, Ctrl+C, SIGTERM)\n"
        "stops the chip with its EMGSP command (0x30, immediate stop) before seqtool\n"
        "ends, as the program window does: the pulses end at once instead of after a\n"
        "deceleration ramp that nobody is left to watch. The Python package sends the\n"
        "same command when a script or a bench test is interrupted.\n\n"
        "Exit status: 0 the program halted, 1 it does not assemble, the module\n"
        "failed (no module, the chip not found, the link lost during the run) or the\n"
        "trace could not be written at the end, 2 bad usage, an unreadable file, a\n"
        "trace file that cannot be written or a bad LINKBRIDGE_SIM_MODULES (nothing\n"
        "sent to the module), 3 the time-out passed or the program ran into the end of\n"
        "its image, 130 interrupted by Ctrl+C or SIGTERM. With --check: 0 the run\n"
        "passed, 4 it failed (also by a time-out or the end of the image), 1 and 130\n"
        "as above, with the verdict \"fail\" printed.\n",
        out);
}

// The tolerances are optional so that "not given" can be told apart from 0, which asks for an
// exact match. Unset ones keep RunTolerance's own defaults.
struct Options {
    QString project;
    LinkOptions link;
    QString trace;
    double timeoutSeconds = kDefaultTimeoutSeconds;
    bool intOn = false;
    bool check = false;
    std::optional<double> toleranceMs;
    std::optional<double> tolerancePercent;
    bool help = false;
};

// Returns the exit status to end with, or nullopt to carry on. --help with no project is allowed
// through.
std::optional<int> parseOptions(int argc, char **argv, Options *o)
{
    // Refuses text that is not a number, infinity, NaN, zero, negative values and anything above
    // 1e7. "0.5" is accepted and later becomes 500 ms.
    const auto takeTimeout = [o](const char *text) -> std::optional<int> {
        bool ok = false;
        const double seconds = QString::fromLocal8Bit(text).toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutSeconds)
            return usageError("run", "--timeout takes a number of seconds above 0, not", text);
        o->timeoutSeconds = seconds;
        return std::nullopt;
    };
    // Builds one parser per option, each with its own limit and target. The message shows the
    // limit without decimals, e.g. "--tolerance-ms takes a number from 0 to 86400000, not abc".
    // The pointers into o stay valid because o outlives the parsing.
    const auto takeTolerance = [](const char *option, double limit, std::optional<double> *into) {
        return [=](const char *text) -> std::optional<int> {
            bool ok = false;
            const double value = QString::fromLocal8Bit(text).toDouble(&ok);
            if (!ok || !std::isfinite(value) || value < 0 || value > limit) {
                const std::string what = std::string(option) + " takes a number from 0 to " +
                                         QString::number(limit, 'f', 0).toStdString() + ", not";
                return usageError("run", what.c_str(), text);
            }
            *into = value;
            return std::nullopt;
        };
    };
    // Any status from the shared parser (bad usage and the like) is returned unchanged.
    if (const auto status = parseCommandLine({.command = "run",
                                              .options = {{"--int-on", nullptr, &o->intOn},
                                                          {"--trace", &o->trace},
                                                          {"--timeout", nullptr, nullptr, takeTimeout},
                                                          {"--check", nullptr, &o->check},
                                                          {"--tolerance-ms", nullptr, nullptr,
                                                           takeTolerance("--tolerance-ms", kMaxToleranceMs, &o->toleranceMs)},
                                                          {"--tolerance-percent", nullptr, nullptr,
                                                           takeTolerance("--tolerance-percent", 1000, &o->tolerancePercent)}},
                                              .link = &o->link,
                                              .positionals = {&o->project},
                                              .extraPositional = "one project only; extra argument",
                                              .missingValue = "a value is needed after"},
                                             argc, argv, &o->help))
        return status;
    if (!o->help && o->project.isEmpty())
        return usageError("run", "no project file given");
    // A tolerance given without --check is refused rather than silently ignored.
    if (!o->check && (o->toleranceMs || o->tolerancePercent))
        return usageError("run", "a tolerance goes with --check");
    return std::nullopt;
}

// Whether the trace can be written where it is asked for: a file is made and
// dropped in its folder, as the final write will, so that a missing or
// read-only folder is refused before the run instead of after it.
bool traceWritable(const QString &path, QString *error)
{
    const QFileInfo info(path);
    // An existing directory or other non-file is refused before QSaveFile is tried on it.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    // QSaveFile opens a temporary file in the target's folder, which is where commit would later
    // need write access.
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        *error = probe.errorString();
        return false;
    }
    probe.cancelWriting(); // an existing trace stays as it is until the run ends
    return true;
}

// The link failed during the run: what ran until then comes from the run's
// own record, the window program's advice (its menus) is left out.
void reportLostLink(const QString &project, const RunOutcome &outcome, const QString &fault)
{
    // Reads back the JSON that runResultJson built, since only the pattern entries' done flags,
    // the duration and the step count are needed.
    const QJsonObject run = QJsonDocument::fromJson(outcome.json).object();
    const QJsonArray patterns = run.value(QLatin1String("patterns")).toArray();
    int finished = 0;
    // Example: three patterns started and the link lost during the third gives "3 pattern(s)
    // started, 2 finished", and the stop warning below is added.
    for (const QJsonValue &p : patterns)
        finished += p.toObject().value(QLatin1String("done")).toBool() ? 1 : 0;
    QString done = QStringLiteral("the program ran %1 ms (%2 instructions); %3 pattern(s) started, %4 finished")
                       .arg(run.value(QLatin1String("duration_ms")).toInteger())
                       .arg(run.value(QLatin1String("steps")).toInteger())
                       .arg(patterns.size())
                       .arg(finished);
    // A pattern still running when the link went means no stop command could reach the chip.
    if (finished < patterns.size())
        done += QStringLiteral("; the chip could not be sent a stop and may still move");
    printLinkFailure("run",
                     QStringLiteral("the link to the module failed: %1 (while running %2)")
                         .arg(fault, QFileInfo(project).fileName()),
                     done,
                     QStringLiteral("check the module's cable and power, then run it again (it starts from the "
                                    "program's first instruction)"));
}

} // namespace

// Everything that can be refused without the module comes first: options, the trace probe, reading
// and assembling. Only then is the link opened, the run made and the link closed. Reports, the
// trace file and the JSON follow.
int runRunCommand(int argc, char **argv)
{
    Options o;
    if (const auto status = parseOptions(argc, argv, &o))
        return *status;
    if (o.help) {
        printUsage(stdout);
        return 0;
    }
    // A trace path that cannot be written ends with 2 before any file is read or anything is sent.
    if (!o.trace.isEmpty()) {
        QString error;
        if (!traceWritable(o.trace, &error)) {
            std::fprintf(stderr, "seqtool run: cannot write %s: %s\n", o.trace.toLocal8Bit().constData(),
                         error.toLocal8Bit().constData());
            return 2;
        }
    }
    ProgramInput in;
    if (const auto status = readProjectProgram("run", o.project, &in))
        return *status;
    const seqprog::AssemblyResult assembled = assembleProgram(in);
    // An assembly error is printed as seqtool assemble does and ends with 1, still before the link
    // is opened.
    if (!assembled.ok) {
        printAssemblyError(in, assembled.errorLine, assembled.errorMessage, assembled.errorText);
        return 1;
    }

    // A nonzero status from opening the link is the command's exit status.
    if (const int status = openModuleLink("run", o.link))
        return status;
    LinkbridgeDevice device;
    RunRequest request;
    // Seconds become whole milliseconds, truncated: 600 gives 600'000 and 1.5 gives 1'500.
    request.timeoutMs = int64_t(o.timeoutSeconds * 1000);
    request.intOn = o.intOn;
    if (o.check) {
        // Starts from RunTolerance's defaults and replaces only the parts given on the command
        // line.
        seqprog::RunTolerance tolerance;
        tolerance.ms = o.toleranceMs.value_or(tolerance.ms);
        tolerance.percent = o.tolerancePercent.value_or(tolerance.percent);
        request.check = tolerance;
    }
    RunOutcome outcome;
    {
        // Ctrl+C (and a polite kill) end the run through its own loop,
        // which stops the chip.
        InterruptScope interrupts;
        // The block limits the InterruptScope to the run itself; the reporting below happens after
        // it has ended.
        request.interrupt = &interruptionFlag();
        outcome = runOnOpenLink(device, in, assembled, request);
    }
    const QString fault = linkFaultText(outcome.message); // before the close forgets it
    device.CloseUsb();

    int status = outcome.status;
    // Status 1 with JSON means the run began and the link was lost during it, so what ran is
    // reported. Status 1 without JSON means connect failed before anything ran. Other statuses
    // print their message, if any, as one line.
    if (status == 1 && !outcome.json.isEmpty())
        reportLostLink(o.project, outcome, fault);
    else if (!outcome.message.isEmpty())
        std::fprintf(stderr, "seqtool run: %s\n", outcome.message.toLocal8Bit().constData());
    if (status == 1 && outcome.json.isEmpty())
        reportLinkFault("run"); // a link that failed before the run began
    // runOnOpenLink only leaves the JSON empty when connecting failed, so neither a trace nor an
    // object is written then.
    if (outcome.json.isEmpty())
        return status; // the chip was not found: nothing ran
    // The trace is written whatever way the run ended, from the samples collected up to that
    // point.
    if (!o.trace.isEmpty()) {
        QString error;
        if (!textfile::writeAtomically(o.trace, seqprog::formatTraceCsv(outcome.samples), &error)) {
            std::fprintf(stderr, "seqtool run: cannot write %s: %s\n", o.trace.toLocal8Bit().constData(),
                         error.toLocal8Bit().constData());
            // Not hidden behind a time-out's 3 or a fail's 4; an interruption keeps its own.
            if (status != kInterruptedStatus)
                status = 1;
        }
    }
    // The JSON comes last, after the trace file has been attempted.
    std::fwrite(outcome.json.constData(), 1, size_t(outcome.json.size()), stdout);
    return status;
}
