#pragma once
// The register set file (.dat): the values of the chip's first thirteen
// registers, RENV2 to RMD, one "NAME  value" line each after a comment header.
// Values are read by position; the names in the lines are not checked.

#include <array>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

namespace regset {

inline constexpr int kRegisterSetCount = 13; // registers 1..13, RENV2..RMD

// Values of registers 1..13 at indices 0..12.
using RegisterSetValues = std::array<int32_t, kRegisterSetCount>;
// What a file gave for each register; nullopt for a register the file did
// not give a value for (a short file, or a value line without a value).
using RegisterSetRead = std::array<std::optional<uint32_t>, kRegisterSetCount>;

// Header and the thirteen value lines, CR LF ended.
QByteArray formatRegisterSetFile(const RegisterSetValues &values, const QString &versionText);
// Writes the file atomically; false and *error when it could not be written.
bool writeRegisterSetFile(const QString &path, const RegisterSetValues &values,
                          const QString &versionText, QString *error = nullptr);

// Reads the values of a file's bytes. Lines starting with "#" and empty lines
// are skipped; every other line is the next register's line, its value the
// signed decimal after the first run of blanks (0 when that is no number).
// A line without a blank is counted but gives no value.
RegisterSetRead parseRegisterSetFile(const QByteArray &bytes);
// Reads a file; false and *error when it cannot be opened or read.
bool readRegisterSetFile(const QString &path, RegisterSetRead *values, QString *error = nullptr);

} // namespace regset
