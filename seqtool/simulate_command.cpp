// seqtool simulate: runs the virtual simulation of a sequencer program, as
// the program window's Execution does, and prints where it ended as JSON, so that
// scripts can test programs without the window.

#include "commands.h"

#include "command_line.h"
#include "base/json_text.h"
#include "program_input.h"

#include "program/simulator.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// 100,000 instructions unless --max-steps says otherwise.
constexpr long long kDefaultMaxSteps = 100000;
// The largest value readCount accepts.
constexpr long long kMaxStepsLimit = 1000000000;

// Goes to stdout for --help.
void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool simulate SOURCE [--commands FILE] [--patterns DATAFILE] [--int-on]\n"
        "                        [--max-steps N]\n"
        "Assembles a sequencer program source file (.vaz) and runs it in virtual\n"
        "simulation from address 0: registers, decrements and jumps run, waits take no\n"
        "time, pattern starts and excitation changes do nothing.\n\n"
        "Options:\n"
        "  --commands FILE      command-definition file\n"
        "                       (default: commands/VAZ_COM.kvr, looked up in the\n"
        "                       current folder, beside seqtool, then in the\n"
        "                       installed data folder)\n"
        "  --patterns DATAFILE  EEPROM data file (.edt) telling which patterns are defined;\n"
        "                       without it a pattern start does not assemble\n"
        "  --int-on             the interrupt flag is set: JPI jumps\n"
        "  --max-steps N        stop after N instructions (default 100000)\n"
        "  --help               show this text\n\n"
        "Prints one JSON object:\n"
        "  {\"end\": \"halt\" | \"end-of-image\" | \"step-limit\", \"pc\": P, \"line\": L,\n"
        "   \"steps\": S, \"registers\": [REG0, ..., REG15]}\n"
        "pc is the address where the program stopped (on the halt byte or the end\n"
        "marker), line the source line of that address counted from 1 (null for the\n"
        "end marker), steps the instructions executed (the halt not counted).\n"
        "A jump outside the program ends it as end-of-image.\n\n"
        "Exit status: 0 the program halted, 1 it does not assemble (errors as seqtool\n"
        "assemble prints them), 2 bad usage or an unreadable file, 3 it ran into the\n"
        "end of the image or hit the step limit.\n",
        out);
}

// Only called with non-empty text, so text[0] exists. The first-character test refuses a leading
// sign that toLongLong would take. 0 is allowed: the loop then executes nothing, and ends as halt
// or end-of-image when the first byte says so, otherwise as step-limit.
std::optional<long long> readCount(const QString &text)
{
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok || v < 0 || v > kMaxStepsLimit || !text[0].isDigit())
        return std::nullopt;
    return v;
}

// Virtual simulation: no chip and no window. The link service is never
// ticked, so nothing reaches the device; time does not pass.
seqprog::SimulatorNeeds offlineNeeds(bool intOn)
{
    // The clock never advances, so waits take no time. Every yes/no question is answered with 0,
    // and JPI sees intOn on every check.
    seqprog::SimulatorNeeds needs;
    needs.pumpEvents = [] {};
    needs.clockMs = [] { return int64_t(0); };
    needs.askYesNo = [](int) { return 0; };
    needs.interruptChecked = [intOn] { return intOn; };
    return needs;
}

} // namespace

int runSimulateCommand(int argc, char **argv)
{
    QString source, commands, patterns, maxStepsText;
    bool intOn = false;
    bool help = false;
    if (const auto status = parseCommandLine({.command = "simulate",
                                              .options = {{"--commands", &commands},
                                                          {"--patterns", &patterns},
                                                          {"--max-steps", &maxStepsText},
                                                          {"--int-on", nullptr, &intOn}},
                                              .positionals = {&source},
                                              .extraPositional = "more than one SOURCE given:"},
                                             argc, argv, &help))
        return *status;
    // --help is answered even without a SOURCE.
    if (!help && source.isEmpty())
        return usageError("simulate", "no SOURCE given");
    if (help) {
        printUsage(stdout);
        return 0;
    }
    long long maxSteps = kDefaultMaxSteps;
    if (!maxStepsText.isEmpty()) {
        const auto n = readCount(maxStepsText);
        if (!n)
            return usageError("simulate", "--max-steps takes a whole number from 0 to 1000000000, not",
                              maxStepsText.toLocal8Bit().constData());
        maxSteps = *n;
    }
    ProgramInput in;
    // An empty language passes through readProgramInput's empty-language case, which the header
    // describes as English.
    if (const auto status = readProgramInput("simulate", source, commands, patterns, QString(), &in))
        return *status;
    const seqprog::AssemblyResult result = assembleProgram(in);
    if (!result.ok) {
        printAssemblyError(in, result.errorLine, result.errorMessage, result.errorText);
        return 1;
    }

    LinkbridgeDevice unusedDevice;
    // A caller-ticked service that is never ticked here. The two functions it is given do nothing
    // with the device: one returns an all-zero array, the other ignores its argument.
    LinkService link(unusedDevice,
                     LinkServiceNeeds::withoutWindows([](int) { return std::array<int64_t, 14>{}; }, [](int) {}),
                     LinkService::Ticks::ByCaller);
    seqprog::Simulator sim(link, offlineNeeds(intOn));
    sim.setProgram(result.image, result.addressLines);
    sim.state().started = true;
    sim.reset();
    long long steps = 0;
    const char *end = "step-limit";
    // The byte at pc is tested before each step: 0xFF halts, the end marker ends the image, and
    // only then is the limit applied. A program that reaches its halt exactly at the limit
    // therefore still reports "halt".
    for (;;) {
        const int pc = sim.state().pc;
        // A pc from 0 to image.length inclusive reads the image. Any other pc is treated as the
        // end marker, so a jump outside the program ends as end-of-image.
        const uint8_t byte = pc >= 0 && pc <= result.image.length ? result.image.bytes[std::size_t(pc)]
                                                                   : seqprog::kEndMarker;
        if (byte == 0xFF) {
            end = "halt";
            break;
        }
        if (byte == seqprog::kEndMarker) {
            end = "end-of-image";
            break;
        }
        if (steps >= maxSteps)
            break;
        sim.executeOne();
        ++steps;
    }

    const seqprog::SimulatorState &s = sim.state();
    // A negative line from lineOf becomes null; any other line is reported counted from 1.
    const int line = sim.lineOf(s.pc);
    QList<QByteArray> registers;
    // The registers are written in their stored order as plain integers.
    for (const auto value : s.reg)
        registers.append(jsonText(int(value)));
    const QByteArray out =
        jsonObjectText({{"end", jsonText(QLatin1String(end))},
                        {"pc", jsonText(int(s.pc))},
                        {"line", jsonText(line >= 0 ? QJsonValue(line + 1) : QJsonValue())},
                        {"steps", jsonText(qint64(steps))},
                        {"registers", jsonArrayText(registers)}});
    std::puts(out.constData());
    // Only a halt exits with 0; end-of-image and step-limit both exit with 3.
    return std::strcmp(end, "halt") == 0 ? 0 : 3;
}
