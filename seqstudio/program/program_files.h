#pragma once
// The two files of a sequencer program, sharing a folder and a base name:
//  - the source file (.vaz): the editor text, one line per editor line, with
//    a 9-line comment header that names the pattern data file;
//  - the image file (.sdc): the assembled program, one byte per line as two
//    upper-case hexadecimal digits, ending with the halt byte "FF".
// Readers take UTF-8 or CP932 and any line breaks; writers write UTF-8 with
// LF line breaks, atomically (a failed write leaves the old file whole).

#include "program/assembler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace seqprog {

// The image path before anything was loaded or saved, relative to the
// working directory.
inline constexpr const char *kDefaultImagePath = "tmp.sdc";
// A first line that begins with this marks a file that already has its header.
inline constexpr const char *kHeaderMark = "# KVR48 #";
inline constexpr int kHeaderLineCount = 9;

// The 9 header lines; `patternFileName` is the bare name of the pattern data
// file last read or written ("no file" before any).
QStringList programHeader(const QString &patternFileName);
// Puts the header above `lines` unless the first line begins with "# KVR48 #".
// True when it was inserted.
bool insertProgramHeader(QStringList *lines, const QString &patternFileName);

// Source text from file bytes: lines split at CR LF, CR or LF; a final line
// break ends the last line rather than starting an empty one.
QStringList parseProgramSource(const QByteArray &bytes);
// File bytes of editor lines: each line without any CR or LF it holds,
// followed by LF.
QByteArray formatProgramSource(const QStringList &lines);

bool readProgramSource(const QString &path, QStringList *lines, QString *error = nullptr);
bool writeProgramSource(const QString &path, const QStringList &lines, QString *error = nullptr);

// "%02X\n" for each program byte, then "FF\n". The end marker is not written.
QByteArray formatProgramImage(const ProgramImage &image);
// Every line that does not begin with "#" and is not empty is one byte: its
// hexadecimal digits up to the end, a blank, "h" or "H" (other characters
// skipped), taken modulo 256. The final "FF" is read like any other byte.
QByteArray parseProgramImage(const QByteArray &bytes);

bool readProgramImage(const QString &path, QByteArray *bytes, QString *error = nullptr);

// What makes `bytes` something other than an image file as the assembler or
// the EEPROM read-back writes it (a header of "#" and empty lines, then at
// least one line of two hexadecimal digits per byte, then at most empty
// lines), as "line N: ..."; empty when they are one. The reader above stays
// lenient for the windows; this is for callers that must not take a file
// they cannot read whole (the command line writing into a module).
QString programImageProblem(const QByteArray &bytes);
// readProgramImage for such callers: false and *error also when the file is
// not an image file as above.
bool readValidatedProgramImage(const QString &path, QByteArray *bytes, QString *error = nullptr);
bool writeProgramImage(const QString &path, const ProgramImage &image, QString *error = nullptr);

// The image file that belongs to a source file: the same path with the
// extension ".sdc" in place of the source's extension (or added when the
// bare name has none).
QString imagePathForSource(const QString &sourcePath);

// A name chosen in a file dialog gets `extension` (".vaz") unless it ends in
// a dot followed by exactly three characters.
QString withDefaultExtension(const QString &path, const QString &extension);

} // namespace seqprog
