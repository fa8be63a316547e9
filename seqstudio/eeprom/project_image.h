#pragma once
// What a write puts into the module's EEPROM, read from files: the patterns
// in use of a data file, a program image file, or both for a project (the
// .edt and .sdc files beside the project file). The write, its verify and the
// comparison with a module all start from this, and every file is read and
// checked before a module is touched.

#include "pattern/pattern_table.h"

#include <QByteArray>
#include <QString>

namespace eeprom {

struct EepromImage {
    bool patterns = false; // the patterns in use of `table` are part of it
    bool program = false;  // `image` is part of it
    pattern::PatternTable table{};
    QByteArray image;      // program bytes, at most the 256 of the program area
};

// Each reader fills its half of *out; false with "PATH: reason" in *error.
bool loadDataFileImage(const QString &path, EepromImage *out, QString *error);
bool loadProgramImageFile(const QString &path, EepromImage *out, QString *error);
// The project file, then its data file and image file, found beside it and
// named after the project name it holds (whatever folder it names).
bool loadProjectImage(const QString &projectPath, EepromImage *out, QString *error);

} // namespace eeprom
