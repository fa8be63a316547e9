/*
 * Reads and writes a program's source text and its image, one two-digit hex byte per line.
 * parseProgramImage is lenient and takes any non-empty line not starting with "#" as a byte.
 * programImageProblem checks the strict layout, and readValidatedProgramImage runs that check
 * before the same lenient parse. Writers go through textfile::writeAtomically, and
 * writeProgramImage skips the write when the file already holds the same bytes.
 */
#include "program/program_files.h"

#include "common/hex_text_reader.h"
#include "base/text_file.h"

#include <QFileInfo>

#include <algorithm>

namespace seqprog {

QStringList programHeader(const QString &patternFileName)
{
    // The first line carries kHeaderMark so that insertProgramHeader recognises the header later.
    return {
        QString::fromLatin1(kHeaderMark),
        QStringLiteral("# Program file to control KVR48"),
        QStringLiteral("#         Made by *****"),
        QStringLiteral("#"),
        QStringLiteral("# EEPROM data file name is"),
        QStringLiteral("#   [ ") + patternFileName + QStringLiteral(" ]"),
        QStringLiteral("#"),
        QString(),
        QString(),
    };
}

bool insertProgramHeader(QStringList *lines, const QString &patternFileName)
{
    // An existing header is left alone so it is never doubled; an empty list gets the header.
    if (!lines->isEmpty() && lines->first().startsWith(QLatin1String(kHeaderMark)))
        return false;
    *lines = programHeader(patternFileName) + *lines;
    return true;
}

QStringList parseProgramSource(const QByteArray &bytes)
{
    // Decode the whole file first: its encoding is one decision, not one per line.
    return textfile::splitTextLines(textfile::decode(bytes));
}

QByteArray formatProgramSource(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        // CR and LF inside a line are dropped so that one editor line can never reload as two.
        for (const QChar c : line) {
            if (c != u'\r' && c != u'\n')
                text.append(c);
        }
        // Every line, the last included, ends with LF.
        text.append(u'\n');
    }
    return textfile::encode(text);
}

bool readProgramSource(const QString &path, QStringList *lines, QString *error)
{
    QByteArray bytes;
    if (!textfile::readAll(path, &bytes, error))
        return false;
    *lines = parseProgramSource(bytes);
    return true;
}

bool writeProgramSource(const QString &path, const QStringList &lines, QString *error)
{
    return textfile::writeAtomically(path, formatProgramSource(lines), error);
}

QByteArray formatProgramImage(const ProgramImage &image)
{
    static const char kHex[] = "0123456789ABCDEF";
    // The length is clamped so a bad value never reads past bytes; a negative length writes only
    // the "FF" line.
    const int length = std::clamp(image.length, 0, kMaxProgramLength);
    QByteArray out;
    out.reserve((length + 1) * 3);
    for (int a = 0; a < length; ++a) {
        const uint8_t b = image.bytes[std::size_t(a)];
        // Each byte becomes two upper-case digits, so 0x3A is written as "3A".
        out.append(kHex[b >> 4]).append(kHex[b & 0xF]).append('\n');
    }
    // The halt line follows the bytes even when the length is 0.
    out.append("FF\n");
    return out;
}

QByteArray parseProgramImage(const QByteArray &bytes)
{
    QByteArray program;
    for (const QByteArray &line : textfile::splitLines(bytes)) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Only the low eight bits of the value read are kept, so a line "1FF" yields 0xFF.
        program.append(char(textscan::readHexText(std::string_view(line.constData(), std::size_t(line.size()))) & 0xFFu));
    }
    return program;
}

bool readProgramImage(const QString &path, QByteArray *bytes, QString *error)
{
    QByteArray raw;
    if (!textfile::readAll(path, &raw, error))
        return false;
    *bytes = parseProgramImage(raw);
    return true;
}

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A line as a message shows it: short, anything but printable ASCII as "?".
QString excerpt(const QByteArray &line)
{
    constexpr qsizetype kMax = 40;
    QString out;
    // At most 40 characters are shown; anything outside printable ASCII becomes "?", and "..."
    // marks a longer line.
    for (const char c : line.left(kMax))
        out += c >= 0x20 && c < 0x7F ? QLatin1Char(c) : QLatin1Char('?');
    return u'\'' + out + (line.size() > kMax ? QStringLiteral("...'") : QStringLiteral("'"));
}

} // namespace

QString programImageProblem(const QByteArray &bytes)
{
    int byteLines = 0;
    int emptyAfterBytes = 0; // line number of the first empty line after a byte, 0 when none
    const QList<QByteArray> lines = textfile::splitLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &raw = lines[i];
        const int lineNumber = int(i) + 1;
        // Exactly the lines the reader skips; a line of blanks would read as 0.
        const bool skipped = raw.isEmpty() || raw.startsWith('#');
        // Empty and "#" lines before the first byte form the header and pass.
        if (skipped && byteLines == 0)
            continue;
        if (raw.isEmpty()) {
            emptyAfterBytes = emptyAfterBytes ? emptyAfterBytes : lineNumber;
            continue;
        }
        if (skipped)
            return QStringLiteral("line %1: a comment after the program bytes").arg(lineNumber);
        QByteArray line = raw;
        // Trailing blanks and tabs are trimmed, so "3A " passes while " 3A" does not.
        while (line.endsWith(' ') || line.endsWith('\t'))
            line.chop(1);
        if (line.size() != 2 || !isHexDigit(line[0]) || !isHexDigit(line[1]))
            return QStringLiteral("line %1: %2 is not a byte written as two hexadecimal digits")
                .arg(lineNumber)
                .arg(excerpt(raw));
        if (emptyAfterBytes)
            return QStringLiteral("line %1: an empty line among the program bytes").arg(emptyAfterBytes);
        ++byteLines;
    }
    // A file of only header lines, or no lines, is rejected.
    return byteLines ? QString() : QStringLiteral("no program bytes");
}

bool readValidatedProgramImage(const QString &path, QByteArray *bytes, QString *error)
{
    QByteArray raw;
    if (!textfile::readAll(path, &raw, error))
        return false;
    const QString problem = programImageProblem(raw);
    if (!problem.isEmpty()) {
        // error is optional here.
        if (error)
            *error = QStringLiteral("not a program image file: ") + problem;
        return false;
    }
    *bytes = parseProgramImage(raw);
    return true;
}

bool writeProgramImage(const QString &path, const ProgramImage &image, QString *error)
{
    const QByteArray bytes = formatProgramImage(image);
    // An image that already holds these bytes stays as it is, so that a
    // program in a read-only folder (the installed demo) still assembles.
    QByteArray existing;
    // On a failed read or different content the file is rewritten.
    if (QFileInfo(path).isFile() && textfile::readAll(path, &existing) && existing == bytes)
        return true;
    return textfile::writeAtomically(path, bytes, error);
}

QString imagePathForSource(const QString &sourcePath)
{
    const QFileInfo info(sourcePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a name starting with a dot whole: "dir/prog.vaz" gives "dir/prog.sdc", and
    // "dir/.vaz" gives "dir/.vaz.sdc".
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = sourcePath.left(sourcePath.size() - name.size());
    return folder + base + QStringLiteral(".sdc");
}

QString withDefaultExtension(const QString &path, const QString &extension)
{
    const QString name = QFileInfo(path).fileName();
    // Only the fourth character from the end is checked: "a.txt" stays, "prog" becomes "prog.vaz",
    // and "prog.text" becomes "prog.text.vaz".
    if (name.size() >= 4 && name[name.size() - 4] == u'.')
        return path;
    return path + extension;
}

} // namespace seqprog
