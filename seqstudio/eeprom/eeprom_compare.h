#pragma once
// Does a module hold this project? The module's EEPROM, read back as a
// read-back reads it, compared with what a write of the project would put
// there: the slots of the patterns in use, the program image and the end
// marker. Nothing is written. `seqtool eeprom compare`, the scripting library
// and seqstudio's "Compare with the module" show the same comparison.
//
// Slots of patterns the project does not use, and program area bytes past
// the project's image, are not part of it: a write leaves them as they were.

#include "eeprom/eeprom_transfers.h"
#include "eeprom/project_image.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace eeprom {

enum class ProgramComparison {
    Same,
    Differs,
    Missing, // the end marker is not 0: no program write ever ended on this module
};
// "same", "differs", "missing".
const char *programComparisonName(ProgramComparison c);

// The lowest EEPROM address whose byte is not what the project puts there.
struct EepromDifference {
    enum class Area { Pattern, Program, Marker };
    Area area = Area::Pattern;
    uint16_t address = 0;
    uint8_t expected = 0;
    uint8_t found = 0;
    int pattern = -1;        // Pattern: its number
    const char *registerName = nullptr; // Pattern: the register the byte belongs to
    int offset = -1;         // Program: byte of the image
};

struct EepromComparison {
    std::vector<int> patterns; // patterns in use whose slot differs, ascending
    ProgramComparison program = ProgramComparison::Same;
    std::optional<EepromDifference> first;
    bool same() const { return patterns.empty() && program == ProgramComparison::Same; }
};

// Compares the project with EEPROM contents and the marker byte read back.
EepromComparison compareEeprom(const EepromImage &project, const EepromContents &module, uint8_t marker);

// Reads the module's pattern slots, program area and marker (the link open,
// the device address 0) and compares. False when a read failed, with the
// reason in *error: a half-read module is never compared.
bool compareWithModule(const EepromImage &project, EepromComparison *out, QString *error);

// {"same": B, "patterns": [N, ...], "program": "same"|"differs"|"missing",
//  "first_difference": null | {"area": "pattern", "address": A, "pattern": N,
//  "register": R, "expected": X, "found": Y} | {"area": "program", "address": A,
//  "offset": I, "expected": X, "found": Y} | {"area": "marker", "address": A,
//  "expected": 0, "found": Y}}
QByteArray comparisonJson(const EepromComparison &c);

// What the user is told: the module holds the project, or which patterns
// differ and whether the program differs or is missing.
QString comparisonMessage(const EepromComparison &c);

} // namespace eeprom
