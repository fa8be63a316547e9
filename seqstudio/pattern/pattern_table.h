#pragma once
// The 32 motion patterns the user designs, and the designer's working register
// values. GUI-free: the designer window, the data files, the EEPROM transfers
// and the assembler all share these records.

#include <array>
#include <cstdint>

#include <QString>

#include "common/register_map.h"

namespace pattern {

inline constexpr int kPatternCount = 32;
inline constexpr int kPatternWords = regmap::kOperationRegisters; // RENV2..RCOM
inline constexpr int kWorkValueCount = 6;
inline constexpr int kMaxCommentLength = 255;

// The six designer inputs a pattern keeps, in their stored order.
enum WorkValue : int {
    WorkFH = 0,        // high speed, pps
    WorkTotalPulses,   // total pulse count
    WorkClock,         // clock, MHz
    WorkFL,            // start speed, pps
    WorkUpTime,        // acceleration time, ms
    WorkDownTime,      // deceleration time, ms
};

// Start commands of the designer's command list.
enum CommandIndex : int { CommandSTAFL = 0, CommandSTAUD1 = 1 };

// The designer's working values of the chip registers, as floating point.
// All hold whole numbers except RDP, which may carry a fraction until it is
// truncated on use; RENV1, RENV2 and RMD are 32-bit patterns.
struct DesignRegisters {
    double RFL = 0, RFH1 = 0, RMV = 0, RUR = 0, RDR = 0, RMG = 0;
    double RENV1 = 0, RENV2 = 0, RDS = 0, RUS = 0, RDP = 0, RMD = 0, RCOM = 0;
    bool operator==(const DesignRegisters &) const = default;
};

// The designer's registers before any settings file is read.
DesignRegisters defaultDesignRegisters();

struct PatternRecord {
    // Register words in register-map order, RENV2 (index 0) .. RCOM (index 13).
    std::array<uint32_t, kPatternWords> words{};
    QString comment; // empty = none
    // Designer inputs as typed; a null QString is a value that was never set.
    std::array<QString, kWorkValueCount> workValues;
    int constantSpeed = 0;     // 0 or 1
    int sCurve = 0;            // 0 or 1
    int halfMagnification = 0; // 0 or 1
    int commandIndex = 0;      // CommandIndex
    int modeIndex = 0;         // 0..5, index into the designer's mode list
    char direction = 0;        // 'P' plus, 'M' minus, 0 unset

    // Word of a register by its register-map index (regmap::RENV2..RCOM).
    uint32_t word(int registerIndex) const { return words[registerIndex - 1]; }
    void setWord(int registerIndex, uint32_t value) { words[registerIndex - 1] = value; }
    bool operator==(const PatternRecord &) const = default;
};

using PatternTable = std::array<PatternRecord, kPatternCount>;

// A pattern is in use when its RCOM word is not 0 (listed by the grid,
// written into the EEPROM).
bool PatternInUse(const PatternRecord &record);
// A pattern is defined unless its clock work value is empty or its FL work
// value is the text "0" (loading into the designer, assembler references).
bool PatternIsDefined(const PatternRecord &record);

// The table at start-up: RENV2, RENV1 and RMD from the designer's registers,
// every other word 0, no comment, work values never set, flags 0.
PatternTable initialPatternTable(const DesignRegisters &registers);
// The table of a new project: as above with every work value "0".
PatternTable newProjectPatternTable(const DesignRegisters &registers);

// After the module's EEPROM was read back into `readBack`: the EEPROM holds
// only register words, so a record whose fourteen words are those it had
// `before` takes its comment, work values and flags back from `before`, and
// so does one that is in use on neither side (an erased or unused slot reads
// back with words of its own, which nothing uses); a record whose words
// changed keeps what was read. True when the table then differs from `before`.
bool keepRecordsWithUnchangedWords(PatternTable &readBack, const PatternTable &before);

// The MOD code (RMD bits 0-3) of each designer mode index 0..5.
inline constexpr std::array<int, 6> kModeCodes = {0, 1, 3, 4, 5, 6};
// Mode index of a MOD code, or -1 for a code no mode writes.
int modeIndexOfCode(int modCode);

} // namespace pattern
