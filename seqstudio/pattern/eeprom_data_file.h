#pragma once
// The EEPROM data file (.edt): the whole pattern table as line-oriented text.
// Lines starting with "#" and empty lines are decoration; every other line is
// the next of 27 value lines per pattern (comment, six work values, three
// flags, command index, mode index, direction, fourteen register words).
//
// A comment that begins with "#" is written unchanged and read back by its
// position: the line right after the "#COMMENT" marker is the comment, so such
// a comment neither disappears nor shifts the rest of the file, and files stay
// readable by older readers exactly as before.

#include <QByteArray>
#include <QString>

#include "pattern/pattern_table.h"

namespace pattern {

// Third header line of a file the program saves, and of one read back from
// the module's EEPROM.
inline constexpr const char *kDataFileOriginLine = "#    Orvante";
inline constexpr const char *kReadBackOriginLine = "#     Read form EEPROM";

// The four header lines and the empty line after them, CR LF ended.
QByteArray formatDataFileHeader(const QString &versionText, const char *originLine);
// One pattern block, numbered `number`, CR LF ended. Line breaks inside a
// comment or work value become blanks; a work value that is empty or would
// read as decoration is written "(null)" (both read back as the number 0).
QByteArray formatPatternBlock(int number, const PatternRecord &record);
// The whole file: header and the 32 blocks (UTF-8).
QByteArray formatEepromDataFile(const PatternTable &table, const QString &versionText,
                                const char *originLine = kDataFileOriginLine);

// Writes the file atomically; false and *error when it could not be written
// (the previous file is then whole).
bool writeEepromDataFile(const QString &path, const PatternTable &table,
                         const QString &versionText, QString *error = nullptr);

struct DataFileReadSummary {
    int valueLines = 0;       // value lines stored into the table
    bool extraIgnored = false; // the file went on beyond pattern 31
};

// Stores the values of a data file's bytes into the table, pattern by pattern
// in file order. Nothing is cleared first: what the file does not reach keeps
// its contents. Blocks beyond pattern 31 are ignored. Takes any bytes
// (UTF-8, or Shift-JIS from older systems; CR LF, LF or CR lines).
DataFileReadSummary parseEepromDataFile(const QByteArray &bytes, PatternTable &table);
// Reads a file into the table; false and *error (table untouched) when it
// cannot be opened or read. The application's part of an import (the reload
// flag, the modified state, sending the RENV1 default, the current file name)
// stays with the caller.
bool readEepromDataFile(const QString &path, PatternTable &table,
                        DataFileReadSummary *summary = nullptr, QString *error = nullptr);

// Whether the decoration before the first pattern holds the title line
// "#  KVR48 EEPROM set data file": a file without it is some other text,
// which the lenient reader would otherwise take line by line as values.
bool hasDataFileHeader(const QByteArray &bytes);

// What makes `bytes` something other than a data file as the program writes
// it (the header, then 32 blocks "# PATTERN 00".."# PATTERN 31", each with
// its markers, a comment, six work values, flags and indices of their own
// form and fourteen 32-bit register words), as "line N: ..."; empty when
// they are one. The reader above stays lenient for the windows; this is for
// callers that must not take a file they cannot read whole (the command
// line writing patterns into a module).
QString eepromDataFileProblem(const QByteArray &bytes);
// readEepromDataFile for such callers: false and *error (table untouched)
// also when the file is not a data file as above.
bool readValidatedEepromDataFile(const QString &path, PatternTable &table, QString *error = nullptr);

} // namespace pattern
