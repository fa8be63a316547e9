/*
 * Writes the pattern table as a CRLF text file of 27 value lines per pattern between '#' marker
 * lines, and reads it back. The reader ignores the markers: it skips empty and '#' lines and
 * assigns the rest by count alone, so the writer never emits a value that is empty or starts with
 * '#'. eepromDataFileProblem walks the full layout as a state machine and reports the first
 * departure; readValidatedEepromDataFile runs it before parsing, while readEepromDataFile parses
 * whatever it gets.
 */
#include "pattern/eeprom_data_file.h"

#include <limits>

#include <QStringView>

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
    // An empty or '#' line would be skipped by the reader and shift every later value by one, so
    // such a value is written as "(null)", which storeValue turns into "0".
    const QString line = oneLine(value);
    if (line.isEmpty() || line.startsWith(u'#'))
        return QStringLiteral("(null)");
    return line;
}

QString directionLine(char direction)
{
    switch (direction) {
    case 'P': case 'M': case 'p': case 'm':
        // Any other byte becomes one space: a non-empty line that the reader counts and stores as
        // direction 0.
        return QString(QChar::fromLatin1(direction));
    default:
        return QStringLiteral(" ");
    }
}

// The leading signed decimal integer of a text (0 when none), as a register
// word: written negative or unsigned, it keeps its low 32 bits.
uint32_t leadingWord(const QString &text)
{
    // E.g. " -1" gives 0xFFFFFFFF, as does "4294967295"; "12abc" gives 12, and text without digits
    // gives 0.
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
    // Most fields are decided by the first character alone; an empty text gives a null QChar,
    // which matches none of the tests.
    const QChar first = firstChar(text);
    switch (valueLine) {
    case 0:
        // Any comment beginning with "_" reads as empty, including text after the underscore; the
        // writer writes an empty comment as "_".
        record.comment = first == u'_' ? QString() : text;
        break;
    case 1: case 2: case 3: case 4: case 5: case 6:
        record.workValues[valueLine - 1] = text == QLatin1String("(null)") ? QStringLiteral("0") : text;
        break;
    case 7:
        // Anything but a leading '0' sets the flag, including "2" or "x".
        record.constantSpeed = first == u'0' ? 0 : 1;
        break;
    case 8:
        record.sCurve = first == u'0' ? 0 : 1;
        break;
    case 9:
        record.halfMagnification = first == u'0' ? 0 : 1;
        break;
    case 10:
        // Only a leading '1' selects STAUD1; every other text selects STAFL.
        record.commandIndex = first == u'1' ? CommandSTAUD1 : CommandSTAFL;
        break;
    case 11:
        // Mode indices 1..6 (0 and anything unreadable select mode 0).
        record.modeIndex = first >= u'1' && first <= u'6' ? first.unicode() - u'0' : 0;
        break;
    case 12:
        record.direction = first == u'M' ? 'M' : first == u'P' ? 'P' : 0;
        break;
    default:
        record.words[valueLine - kFirstWordLine] = leadingWord(text);
        break;
    }
}


// --- Checking that a file is a data file whole ---------------------------

const QString kTitlePrefix = QStringLiteral("#  KVR48 EEPROM set data file");
const QString kPatternMarker = QStringLiteral("# PATTERN ");
const QString kWorkValueMarker = QStringLiteral("#work value");
const QString kRegValueMarker = QStringLiteral("#Reg value");

// What each value line holds, for messages (value line 0 is the comment).
const char *const kValueNames[kValueLinesPerPattern] = {
    "comment", "high speed", "total pulse count", "clock", "start speed", "acceleration time",
    "deceleration time", "constant speed flag", "S-curve flag", "half magnification flag",
    "command index", "mode index", "direction", "RENV2 word", "RENV1 word", "RDS word", "RUS word",
    "RDR word", "RUR word", "RMG word", "RDP word", "RFL word", "RFH1 word", "RFH2 word",
    "RMV word", "RMD word", "RCOM word",
};

// A line as a message shows it: short, control characters as "?".
QString excerpt(const QString &line)
{
    constexpr qsizetype kMax = 40;
    // E.g. a 50-character line shows its first 40 characters, quoted, with "..." before the
    // closing quote.
    QString out = line.left(kMax);
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    return u'\'' + out + (line.size() > kMax ? QStringLiteral("...'") : QStringLiteral("'"));
}

QStringView trimmedRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
        --n;
    // Only the right side is trimmed, so a value with leading blanks fails the form checks.
    return QStringView(text).left(n);
}

// A register word as the writer writes it (signed 32 bits), or unsigned.
bool isRegisterWord(QStringView text)
{
    // One optional '-' and 1..10 digits; '+' and blanks are refused. The range spans int32 minimum
    // to uint32 maximum, so "-2147483648" and "4294967295" pass while "4294967296" fails.
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 10)
        return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    const qlonglong v = text.toLongLong();
    return v >= std::numeric_limits<int32_t>::min() && v <= qlonglong(std::numeric_limits<uint32_t>::max());
}

// Whether a value line (1..26) holds what its position calls for. Work
// values are texts the designer reads leniently, so any text will do.
bool valueHasItsForm(int valueLine, const QString &line)
{
    const QStringView v = trimmedRight(line);
    if (valueLine <= 6)
        return true;
    if (valueLine <= 10)
        return v == u"0" || v == u"1";
    if (valueLine == 11)
        return v.size() == 1 && v[0] >= u'0' && v[0] <= u'6'; // 6 reads back as 6, as the reader takes it
    // A direction written as one space trims to empty and passes.
    if (valueLine == 12)
        return v.isEmpty() || v == u"P" || v == u"M" || v == u"p" || v == u"m";
    return isRegisterWord(v);
}

QString expectedForm(int valueLine)
{
    if (valueLine <= 10)
        return QStringLiteral("0 or 1");
    if (valueLine == 11)
        return QStringLiteral("0 to 6");
    if (valueLine == 12)
        return QStringLiteral("P, M or a blank");
    return QStringLiteral("a 32-bit decimal number");
}

QString atLine(int lineNumber, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(lineNumber).arg(what);
}


} // namespace

QByteArray formatDataFileHeader(const QString &versionText, const char *originLine)
{
    QString out;
    // The validator refuses any header line not starting with '#', and the reader would take such
    // a line as a value, so originLine needs a leading '#'.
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
    // The two-digit number is the form eepromDataFileProblem checks against the block count.
    appendLine(out, QString::asprintf("# PATTERN %02d --------------------------", number));
    appendLine(out, QStringLiteral("#COMMENT-----"));
    const QString comment = oneLine(record.comment);
    // An empty comment line would be skipped and the first work value taken as the comment, hence
    // "_".
    appendLine(out, comment.isEmpty() ? QStringLiteral("_") : comment);
    appendLine(out, QStringLiteral("#work value------"));
    for (const QString &value : record.workValues)
        appendLine(out, workValueLine(value));
    // Flags are written as 0 or 1; command and mode indices are written as stored.
    appendLine(out, QString::number(record.constantSpeed ? 1 : 0));
    appendLine(out, QString::number(record.sCurve ? 1 : 0));
    appendLine(out, QString::number(record.halfMagnification ? 1 : 0));
    appendLine(out, QString::number(record.commandIndex));
    appendLine(out, QString::number(record.modeIndex));
    appendLine(out, directionLine(record.direction));
    appendLine(out, QString());
    appendLine(out, QStringLiteral("#Reg value------"));
    appendLine(out, QString());
    // Words are written as signed 32-bit numbers, so 0xFFFFFFFF appears as -1; leadingWord reads
    // either form back to the same bits.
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
        // Value lines beyond the table are not stored: the walk stops and sets extraIgnored. A
        // short file leaves later patterns, and the rest of a part-read one, as they were.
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

bool hasDataFileHeader(const QByteArray &bytes)
{
    for (const QString &line : textfile::splitTextLines(textfile::decode(bytes))) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(kTitlePrefix))
            return true;
        // The title must come before any non-'#' line or pattern marker; either one first means no
        // header.
        if (!line.startsWith(u'#') || line.startsWith(kPatternMarker))
            return false;
    }
    return false;
}

QString eepromDataFileProblem(const QByteArray &bytes)
{
    // Where the walk through the layout stands: the header, or a block's
    // "# PATTERN" line, "#COMMENT" marker, comment, "#work value" marker,
    // work values and flags (1..12), "#Reg value" marker, words (13..26).
    enum class Next { Header, Pattern, CommentMarker, Comment, WorkMarker, Values, RegMarker, Words };
    Next next = Next::Header;
    bool titleSeen = false;
    // block starts at -1 and rises on each pattern line, so the first pattern is 00.
    int block = -1;
    int valueLine = 0;
    const QStringList lines = textfile::splitTextLines(textfile::decode(bytes));
    const auto expected = [&](int lineNumber, const QString &what, const QString &line) {
        return atLine(lineNumber, QStringLiteral("%1 of pattern %2 expected, found %3")
                                      .arg(what)
                                      .arg(block, 2, 10, QLatin1Char('0'))
                                      .arg(excerpt(line)));
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const int lineNumber = int(i) + 1;
        // The comment is the line after its marker, whatever it holds.
        if (next == Next::Comment) {
            // Checked before the empty-line skip: an empty line here would make the reader take
            // the next line as the comment.
            if (line.isEmpty())
                return atLine(lineNumber, QStringLiteral("empty comment line (an empty comment is written \"_\")"));
            next = Next::WorkMarker;
            continue;
        }
        // Elsewhere empty lines may appear anywhere, since the reader skips them too.
        if (line.isEmpty())
            continue;
        switch (next) {
        case Next::Header:
            if (!line.startsWith(kPatternMarker)) {
                if (!line.startsWith(u'#'))
                    return atLine(lineNumber, QStringLiteral("not a header line of an EEPROM data file: %1").arg(excerpt(line)));
                // Other '#' lines pass in the header; the title may sit anywhere among them before
                // the first pattern.
                titleSeen = titleSeen || line.startsWith(kTitlePrefix);
                continue;
            }
            if (!titleSeen)
                return QStringLiteral("no \"KVR48 EEPROM set data file\" header before the first pattern");
            [[fallthrough]];
        case Next::Pattern: {
            if (!line.startsWith(kPatternMarker))
                return atLine(lineNumber, QStringLiteral("\"# PATTERN %1\" expected, found %2")
                                              .arg(block + 1, 2, 10, QLatin1Char('0'))
                                              .arg(excerpt(line)));
            if (++block >= kPatternCount)
                return atLine(lineNumber, QStringLiteral("more than %1 patterns").arg(kPatternCount));
            const QString number = QString::asprintf("%02d", block);
            const QStringView rest = QStringView(line).mid(kPatternMarker.size());
            // The number must be exactly the block's two digits: for block 1, "# PATTERN 01 ---"
            // passes while "# PATTERN 1" and "# PATTERN 010" fail.
            if (!rest.startsWith(number) || (rest.size() > 2 && rest[2].isDigit()))
                return atLine(lineNumber, QStringLiteral("%1 where pattern %2 belongs").arg(excerpt(line), number));
            next = Next::CommentMarker;
            break;
        }
        case Next::CommentMarker:
            if (!line.startsWith(kCommentMarker))
                return expected(lineNumber, QStringLiteral("\"#COMMENT\""), line);
            next = Next::Comment;
            break;
        case Next::WorkMarker:
            if (!line.startsWith(kWorkValueMarker))
                return expected(lineNumber, QStringLiteral("\"#work value\""), line);
            next = Next::Values;
            valueLine = 1;
            break;
        case Next::RegMarker:
            if (!line.startsWith(kRegValueMarker))
                return expected(lineNumber, QStringLiteral("\"#Reg value\""), line);
            next = Next::Words;
            break;
        case Next::Values:
        case Next::Words:
            // A "#" line here would be skipped and shift every later value.
            if (line.startsWith(u'#') || !valueHasItsForm(valueLine, line)) {
                // valueLine is 1..26 here and indexes kValueNames directly; work values name no
                // form, since any text passes.
                const QString what = QString::fromLatin1(kValueNames[valueLine]);
                return valueLine <= 6 ? expected(lineNumber, QStringLiteral("the ") + what, line)
                                      : expected(lineNumber, QStringLiteral("the %1 (%2)").arg(what, expectedForm(valueLine)), line);
            }
            ++valueLine;
            // After the direction (12) the "#Reg value" marker must follow; after the last word
            // (26), the next pattern line.
            if (valueLine == kFirstWordLine)
                next = Next::RegMarker;
            else if (valueLine == kValueLinesPerPattern)
                next = Next::Pattern;
            break;
        case Next::Comment:
            // Handled before the switch; listed so every state has a case.
            break;
        }
    }
    // Only a completed block may end the file, and all kPatternCount blocks must be present; an
    // empty string means no problem.
    if (next == Next::Header)
        return titleSeen ? QStringLiteral("no pattern in the file")
                         : QStringLiteral("no \"KVR48 EEPROM set data file\" header");
    if (next != Next::Pattern)
        return QStringLiteral("the file ends inside pattern %1").arg(block, 2, 10, QLatin1Char('0'));
    if (block + 1 < kPatternCount)
        return QStringLiteral("%1 of %2 patterns").arg(block + 1).arg(kPatternCount);
    return QString();
}

bool readValidatedEepromDataFile(const QString &path, PatternTable &table, QString *error)
{
    QByteArray bytes;
    if (!textfile::readAll(path, &bytes, error))
        return false;
    // The whole file is checked first, so table changes only when the check passes; the parse
    // summary is then not used.
    const QString problem = eepromDataFileProblem(bytes);
    if (!problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("not an EEPROM data file: ") + problem;
        return false;
    }
    parseEepromDataFile(bytes, table);
    return true;
}

} // namespace pattern
