/*
 * Writes and reads the register set file as text: formatRegisterSetFile builds a comment header
 * and one padded-name-and-value line per register, and writeRegisterSetFile passes those bytes to
 * the atomic writer. parseRegisterSetFile walks the lines from textfile::splitLines and gives
 * non-comment lines to the registers in order. readRegisterSetFile wraps the parse in a whole-file
 * read, and the read side keeps each value as a raw 32-bit word.
 */
#include "project/register_set_file.h"

#include "common/register_map.h"
#include "base/text_file.h"

namespace regset {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Signed decimal at the start of `text` (0 when none); a value written
// unsigned or negative keeps its low 32 bits.
uint32_t leadingWord(const QByteArray &text, qsizetype i)
{
    // The minus is applied after the digits by negating modulo 2^64, so "-1" and "4294967295" both
    // end as 0xFFFFFFFF once cut to 32 bits.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + uint64_t(text[i] - '0'); // wraps; only the low 32 bits count
    return static_cast<uint32_t>(negative ? 0 - value : value);
}

} // namespace

QByteArray formatRegisterSetFile(const RegisterSetValues &values, const QString &versionText)
{
    QString out;
    const QString rule(41, u'#');
    auto line = [&out](const QString &text) { out += text + QLatin1String("\r\n"); };
    line(rule);
    QString version = versionText;
    version.replace(u'\r', u' ').replace(u'\n', u' ');
    line(QStringLiteral("#  HXM5847 Evaluation (%1)").arg(version));
    line(QStringLiteral("#    Orvante"));
    line(rule);
    line(QString());
    for (int i = 0; i < kRegisterSetCount; ++i)
        line(QString::fromStdString(regmap::paddedName(i + 1)) + u' ' + QString::number(values[i]));
    return textfile::encode(out);
}

bool writeRegisterSetFile(const QString &path, const RegisterSetValues &values,
                          const QString &versionText, QString *error)
{
    return textfile::writeAtomically(path, formatRegisterSetFile(values, versionText), error);
}

RegisterSetRead parseRegisterSetFile(const QByteArray &bytes)
{
    RegisterSetRead read;
    int next = 0;
    for (const QByteArray &line : textfile::splitLines(bytes)) {
        if (next == kRegisterSetCount)
            break;
        if (line.isEmpty() || line[0] == '#')
            continue;
        // The slot is used up before the value is checked, so a line holding only a name leaves
        // its register nullopt and the next line goes to the following register.
        const int reg = next++;
        qsizetype i = 0;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i == line.size())
            continue; // a name without a value
        while (i < line.size() && isBlank(line[i]))
            ++i;
        read[reg] = leadingWord(line, i);
    }
    return read;
}

bool readRegisterSetFile(const QString &path, RegisterSetRead *values, QString *error)
{
    QByteArray bytes;
    if (!textfile::readAll(path, &bytes, error))
        return false;
    *values = parseRegisterSetFile(bytes);
    return true;
}

} // namespace regset
