#include "project_checks.h"
#include "eeprom_address.h"

#include "eeprom/eeprom_compare.h"
#include "linkbridge/linkbridge.h"

namespace {


int runStatus(seqprog::RunEnd end)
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

ToolOutcome compareOnOpenLink(const eeprom::EepromImage &project)
{
    ToolOutcome out;
    eeprom::EepromComparison comparison;
    {
        EepromAddress address;
        if (!eeprom::compareWithModule(project, &comparison, &out.message)) {
            out.status = 1;
            return out;
        }
    }
    out.status = comparison.same() ? 0 : kDifferentStatus;
    out.json = eeprom::comparisonJson(comparison) + "\n";
    return out;
}

RunOutcome runOnOpenLink(DeviceLink &device, const ProgramInput &in, const seqprog::AssemblyResult &assembled,
                         const RunRequest &request)
{
    RunOutcome out;
    seqprog::ProgramRun run(device, in.patterns, seqprog::RunClock::steady());
    run.setInterruptChecked(request.intOn);
    if (!run.connect(&out.message, true)) {
        out.status = 1;
        return out;
    }
    // The flag is looked at on every service tick, within the run: nothing
    // outside holds a pointer to the run, and an interruption that came
    // before the run began still ends it at its first tick.
    if (request.interrupt)
        run.sampled = [&run, flag = request.interrupt](const seqprog::TraceSample &) {
            if (flag->load())
                run.interrupt();
        };
    const seqprog::RunResult result = run.run(assembled.image, assembled.addressLines, request.timeoutMs);

    out.status = runStatus(result.end);
    out.message = result.message;
    std::optional<seqprog::RunVerdict> verdict;
    if (request.check) {
        verdict = seqprog::checkRun(result, run.trace().patternBands(), in.patterns, *request.check);
        // A lost link and an interruption keep their own status; a fail
        // never hides behind a pass.
        if (!verdict->pass && (out.status == 0 || out.status == 3))
            out.status = kDifferentStatus;
    }
    out.json = seqprog::runResultJson(result, run.trace(), verdict ? &*verdict : nullptr);
    out.samples = run.trace().samples();
    return out;
}
