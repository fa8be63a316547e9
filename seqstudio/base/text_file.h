#pragma once
// Reading and writing the program's plain-text files.
//
// Files are written in UTF-8. Files from Japanese Windows systems arrive in
// Shift-JIS (CP932), so a reader takes UTF-8 and falls back to CP932 when the
// bytes are not valid UTF-8. Writes are atomic: a failed write leaves the
// previous file whole.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace textfile {

// Decodes file bytes: UTF-8 (a leading BOM is dropped) or, when that is not
// valid, CP932.
QString decode(const QByteArray &bytes);
// UTF-8 bytes of a text (with a BOM in front only when the text begins with
// U+FEFF, which decode() would otherwise take for one).
QByteArray encode(const QString &text);

// Splits raw file bytes into lines at LF, CRLF or a lone CR; the line
// terminators are removed. A final line without a terminator is kept; an empty
// last piece after a final terminator is not a line.
QList<QByteArray> splitLines(const QByteArray &bytes);

// The same for decoded text: lines at LF, CRLF or a lone CR, terminators removed.
QStringList splitTextLines(const QString &text);

// Reads a whole regular file. False (and *error set) when it cannot be opened
// or read, or when the path names anything but a regular file: a FIFO or a
// device would block the reader or never end, so it counts as unreadable.
bool readAll(const QString &path, QByteArray *bytes, QString *error = nullptr);
// Replaces the file through a temporary file and a rename. Every write, the
// flush and the sync are checked before the rename, so a full disk or a file
// size limit fails here (false, *error set) and leaves the previous file
// whole instead of renaming a short or empty file over it.
bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace textfile
