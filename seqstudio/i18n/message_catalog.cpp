#include "i18n/message_catalog.h"

#include "i18n/language_folder.h"
#include "base/text_file.h"

#include <QStringDecoder>

namespace {

constexpr int kMaxReadBytes = 255;   // one read takes at most this many bytes
constexpr int kMaxReadsPerText = 100;
constexpr int kLabelLength = 4;      // "0001" in front of every text

// Reads a language file the way a line reader with a 256-byte buffer does:
// one read ends after a line end or after 255 bytes. A line end (LF, CR or
// CR LF) counts as one byte, so a 254-byte line plus its end is one read and
// a 255-byte line leaves its line end for the next read, which then is empty.
class LineReader {
public:
    explicit LineReader(const QByteArray &bytes) : bytes_(bytes)
    {
        if (bytes_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
    }

    // False at end of file. *emptyLine is set for a read that starts at a
    // line end.
    bool read(QByteArray *line, bool *emptyLine)
    {
        const qsizetype n = bytes_.size();
        if (pos_ >= n)
            return false;
        const qsizetype start = pos_;
        while (pos_ < n && pos_ - start < kMaxReadBytes && !isLineEnd(bytes_[pos_]))
            ++pos_;
        *line = bytes_.mid(start, pos_ - start);
        *emptyLine = line->isEmpty();
        if (pos_ < n && isLineEnd(bytes_[pos_]) && pos_ - start < kMaxReadBytes) {
            if (bytes_[pos_] == '\r' && pos_ + 1 < n && bytes_[pos_ + 1] == '\n')
                ++pos_;
            ++pos_;
        }
        return true;
    }

private:
    static bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

    const QByteArray &bytes_;
    qsizetype pos_ = 0;
};

// The whole file decides its code: when it is valid UTF-8, every text is
// UTF-8, even one whose last character was cut by the 255-byte limit.
bool IsUtf8File(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes); // decoding happens on conversion
    Q_UNUSED(decoded);
    return !utf8.hasError();
}

} // namespace

const QString &MessageCatalog::text(int n) const
{
    static const QString empty;
    if (n < 1 || n > kTextCount)
        return empty;
    return texts_[n - 1];
}

void MessageCatalog::setText(int n, const QString &text)
{
    if (n >= 1 && n <= kTextCount)
        texts_[n - 1] = text;
}

QString MessageIdentifierPrefix(int n)
{
    // Texts 259..268 are the pattern designer's input-check messages; their
    // identifiers are not in numeric order (M0007 before M0006, M0015 before
    // M0014).
    static const int designerIds[] = {7, 6, 8, 9, 10, 11, 12, 13, 15, 14};
    int id = 0;
    if (n == 1)
        id = 19;
    else if (n >= 259 && n <= 268)
        id = designerIds[n - 259];
    if (id == 0)
        return QString();
    return QStringLiteral("M%1 : ").arg(id, 4, 10, QLatin1Char('0'));
}

LanguageLoadResult LoadLanguageText(MessageCatalog &catalog, const QByteArray &fileBytes)
{
    LanguageLoadResult result;
    result.opened = true;
    const bool utf8 = IsUtf8File(fileBytes);
    LineReader reader(fileBytes);
    QByteArray line;
    bool emptyLine = false;
    for (int n = 1; n <= MessageCatalog::kTextCount; ++n) {
        int reads = 0;
        bool found = false;
        while (reads < kMaxReadsPerText) {
            ++reads;
            if (!reader.read(&line, &emptyLine))
                continue; // end of file counts as a skipped line
            if (emptyLine || line.startsWith('/'))
                continue;
            found = true;
            break;
        }
        if (n == MessageCatalog::kTextCount) {
            result.lastTextReads = found ? reads : kMaxReadsPerText + 1;
            result.lastTextGaveUp = !found;
        }
        if (!found)
            continue;
        const QByteArray body = line.size() > kLabelLength ? line.mid(kLabelLength) : QByteArray();
        const QString text = utf8 ? QString::fromUtf8(body) : textfile::decode(body);
        catalog.setText(n, MessageIdentifierPrefix(n) + text);
        ++result.textsFilled;
    }
    return result;
}

LanguageLoadResult LoadLanguageFile(MessageCatalog &catalog, const QString &path)
{
    QByteArray bytes;
    if (!textfile::readAll(path, &bytes))
        return LanguageLoadResult{};
    return LoadLanguageText(catalog, bytes);
}

LanguageLoadResult LoadLanguageFile(MessageCatalog &catalog, const QString &startDir,
                                    const QString &language)
{
    return LoadLanguageFile(catalog, LanguageFilePath(startDir, language));
}
