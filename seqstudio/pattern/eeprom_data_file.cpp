#include "pattern/eeprom_data_file.h"

#include <limits>

#include "base/text_file.h"

namespace pattern {

namespace {

constexpr int kValueLinesPerPattern = 27;
constexpr int kFirstWordLine = 13;
const QString kCommentMarker = QStringLiteral("#COMMENT");

void appendLine(QString &out, const QString &line)
{
    out += line;
    out += QLatin1String("\r\n");
}

// A value written on one line: line breaks inside would split it.
QString oneLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// A work value the reader would skip (empty, or starting with "#") is
// written as never set; either way it reads as the number 0.
QString workValueLine(const QString &value)
{
    const QString line = oneLine(value);
    if (line.isEmpty() || line.startsWith(u'#'))
        return QStringLiteral("(null)");
    return line;
}

QString directionLine(char direction)
{
    switch (direction) {
    case 'P': case 'M': case 'p': case 'm':
        return QString(QChar::fromLatin1(direction));
    default:
        return QStringLiteral(" ");
    }
}

// The leading signed decimal integer of a text (0 when none), as a register
// word: written negative or unsigned, it keeps its low 32 bits.
uint32_t leadingWord(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i].unicode() - u'0'); // wraps; only the low 32 bits count
    return static_cast<uint32_t>(negative ? 0 - value : value);
}

QChar firstChar(const QString &text) { return text.isEmpty() ? QChar() : text[0]; }

void storeValue(PatternRecord &record, int valueLine, const QString &text)
{
    const QChar first = firstChar(text);
    switch (valueLine) {
    case 0:
        record.comment = first == u'_' ? QString() : text;
        break;
    case 1: case 2: case 3: case 4: case 5: case 6:
        record.workValues[valueLine - 1] = text == QLatin1String("(null)") ? QStringLiteral("0") : text;
        break;
    case 7:
        record.constantSpeed = first == u'0' ? 0 : 1;
        break;
    case 8:
        record.sCurve = first == u'0' ? 0 : 1;
        break;
    case 9:
        record.halfMagnification = first == u'0' ? 0 : 1;
        break;
    case 10:
        record.commandIndex = first == u'1' ? CommandSTAUD1 : CommandSTAFL;
        break;
    case 11:
        // Mode indices 1..5 (0 and anything unreadable select mode 0).
        record.modeIndex = first >= u'1' && first <= u'5' ? first.unicode() - u'0' : 0;
        break;
    case 12:
        record.direction = first == u'M' ? 'M' : first == u'P' ? 'P' : 0;
        break;
    default:
        record.words[valueLine - kFirstWordLine] = leadingWord(text);
        break;
    }
}


} // namespace

QByteArray formatDataFileHeader(const QString &versionText, const char *originLine)
{
    QString out;
    const QString rule(55, u'#');
    appendLine(out, rule);
    appendLine(out, QStringLiteral("#  KVR48 EEPROM set data file (Ver = %1)").arg(oneLine(versionText)));
    appendLine(out, QString::fromLatin1(originLine));
    appendLine(out, rule);
    appendLine(out, QString());
    return textfile::encode(out);
}

QByteArray formatPatternBlock(int number, const PatternRecord &record)
{
    QString out;
    out.reserve(600);
    appendLine(out, QString());
    appendLine(out, QString::asprintf("# PATTERN %02d --------------------------", number));
    appendLine(out, QStringLiteral("#COMMENT-----"));
    const QString comment = oneLine(record.comment);
    appendLine(out, comment.isEmpty() ? QStringLiteral("_") : comment);
    appendLine(out, QStringLiteral("#work value------"));
    for (const QString &value : record.workValues)
        appendLine(out, workValueLine(value));
    appendLine(out, QString::number(record.constantSpeed ? 1 : 0));
    appendLine(out, QString::number(record.sCurve ? 1 : 0));
    appendLine(out, QString::number(record.halfMagnification ? 1 : 0));
    appendLine(out, QString::number(record.commandIndex));
    appendLine(out, QString::number(record.modeIndex));
    appendLine(out, directionLine(record.direction));
    appendLine(out, QString());
    appendLine(out, QStringLiteral("#Reg value------"));
    appendLine(out, QString());
    for (const uint32_t word : record.words)
        appendLine(out, QString::number(static_cast<int32_t>(word)));
    appendLine(out, QString());
    appendLine(out, QString());
    return textfile::encode(out);
}

QByteArray formatEepromDataFile(const PatternTable &table, const QString &versionText,
                                const char *originLine)
{
    QByteArray out = formatDataFileHeader(versionText, originLine);
    out.reserve(out.size() + kPatternCount * 400);
    for (int n = 0; n < kPatternCount; ++n)
        out += formatPatternBlock(n, table[n]);
    return out;
}

bool writeEepromDataFile(const QString &path, const PatternTable &table,
                         const QString &versionText, QString *error)
{
    return textfile::writeAtomically(path, formatEepromDataFile(table, versionText), error);
}

DataFileReadSummary parseEepromDataFile(const QByteArray &bytes, PatternTable &table)
{
    DataFileReadSummary summary;
    const QString text = textfile::decode(bytes);
    int patternNumber = 0;
    int valueLine = 0;
    bool afterCommentMarker = false;
    for (const QString &line : textfile::splitTextLines(text)) {
        const bool commentByPosition = afterCommentMarker && valueLine == 0 && !line.isEmpty();
        afterCommentMarker = line.startsWith(kCommentMarker);
        if (!commentByPosition && (line.isEmpty() || line.startsWith(u'#')))
            continue;
        if (patternNumber >= kPatternCount) {
            summary.extraIgnored = true;
            break;
        }
        storeValue(table[patternNumber], valueLine, line);
        ++summary.valueLines;
        if (++valueLine == kValueLinesPerPattern) {
            valueLine = 0;
            ++patternNumber;
        }
    }
    return summary;
}

bool readEepromDataFile(const QString &path, PatternTable &table, DataFileReadSummary *summary,
                        QString *error)
{
    QByteArray bytes;
    if (!textfile::readAll(path, &bytes, error))
        return false;
    const DataFileReadSummary result = parseEepromDataFile(bytes, table);
    if (summary)
        *summary = result;
    return true;
}

} // namespace pattern
