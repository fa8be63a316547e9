#pragma once
// What `seqtool eeprom compare` and `seqtool run` do once the link to the
// module is open, shared with the scripting library (libseqtool), which runs
// them on the link a script opened. Each gives the exit status of the
// command, its JSON and, on a failure, the reason.

#include "program_input.h"

#include "eeprom/project_image.h"
#include "program/program_run.h"
#include "program/run_check.h"
#include "service/device_link.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int kDifferentStatus = 4; // a comparison differs, a checked run fails
inline constexpr int kInterruptedStatus = 130;

struct ToolOutcome {
    int status = 0;
    QByteArray json;  // empty when there is nothing to print
    QString message;  // the reason of a failure
};

// Reads the module's EEPROM (at device address 0, the previous address put
// back) and compares it with the project: 0 same, 4 different, 1 a read
// failed (no JSON then).
ToolOutcome compareOnOpenLink(const eeprom::EepromImage &project);

struct RunRequest {
    int64_t timeoutMs = 600'000;
    bool intOn = false;
    std::optional<seqprog::RunTolerance> check; // set: judge the run
    // Set (from a signal handler or another thread, also before the run
    // starts): the run ends at its next service tick as "interrupted".
    const std::atomic<bool> *interrupt = nullptr;
};

struct RunOutcome : ToolOutcome {
    std::vector<seqprog::TraceSample> samples;
};

// Finds the chip on the open link and runs the assembled program. Status: 0
// halted (and passed, when checked), 1 the chip not found or the link lost,
// 3 time-out or end of image (unchecked), 4 a checked run that failed,
// 130 interrupted (request.interrupt set).
RunOutcome runOnOpenLink(DeviceLink &device, const ProgramInput &in, const seqprog::AssemblyResult &assembled,
                         const RunRequest &request);
