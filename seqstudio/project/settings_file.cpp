/*
 * Converts the positional settings file to and from a SettingsFile. Reading decodes the whole
 * file, and CountedLines drops comment lines and cuts very long ones. ParseSettings then gives
 * each remaining line to an item by its 1-based position, so a short file leaves the later items
 * at their defaults. Writing puts the items in that same order with comment lines between them,
 * which keeps the positions ParseSettings expects. Register values are held as doubles and written
 * through SettingsRegisterWord as signed 32-bit decimals.
 */
#include "project/settings_file.h"

#include "i18n/language_folder.h"
#include "base/text_file.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <limits>

namespace {

constexpr int kMaxLineChars = 1999; // a longer line reads as several lines
constexpr int kLanguageLine = 21;
constexpr int kRenv1Line = 22;
constexpr int kFirstRecentLine = 25;
// The module line comes after the ten recent lines: 25 + 2 * 5 = 35.
constexpr int kBridgeLine = kFirstRecentLine + 2 * SettingsFile::kRecentCount;

// Leading blanks, an optional sign and digits; anything else ends the
// number, and text without digits reads 0. Saturates at the 32-bit range.
int32_t ReadSignedDecimal(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // The sum is capped at 2^31 so a long run of digits cannot overflow: "-99999999999" gives
        // -2147483648, and "99999999999" is clamped to 2147483647.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The counted lines of the file: comments dropped, over-long lines split.
// The file is decoded as a whole, so every line has the file's one code.
QStringList CountedLines(const QByteArray &bytes)
{
    const QString text = textfile::decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start);
        qsizetype piece = 0;
        // The do-while makes an empty line still give one empty counted item. A 4500-character
        // line gives pieces at 0, 1999 and 3998, which is three counted lines. A piece that starts
        // with "#" is dropped, even a continuation piece.
        do {
            const QString part = line.mid(piece, kMaxLineChars);
            if (!part.startsWith(QLatin1Char('#')))
                lines.append(part);
            piece += kMaxLineChars;
        } while (piece < line.size());
        // CR LF counts as one break; a lone CR or LF ends a line by itself.
        if (end < text.size() && text[end] == QLatin1Char('\r') && end + 1 < text.size()
            && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

QString Hex32(double value)
{
    // Eight uppercase hex digits, zero-padded: 4229 gives "00001085".
    return QStringLiteral("%1").arg(SettingsRegisterWord(value), 8, 16, QLatin1Char('0')).toUpper();
}

// A text item stays one line, so the items after it keep their positions.
QString OneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString Dec32(double value)
{
    return QString::number(static_cast<int32_t>(SettingsRegisterWord(value)));
}

} // namespace

SettingsFile::SettingsFile() : language(DefaultLanguageName())
{
    hexDisplay.fill(true);
}

uint32_t SettingsRegisterWord(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(value);
    // Values beyond the 64-bit range cannot be register words.
    if (truncated >= 9.2e18 || truncated <= -9.2e18)
        return 0;
    // Past the guard the int64 conversion is defined, and the uint32 cast keeps the low 32 bits,
    // so -1.7 truncates to -1 and becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<int64_t>(truncated));
}

QString SettingsFilePath(const QString &directory)
{
    return QDir(directory).filePath(QString::fromLatin1(kSettingsFileName));
}

SettingsFile ParseSettings(const QByteArray &bytes)
{
    SettingsFile settings;
    const QStringList lines = CountedLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const QString &line = lines[i];
        if (number <= SettingsFile::kRegisterCount) {
            // Line numbers 1..20 map straight onto hexDisplay indices 1..20; any text but "hex"
            // means decimal.
            settings.hexDisplay[number] = line == QLatin1String("hex");
        } else if (number == kLanguageLine) {
            settings.language = line;
        } else if (number < kFirstRecentLine) {
            const double value = ReadSignedDecimal(line);
            if (number == kRenv1Line)
                settings.renv1Default = value;
            else if (number == kRenv1Line + 1)
                settings.renv2Default = value;
            else
                settings.rmdDefault = value;
        } else if (number < kFirstRecentLine + 2 * SettingsFile::kRecentCount) {
            // Each slot takes two lines: number 28 has offset 3, which is slot 1, and being odd it
            // is the file name. A folder of "0" is stored as the "-" empty mark.
            RecentProject &slot = settings.recentProjects[(number - kFirstRecentLine) / 2];
            if ((number - kFirstRecentLine) % 2 == 0)
                slot.folder = line == QLatin1String("0") ? QStringLiteral("-") : line;
            else
                slot.fileName = line;
        } else if (number == kBridgeLine) {
            settings.bridge = line == QLatin1String("-") ? QString() : line;
        }
    }
    // The working values start from what was read, and FormatSettings writes the working values,
    // not the defaults.
    settings.renv1Working = settings.renv1Default;
    settings.renv2Working = settings.renv2Default;
    settings.rmdWorking = settings.rmdDefault;
    return settings;
}

QByteArray FormatSettings(const SettingsFile &settings)
{
    const QString rule(38, QLatin1Char('#'));
    QStringList lines;
    lines << rule << QStringLiteral("#  HXM5847 environment setting file") << rule
          << QStringLiteral("#");
    // The four header lines are comments, so the first hex/dec line is counted item 1.
    for (int j = 1; j <= SettingsFile::kRegisterCount; ++j)
        lines << (settings.hexDisplay[j] ? QStringLiteral("hex") : QStringLiteral("dec"));
    lines << QStringLiteral("#") << OneLine(settings.language) << QStringLiteral("#");
    // Each register gets a hex comment line and a counted decimal line. Dec32 writes the signed
    // form, so 0xFFFFFFFF is stored as -1, and ReadSignedDecimal reads that back without clamping.
    lines << QStringLiteral("# RENV1=0x") + Hex32(settings.renv1Working)
          << Dec32(settings.renv1Working);
    lines << QStringLiteral("# RENV2=0x") + Hex32(settings.renv2Working)
          << Dec32(settings.renv2Working);
    lines << QStringLiteral("# RMD=0x") + Hex32(settings.rmdWorking)
          << Dec32(settings.rmdWorking);
    lines << QStringLiteral("#Project used recently");
    for (const RecentProject &slot : settings.recentProjects) {
        // An empty slot is written as two "-" lines so the items after it keep their positions.
        if (slot.isEmpty())
            lines << QStringLiteral("-") << QStringLiteral("-");
        else
            lines << OneLine(slot.folder) << OneLine(slot.fileName);
    }
    lines << QStringLiteral("#USB module chosen last (serial number or port)")
          << (settings.bridge.isEmpty() ? QStringLiteral("-") : OneLine(settings.bridge));
    return textfile::encode(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

SettingsFile ReadSettingsFile(const QString &path)
{
    QByteArray bytes;
    if (!textfile::readAll(path, &bytes))
        return SettingsFile();
    return ParseSettings(bytes);
}

bool WriteSettingsFile(const QString &path, const SettingsFile &settings, QString *message)
{
    if (textfile::writeAtomically(path, FormatSettings(settings)))
        return true;
    // The message is the fixed text, not the underlying file error.
    if (message)
        *message = QString::fromLatin1(kSettingsWriteErrorMessage);
    return false;
}
