// seqtool run: runs a project's program in real simulation on a module, as
// the program window's Execution does, without a window; prints how it ended and
// what each pattern did as JSON, and can write the motion trace as CSV.

#include "commands.h"
#include "module_link.h"
#include "program_input.h"

#include "base/text_file.h"
#include "program/program_run.h"
#include "project/project_file.h"
#include "service/device_link.h"

#include <QFileInfo>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr double kDefaultTimeoutSeconds = 600;
constexpr double kMaxTimeoutSeconds = 1e7; // about four months
constexpr int kInterruptedStatus = 130;

void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool run PROJECT.vxj [--simulate[=ADDRESS] | --bridge SELECTOR]\n"
        "                   [--trace FILE.csv] [--timeout SECONDS] [--int-on]\n"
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
        "                        (also when the run fails or times out)\n"
        "  --timeout SECONDS     end the run after this time (default 600)\n"
        "  --int-on              the \"INT on\" box is checked (JPI in virtual\n"
        "                        simulation; in real simulation JPI follows the chip's\n"
        "                        interrupt flag)\n"
        "  --help                show this text\n\n"
        "Prints one JSON object:\n"
        "  {\"end\": \"halt\" | \"end-of-image\" | \"timeout\", \"duration_ms\": T,\n"
        "   \"position\": P, \"steps\": N, \"patterns\": [{\"line\": L, \"pattern\": K,\n"
        "   \"start_ms\": A, \"end_ms\": B, \"pulses\": D, \"planned_ms\": M}, ...]}\n"
        "Times count from the start of the run; position is the chip's position\n"
        "counter (RCUN) at the end, steps the instructions executed, pulses the change\n"
        "of RCUN while the pattern ran, planned_ms the duration the profile computation\n"
        "gives for a positioning pattern (null for any other, e.g. an origin return),\n"
        "line the source line counted from 1. Measured times follow the 100 ms\n"
        "service ticks.\n\n"
        "A run that does not halt by itself (time-out, end of image, Ctrl+C) stops the\n"
        "chip with the STOP command before seqtool ends.\n\n"
        "Exit status: 0 the program halted, 1 it does not assemble or the module\n"
        "failed (no module, the chip not found, the link lost during the run),\n"
        "2 bad usage or an unreadable file, 3 the time-out passed or the program ran\n"
        "into the end of its image, 130 interrupted by Ctrl+C.\n",
        out);
}

struct Options {
    QString project;
    LinkOptions link;
    QString trace;
    double timeoutSeconds = kDefaultTimeoutSeconds;
    bool intOn = false;
    bool help = false;
};

std::optional<int> parseOptions(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            o->help = true;
        } else if (!std::strcmp(arg, "--int-on")) {
            o->intOn = true;
        } else if (!std::strcmp(arg, "--trace") || !std::strcmp(arg, "--timeout")) {
            if (i + 1 >= argc || !*argv[i + 1])
                return usageError("run", "a value is needed after", arg);
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (!std::strcmp(arg, "--trace")) {
                o->trace = value;
                continue;
            }
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutSeconds)
                return usageError("run", "--timeout takes a number of seconds above 0, not", argv[i]);
            o->timeoutSeconds = seconds;
        } else if (const LinkOptionResult r = takeLinkOption("run", argc, argv, i, o->link);
                   r != LinkOptionResult::NotLinkOption) {
            if (r == LinkOptionResult::UsageError)
                return 2;
        } else if (arg[0] == '-' && arg[1]) {
            return usageError("run", "unknown option", arg);
        } else if (o->project.isEmpty()) {
            o->project = QString::fromLocal8Bit(arg);
        } else {
            return usageError("run", "one project only; extra argument", arg);
        }
    }
    if (!o->help && o->project.isEmpty())
        return usageError("run", "no project file given");
    return std::nullopt;
}

// The project file's program source and data file, beside it.
std::optional<int> readProject(const QString &path, ProgramInput *in)
{
    StoredProject stored;
    switch (readProjectFile(path, &stored)) {
    case ProjectReadStatus::NotOpened:
        std::fprintf(stderr, "seqtool run: %s: %s\n", path.toLocal8Bit().constData(), kNotOpenFileMessage);
        return 2;
    case ProjectReadStatus::NotProjectFile:
        std::fprintf(stderr, "seqtool run: %s: not a KVR48 project file\n", path.toLocal8Bit().constData());
        return 2;
    case ProjectReadStatus::Read:
        break;
    }
    const ProjectInfo project{QFileInfo(path).absolutePath(), stored.name, stored.name + ".vxj"};
    return readProgramInput("run", project.filePath(".vaz"), QString(), project.filePath(".edt"), QString(), in);
}

seqprog::ProgramRun *activeRun = nullptr;

extern "C" void onInterrupt(int)
{
    if (activeRun)
        activeRun->interrupt();
}

// Ctrl+C (and a polite kill) end the run through its own loop, which stops
// the chip; the previous handlers come back afterwards.
class InterruptScope {
public:
    explicit InterruptScope(seqprog::ProgramRun &run)
    {
        activeRun = &run;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptScope()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        activeRun = nullptr;
    }

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

QByteArray number(double v)
{
    return QByteArray::number(std::round(v * 100) / 100, 'g', 15);
}

QByteArray resultJson(const seqprog::RunResult &r, const seqprog::MotionTrace &trace)
{
    QByteArray out = "{\"end\": \"" + QByteArray(seqprog::runEndName(r.end)) + "\", \"duration_ms\": " +
                     QByteArray::number(qlonglong(r.durationMs)) +
                     ", \"position\": " + QByteArray::number(qlonglong(r.position)) +
                     ", \"steps\": " + QByteArray::number(r.steps) + ", \"patterns\": [";
    bool first = true;
    for (const seqprog::TimelineBand &b : trace.patternBands()) {
        out += first ? "" : ", ";
        first = false;
        out += "{\"line\": " + (b.line >= 0 ? QByteArray::number(b.line + 1) : QByteArray("null")) +
               ", \"pattern\": " + QByteArray::number(b.pattern) +
               ", \"start_ms\": " + QByteArray::number(qlonglong(b.startMs)) +
               ", \"end_ms\": " + QByteArray::number(qlonglong(b.endMs)) +
               ", \"pulses\": " + QByteArray::number(qlonglong(b.pulses)) +
               ", \"planned_ms\": " + (b.plannedMs ? number(*b.plannedMs) : QByteArray("null")) + "}";
    }
    return out + "]}\n";
}

int exitStatus(seqprog::RunEnd end)
{
    switch (end) {
    case seqprog::RunEnd::Halt: return 0;
    case seqprog::RunEnd::DeviceFailure: return 1;
    case seqprog::RunEnd::Timeout:
    case seqprog::RunEnd::EndOfImage: return 3;
    case seqprog::RunEnd::Interrupted: return kInterruptedStatus;
    }
    return 1;
}

} // namespace

int runRunCommand(int argc, char **argv)
{
    Options o;
    if (const auto status = parseOptions(argc, argv, &o))
        return *status;
    if (o.help) {
        printUsage(stdout);
        return 0;
    }
    ProgramInput in;
    if (const auto status = readProject(o.project, &in))
        return *status;
    const seqprog::AssemblyResult assembled = assembleProgram(in);
    if (!assembled.ok) {
        printAssemblyError(in, assembled.errorLine, assembled.errorMessage, assembled.errorText);
        return 1;
    }

    if (const int status = openModuleLink("run", o.link))
        return status;
    LinkbridgeDevice device;
    seqprog::ProgramRun run(device, in.patterns, seqprog::RunClock::steady());
    run.setInterruptChecked(o.intOn);
    QString message;
    if (!run.connect(&message, true)) {
        std::fprintf(stderr, "seqtool run: %s\n", message.toLocal8Bit().constData());
        device.CloseUsb();
        return 1;
    }
    seqprog::RunResult result;
    {
        InterruptScope interrupts(run);
        result = run.run(assembled.image, assembled.addressLines, int64_t(o.timeoutSeconds * 1000));
    }
    device.CloseUsb();

    int status = exitStatus(result.end);
    if (!result.message.isEmpty())
        std::fprintf(stderr, "seqtool run: %s\n", result.message.toLocal8Bit().constData());
    if (!o.trace.isEmpty()) {
        QString error;
        if (!textfile::writeAtomically(o.trace, seqprog::formatTraceCsv(run.trace().samples()), &error)) {
            std::fprintf(stderr, "seqtool run: cannot write %s: %s\n", o.trace.toLocal8Bit().constData(),
                         error.toLocal8Bit().constData());
            if (status == 0)
                status = 1;
        }
    }
    const QByteArray json = resultJson(result, run.trace());
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return status;
}
