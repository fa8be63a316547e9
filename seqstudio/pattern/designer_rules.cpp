/*
 * Turns the pattern designer's choices into chip register values and back, and judges a design
 * before it runs. composeRmd and commandCode build the RMD and RCOM words that savedRecord writes
 * into a pattern record; loadRegisters and loadedChoices take a record apart again. The word list
 * those share leaves RFH2 to the record. executeFindings and statusLine work on registers already
 * composed, and applyInchingStart overwrites the designer's registers for a ramp-free run.
 */
#include "pattern/designer_rules.h"

#include "common/bit_fields.h"

#include <utility>

namespace pattern {

namespace {

// A display text beginning with X counts as a failing value for the execute checks.
bool startsWithX(const ProfileText &t) { return t.text.startsWith(u'X'); }

int modCode(int modeIndex)
{
    // An index outside kModeCodes gives MOD code 0 instead of reading past the table.
    return modeIndex >= 0 && modeIndex < int(kModeCodes.size()) ? kModeCodes[modeIndex] : 0;
}

} // namespace

uint32_t commandCode(int commandIndex) { return commandIndex == CommandSTAFL ? kRcomSTAFL : kRcomSTAUD1; }

uint32_t composeRmd(double rmd, int modeIndex, bool minus, bool sCurve)
{
    // Clearing bits 0-4 removes both the old MOD code and the direction bit 0x10, so a plus
    // direction needs no explicit clear; e.g. 0x10B5 becomes 0x10A0, and with minus and no S-curve
    // 0x1090 plus the MOD code.
    uint32_t v = regmap::registerFromDouble(rmd) & ~0x1Fu;
    v |= uint32_t(modCode(modeIndex));
    if (minus)
        v |= kMdirBit;
    if (sCurve)
        v |= kMsmdBit;
    else
        v &= ~kMsmdBit;
    return v;
}

std::vector<ExecuteFinding> executeFindings(const ProfileDisplay &display,
                                            const DesignRegisters &registers,
                                            const QString &clockText)
{
    // Masking with 0x4F keeps bits 0-3 and bit 6, so RCOM 0x43 or 0x44 counts as a run with ramps
    // and 0x40 (STAFL) does not; only ramped runs get the ramp-time and FH-above-FL checks.
    const uint32_t c = regmap::registerFromDouble(registers.RCOM) & 0x4F;
    const bool ramps = c == 0x43 || c == 0x44;
    const uint32_t rmd = regmap::registerFromDouble(registers.RMD);
    const double clock = parseDecimalText(clockText);
    const struct {
        bool fails;
        int text;
        bool question;
    } checks[] = {
        {startsWithX(display.RealFHpps), 260, false},
        {startsWithX(display.RealFLpps), 261, false},
        {startsWithX(display.bairitu), 259, false},
        {startsWithX(display.RealRMV), 263, false},
        {startsWithX(display.RealUpSec) && ramps, 264, false},
        {startsWithX(display.RealDwSec) && ramps, 265, false},
        {registers.RFH1 <= registers.RFL && ramps, 262, false},
        // A clock that is not a positive number cannot run the chip either;
        // it gets the same refusal as one above 20 MHz.
        {!clockUsable(clock), 266, false},
        {startsWithX(display.RealTopCnt), 268, true},
        {registers.RUR != registers.RDR && registers.RDR != 0 && (rmd & kMsdpBit) == 0, 267, true},
    };
    // order counts every check, failing or not, so a finding keeps its table position; e.g. only
    // the clock and top-count checks failing gives orders 8 and 9.
    std::vector<ExecuteFinding> out;
    int order = 0;
    for (const auto &check : checks) {
        ++order;
        if (check.fails)
            out.push_back({order, check.text, check.question});
    }
    return out;
}

StatusLine statusLine(uint32_t scmCode, int statusTicks)
{
    // A stopped chip (SCM 0) counts the ticks down: at 6, right after an execute, it gives text
    // 215 and 5 ticks left; below that, text 258 and one tick less. Any other SCM code keeps the
    // count, so the countdown only runs while the chip stands still.
    if (scmCode == 0)
        return {statusTicks == kStatusTicksAfterExecute ? 215 : 258, statusTicks - 1};
    return {regmap::scmTextNumber(scmCode), statusTicks};
}

bool motionBegun(uint32_t scmCode, int64_t position, int64_t positionAtExecute, int64_t speed)
{
    // 2..6: FL run, acceleration, FH run, deceleration, finishing at FL.
    const bool movingCode = scmCode >= 2 && scmCode <= 6;
    return movingCode || speed != 0 || position != positionAtExecute;
}

namespace {

// The record words that hold a design register as it is (RMD and RCOM are
// composed from the designer's choices on save).
constexpr std::pair<int, double DesignRegisters::*> kRecordFields[] = {
    {regmap::RENV2, &DesignRegisters::RENV2}, {regmap::RENV1, &DesignRegisters::RENV1},
    {regmap::RDS, &DesignRegisters::RDS},     {regmap::RUS, &DesignRegisters::RUS},
    {regmap::RDR, &DesignRegisters::RDR},     {regmap::RUR, &DesignRegisters::RUR},
    {regmap::RMG, &DesignRegisters::RMG},     {regmap::RDP, &DesignRegisters::RDP},
    {regmap::RFL, &DesignRegisters::RFL},     {regmap::RFH1, &DesignRegisters::RFH1},
    {regmap::RMV, &DesignRegisters::RMV},
};

} // namespace

PatternRecord savedRecord(const PatternRecord &old, const DesignRegisters &r, const DesignerChoices &c)
{
    // Starting from a copy of old keeps RFH2, the comment and every other field not set below.
    PatternRecord rec = old;
    for (const auto &[index, field] : kRecordFields)
        rec.setWord(index, regmap::registerFromDouble(r.*field));
    // RMD and RCOM are stored as an execute composes them, not as the register set holds them.
    rec.setWord(regmap::RMD, composeRmd(r.RMD, c.modeIndex, c.minus, c.inputs.Scurve));
    rec.setWord(regmap::RCOM, commandCode(c.commandIndex));
    rec.direction = c.minus ? 'M' : 'P';
    rec.workValues = {c.inputs.FHpps, c.inputs.AllPulse, c.inputs.clks,
                      c.inputs.FLpps, c.inputs.UpSec,    c.inputs.DwSec};
    rec.constantSpeed = c.inputs.Const ? 1 : 0;
    rec.sCurve = c.inputs.Scurve ? 1 : 0;
    rec.halfMagnification = c.inputs.bai ? 1 : 0;
    rec.commandIndex = c.commandIndex;
    rec.modeIndex = c.modeIndex;
    return rec;
}

void loadRegisters(const PatternRecord &rec, DesignRegisters &r)
{
    for (const auto &[index, field] : kRecordFields)
        r.*field = rec.word(index);
    r.RMD = rec.word(regmap::RMD);
    r.RCOM = rec.word(regmap::RCOM);
}

DesignerChoices loadedChoices(const PatternRecord &rec)
{
    DesignerChoices c;
    c.inputs.FHpps = rec.workValues[WorkFH];
    c.inputs.AllPulse = rec.workValues[WorkTotalPulses];
    c.inputs.clks = rec.workValues[WorkClock];
    c.inputs.FLpps = rec.workValues[WorkFL];
    c.inputs.UpSec = rec.workValues[WorkUpTime];
    c.inputs.DwSec = rec.workValues[WorkDownTime];
    c.inputs.Const = rec.constantSpeed == 1;
    c.inputs.Scurve = rec.sCurve == 1;
    c.inputs.bai = rec.halfMagnification == 1;
    c.commandIndex = rec.commandIndex == CommandSTAFL ? CommandSTAFL : CommandSTAUD1;
    c.modeIndex = rec.modeIndex >= 0 && rec.modeIndex < int(kModeCodes.size()) ? rec.modeIndex : 0;
    // Only 'P' means plus; 'M', 0 or any other byte reads as minus.
    c.minus = rec.direction != 'P';
    return c;
}

bool passingSpeedValid(int64_t pps) { return pps >= kMinPassingSpeed && pps <= kMaxPassingSpeed; }

void applyInchingStart(DesignRegisters &r, bool minus, bool stepRun, int64_t passingSpeed,
                       int64_t stepCount)
{
    r.RFL = double(passingSpeed);
    r.RMG = 1199;
    r.RCOM = kRcomSTAFL;
    // MSY (bit 12) and MSDP (bit 7) always; MOD 0 continuous or 5 counted.
    r.RMD = 0x1080 | (stepRun ? 0x05 : 0x00) | (minus ? kMdirBit : 0);
    // Only a counted run sets RMV; a continuous run leaves the previous RMV. Nothing here checks
    // the speed range; passingSpeedValid is the separate test.
    if (stepRun)
        r.RMV = double(stepCount);
}

} // namespace pattern

namespace pattern {
// Only the character four from the end is looked at, whatever follows it; a name shorter than four
// characters always gets the extension, e.g. "a.b" becomes "a.b.edt".
QString withDefaultExtension(const QString &path, const QString &extension)
{
    const qsizetype n = path.size();
    if (n >= 4 && path[n - 4] == u'.')
        return path;
    return path + u'.' + extension;
}
} // namespace pattern
