/*
 * Compares a project's EEPROM image with bytes read from a module and reports the result as JSON
 * or as a message for the user. compareEeprom walks the slots of patterns in use, then the program
 * image, then the marker. Each difference it finds goes to note, which keeps only the one at the
 * lowest address as `first`. compareWithModule reads everything before comparing and compares only
 * when every read succeeded. comparisonJson and comparisonMessage only format an EepromComparison,
 * so they serve either entry point.
 */
#include "eeprom/eeprom_compare.h"

#include "base/json_text.h"
#include "common/register_map.h"

#include <QCoreApplication>
#include <QStringList>

namespace eeprom {

namespace {

regmap::OperationImage packRecord(const pattern::PatternRecord &record)
{
    // Index 0 stays zero: register numbers run from 1 to kOperationRegisters, the one-based layout
    // that packOneBased takes.
    int64_t values[regmap::kOperationRegisters + 1] = {};
    for (int i = 1; i <= regmap::kOperationRegisters; ++i)
        values[i] = record.word(i);
    return regmap::packOneBased(values);
}

const char *registerAtOffset(int offset)
{
    // Registers with a negative imageOffset are skipped. An offset covered by no register gives
    // nullptr, which comparisonJson writes as null. Example: imageOffset 4 with width 3 owns
    // offsets 4, 5 and 6.
    for (const regmap::RegisterInfo &r : regmap::kRegisters)
        if (r.imageOffset >= 0 && offset >= r.imageOffset && offset < r.imageOffset + r.width)
            return r.name;
    return nullptr;
}

// Keeps the difference at the lowest address.
void note(EepromComparison &c, const EepromDifference &d)
{
    // The first call always stores. Later calls replace it only for a strictly lower address, so
    // on a tie the earlier difference stays.
    if (!c.first || d.address < c.first->address)
        c.first = d;
}

} // namespace

const char *programComparisonName(ProgramComparison c)
{
    switch (c) {
    case ProgramComparison::Same: return "same";
    case ProgramComparison::Differs: return "differs";
    case ProgramComparison::Missing: return "missing";
    }
    // Reached only for a value outside the three enumerators.
    return "differs";
}

EepromComparison compareEeprom(const EepromImage &project, const EepromContents &module, uint8_t marker)
{
    EepromComparison c;
    if (project.patterns) {
        for (int n = 0; n < pattern::kPatternCount; ++n) {
            // Unused slots are skipped because a write leaves them as they were.
            if (!pattern::PatternInUse(project.table[n]))
                continue;
            const regmap::OperationImage expected = packRecord(project.table[n]);
            const regmap::OperationImage &found = module.patternSlots[n];
            for (int i = 0; i < regmap::kOperationImageSize; ++i) {
                if (expected[i] == found[i])
                    continue;
                // c.patterns stays ascending and free of repeats because n only grows.
                if (c.patterns.empty() || c.patterns.back() != n)
                    c.patterns.push_back(n);
                EepromDifference d;
                d.area = EepromDifference::Area::Pattern;
                d.address = uint16_t(n * kSlotSize + i);
                d.expected = expected[i];
                d.found = found[i];
                d.pattern = n;
                d.registerName = registerAtOffset(i);
                note(c, d);
                // Only the first differing byte of a slot is recorded. It is the lowest address in
                // that slot, which is all note needs.
                break;
            }
        }
    }
    if (project.program) {
        // Module bytes past the image are not compared, and an image longer than the area is cut
        // to kProgramAreaSize.
        const int length = int(std::min<qsizetype>(project.image.size(), kProgramAreaSize));
        for (int i = 0; i < length; ++i) {
            const auto expected = static_cast<uint8_t>(project.image[i]);
            if (module.program[size_t(i)] == expected)
                continue;
            c.program = ProgramComparison::Differs;
            EepromDifference d;
            d.area = EepromDifference::Area::Program;
            d.address = uint16_t(kProgramAddress + i);
            d.expected = expected;
            d.found = module.program[size_t(i)];
            d.offset = i;
            note(c, d);
            // The first differing byte is the lowest program address, so the rest of the area is
            // not scanned.
            break;
        }
        // Without the marker no program write ever ended here, whatever
        // bytes the area happens to hold.
        if (marker != 0) {
            // Missing replaces a Differs set just above. The marker difference competes in note by
            // its address like any other.
            c.program = ProgramComparison::Missing;
            EepromDifference d;
            d.area = EepromDifference::Area::Marker;
            d.address = kProgramMarkerAddress;
            d.expected = 0;
            d.found = marker;
            note(c, d);
        }
    }
    return c;
}

bool compareWithModule(const EepromImage &project, EepromComparison *out, QString *error)
{
    EepromContents contents;
    uint16_t failedAddress = 0;
    if (!readEepromContents(&contents, &failedAddress)) {
        *error = readFailedMessage(failedAddress);
        return false;
    }
    // A successful read overwrites 0xFF. A failed read returns before the value is used.
    uint8_t marker = 0xFF;
    if (!readProgramMarker(&marker)) {
        *error = readFailedMessage(kProgramMarkerAddress);
        return false;
    }
    *out = compareEeprom(project, contents, marker);
    return true;
}

QByteArray comparisonJson(const EepromComparison &c)
{
    QList<QByteArray> patterns;
    for (int n : c.patterns)
        patterns.append(jsonText(n));
    // This text is inserted raw into the outer object, so a comparison without differences gives
    // "first_difference": null.
    QByteArray first = "null";
    if (c.first) {
        const EepromDifference &d = *c.first;
        QList<JsonMember> members;
        switch (d.area) {
        case EepromDifference::Area::Pattern:
            members = {{"area", jsonText(QStringLiteral("pattern"))},
                       {"address", jsonText(d.address)},
                       {"pattern", jsonText(d.pattern)},
                       {"register", jsonText(d.registerName ? QJsonValue(QLatin1String(d.registerName)) : QJsonValue())}};
            break;
        case EepromDifference::Area::Program:
            members = {{"area", jsonText(QStringLiteral("program"))},
                       {"address", jsonText(d.address)},
                       {"offset", jsonText(d.offset)}};
            break;
        case EepromDifference::Area::Marker:
            members = {{"area", jsonText(QStringLiteral("marker"))}, {"address", jsonText(d.address)}};
            break;
        }
        // expected and found follow the area's own members in every case.
        members.append({"expected", jsonText(d.expected)});
        members.append({"found", jsonText(d.found)});
        first = jsonObjectText(members);
    }
    return jsonObjectText({{"same", jsonText(c.same())},
                           {"patterns", jsonArrayText(patterns)},
                           {"program", jsonText(QLatin1String(programComparisonName(c.program)))},
                           {"first_difference", first}});
}

QString comparisonMessage(const EepromComparison &c)
{
    // A matching result gives a single line. Otherwise a heading line, a pattern line and a
    // program line are joined by newlines.
    if (c.same())
        return QCoreApplication::translate("EepromCompare", "The module holds this project: its patterns in use and its program are the same.");
    QStringList lines{QCoreApplication::translate("EepromCompare", "The module does not hold this project.")};
    if (!c.patterns.empty()) {
        QStringList numbers;
        for (int n : c.patterns)
            numbers.append(QString::number(n));
        lines.append(QCoreApplication::translate("EepromCompare", "Patterns that differ: %1").arg(numbers.join(QStringLiteral(", "))));
    } else {
        lines.append(QCoreApplication::translate("EepromCompare", "The patterns in use are the same."));
    }
    switch (c.program) {
    case ProgramComparison::Same:
        lines.append(QCoreApplication::translate("EepromCompare", "The program is the same."));
        break;
    case ProgramComparison::Differs:
        lines.append(QCoreApplication::translate("EepromCompare", "The program differs."));
        break;
    case ProgramComparison::Missing:
        lines.append(QCoreApplication::translate("EepromCompare", "The module holds no program."));
        break;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace eeprom
