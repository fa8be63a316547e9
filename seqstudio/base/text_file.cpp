#include "base/text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

QString decode(const QByteArray &bytes)
{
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
    // decode() drops a leading BOM, so a text that itself begins with U+FEFF
    // gets a BOM in front and reads back whole.
    if (text.startsWith(QChar(0xFEFF)))
        return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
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


namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

bool readAll(const QString &path, QByteArray *bytes, QString *error)
{
    // Opened without blocking, then checked: the open of a FIFO with no
    // writer would otherwise wait for good.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, QStringLiteral("not a regular file"));
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // Unbuffered, so a failed write is seen by the write call itself; a
    // buffered QSaveFile keeps small writes back and its commit() renames
    // even when the final flush failed (a full disk then empties the file).
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(bytes) == bytes.size() && file.flush();
    if (ok && ::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        // A file system may report a full disk only when the data is synced.
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        file.cancelWriting();
        return false;
    }
    if (!ok || !file.commit()) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace textfile
