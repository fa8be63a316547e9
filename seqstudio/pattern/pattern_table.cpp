/*
 * Builds the start-up and new-project tables from the designer's registers, tests a record for use
 * (RCOM word) and for definition (clock and FL work values), maps MOD codes to mode indices, and
 * merges an EEPROM read-back with the table it replaced.
 */
#include "pattern/pattern_table.h"

#include "common/bit_fields.h"

namespace pattern {

DesignRegisters defaultDesignRegisters()
{
    DesignRegisters r;
    r.RENV1 = regmap::kDefaultRenv1;
    r.RENV2 = regmap::kDefaultRenv2;
    r.RMD = regmap::kDefaultRmd;
    return r;
}

bool PatternInUse(const PatternRecord &record)
{
    return record.word(regmap::RCOM) != 0;
}

bool PatternIsDefined(const PatternRecord &record)
{
    // A never-set clock is a null QString and so empty; FL is compared as text, so only exactly
    // "0" counts, and a new-project record with every work value "0" is undefined.
    return !record.workValues[WorkClock].isEmpty() && record.workValues[WorkFL] != QLatin1String("0");
}

PatternTable initialPatternTable(const DesignRegisters &registers)
{
    // Only these three words are set; fill copies this one record into all 32 slots.
    PatternRecord blank;
    blank.setWord(regmap::RENV2, regmap::registerFromDouble(registers.RENV2));
    blank.setWord(regmap::RENV1, regmap::registerFromDouble(registers.RENV1));
    blank.setWord(regmap::RMD, regmap::registerFromDouble(registers.RMD));
    PatternTable table;
    table.fill(blank);
    return table;
}

PatternTable newProjectPatternTable(const DesignRegisters &registers)
{
    PatternTable table = initialPatternTable(registers);
    for (PatternRecord &record : table)
        record.workValues.fill(QStringLiteral("0"));
    return table;
}

int modeIndexOfCode(int modCode)
{
    for (int i = 0; i < int(kModeCodes.size()); ++i)
        if (kModeCodes[i] == modCode)
            return i;
    return -1;
}

bool keepRecordsWithUnchangedWords(PatternTable &readBack, const PatternTable &before)
{
    bool changed = false;
    for (int n = 0; n < kPatternCount; ++n) {
        // A slot whose RCOM is 0 on both sides is restored from `before` even if its other words
        // differ, and is not counted as a change.
        if (readBack[n].words == before[n].words || (!PatternInUse(readBack[n]) && !PatternInUse(before[n])))
            readBack[n] = before[n];
        else
            changed = true;
    }
    return changed;
}

} // namespace pattern
