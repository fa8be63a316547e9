/*
 * Text-file helpers shared by the project files: decoding with fallbacks, UTF-8 encoding, line
 * splitting, a guarded whole-file read and an atomic write. The encodings are not symmetric,
 * because any decoded file is written back as UTF-8.
 */
#include "project/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace textfile {

QString decode(const QByteArray &bytes)
{
    // Stateless UTF-8 is tried first. On any invalid sequence the bytes go to CP932 when Qt offers
    // that codec, otherwise to Latin-1, which accepts every byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp932("CP932");
    if (cp932.isValid())
        return cp932(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray encode(const QString &text)
{
    return text.toUtf8();
}

namespace {
// Cuts at LF, CRLF or a lone CR; shared by the byte and the text forms.
template <typename Text, typename Lines>
Lines splitAtLineBreaks(const Text &text)
{
    Lines lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        // A break at the very end adds no empty last line: "a\r\nb\n" gives "a" and "b", while
        // "a\n\nb" keeps the empty middle line.
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
} // namespace

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    return splitAtLineBreaks<QByteArray, QList<QByteArray>>(bytes);
}

QStringList splitTextLines(const QString &text)
{
    return splitAtLineBreaks<QString, QStringList>(text);
}


bool readAll(const QString &path, QByteArray *bytes, QString *error)
{
    // Checked before opening: opening a FIFO blocks, and a device never ends.
    const QFileInfo info(path);
    // A path that does not exist passes this check and then fails at open with the file's error.
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace textfile
