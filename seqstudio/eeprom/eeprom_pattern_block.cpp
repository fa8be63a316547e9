/*
 * Turns EEPROM pattern slots back into pattern records, and a whole set of slots into the text of
 * a read-back data file. An erased slot becomes a fixed empty pattern. Any other slot is unpacked
 * into register words, and the designer inputs (speeds, ramp times, flags, mode, direction) are
 * recomputed from those words at kModuleClockHz. readBackDataFile formats every slot this way
 * after the read-back header.
 */
#include "eeprom/eeprom_pattern_block.h"

#include <cmath>

#include "common/bit_fields.h"
#include "pattern/eeprom_data_file.h"

namespace eeprom {

namespace {

// The register words an erased slot reads back as.
constexpr uint32_t kErasedRenv1 = 8938176;
constexpr uint32_t kErasedRmd = 4101;

// Truncates toward zero, so callers add 0.5 first to round a positive value to the nearest
// integer.
QString integerText(double v) { return QString::number(static_cast<long long>(std::trunc(v))); }

// Ramp time in ms of a ramp register, its S-curve section register (RUS or
// RDS) and the speed difference.
QString rampTimeText(double deltaF, double ramp, double sCurveSection, bool sCurve)
{
    double t;
    // Example without S-curve: deltaF 1000 and ramp 99 give t = 1000 × 100 × 2 = 200000. Then
    // 200000 × 1000 / 9830400 ≈ 20.35, and adding 0.5 and truncating gives "20" ms.
    if (!sCurve)
        t = deltaF * (ramp + 1) * 2;
    else if (sCurveSection != 0)
        t = (deltaF + 2 * sCurveSection) * (ramp + 1) * 2;
    else
        t = deltaF * (ramp + 1) * 4;
    return integerText(t * 1000 / kModuleClockHz + 0.5);
}

bool isConstantSpeedCommand(uint32_t rcom)
{
    return rcom == regmap::cmd::STAFL || rcom == regmap::cmd::STAFH1 || rcom == regmap::cmd::STAFH2;
}

} // namespace

bool slotIsErased(const regmap::OperationImage &slot)
{
    // Only the RCOM byte decides; the other bytes of the slot are not looked at.
    return slot[regmap::registerInfo(regmap::RCOM)->imageOffset] == 0xFF;
}

pattern::PatternRecord patternFromEepromSlot(const regmap::OperationImage &slot)
{
    pattern::PatternRecord record;
    if (slotIsErased(slot)) {
        record.workValues.fill(QStringLiteral("0"));
        record.setWord(regmap::RENV1, kErasedRenv1);
        record.setWord(regmap::RMD, kErasedRmd);
        return record;
    }

    int64_t values[regmap::kOperationRegisters + 1] = {};
    regmap::unpackOperationImage(slot.data(), values);
    for (int i = 1; i <= regmap::kOperationRegisters; ++i)
        record.setWord(i, static_cast<uint32_t>(values[i]));

    const double rmg = values[regmap::RMG], rfh1 = values[regmap::RFH1], rfl = values[regmap::RFL];
    const uint32_t rmd = record.word(regmap::RMD), rcom = record.word(regmap::RCOM);
    const bool sCurve = regmap::findField(regmap::RMD, "MSMD")->extract(rmd) != 0;
    // Example: rmg 0 gives 9830400 / 8192 = 1200, so rfh1 1000 is shown as FH 1200000. A rate
    // below 1 (rmg above 1199) sets halfMagnification.
    const double rate = kModuleClockHz / ((rmg + 1) * 8192);
    const double deltaF = rfh1 - rfl;

    using namespace pattern;
    record.workValues[WorkFH] = integerText(rfh1 * rate);
    record.workValues[WorkTotalPulses] = QString::number(values[regmap::RMV]);
    record.workValues[WorkClock] = QStringLiteral("9.8304");
    record.workValues[WorkFL] = integerText(rfl * rate);
    record.workValues[WorkUpTime] =
        rampTimeText(deltaF, values[regmap::RUR], values[regmap::RUS], sCurve);
    record.workValues[WorkDownTime] =
        rampTimeText(deltaF, values[regmap::RDR], values[regmap::RDS], sCurve);
    record.constantSpeed = isConstantSpeedCommand(rcom) ? 1 : 0;
    record.sCurve = sCurve ? 1 : 0;
    record.halfMagnification = rate < 1 ? 1 : 0;
    record.commandIndex = isConstantSpeedCommand(rcom) ? CommandSTAFL : CommandSTAUD1;
    const int modeIndex = modeIndexOfCode(int(regmap::findField(regmap::RMD, "MOD")->extract(rmd)));
    // A mode code that modeIndexOfCode does not find gives a negative index, which falls back to
    // mode 0.
    record.modeIndex = modeIndex < 0 ? 0 : modeIndex;
    record.direction = regmap::findField(regmap::RMD, "MDIR")->extract(rmd) ? 'M' : 'P';
    return record;
}

QByteArray readBackDataFile(const std::array<regmap::OperationImage, pattern::kPatternCount> &slotImages,
                            const QString &versionText)
{
    QByteArray out = pattern::formatDataFileHeader(versionText, pattern::kReadBackOriginLine);
    // Erased slots are formatted too, so the file always holds one block for each of the
    // kPatternCount slots.
    for (int n = 0; n < pattern::kPatternCount; ++n)
        out += pattern::formatPatternBlock(n, patternFromEepromSlot(slotImages[n]));
    return out;
}

} // namespace eeprom
