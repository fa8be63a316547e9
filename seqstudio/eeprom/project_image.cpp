/*
 * Builds an EepromImage from files. A data file fills the pattern table, a program image file
 * fills the byte image, and a project file leads to both through the .edt and .sdc files named
 * after the project name it stores. Every failure goes through refuse, which writes "PATH: reason"
 * into *error and returns false, so readers can be chained with && and stop at the first one that
 * fails.
 */
#include "eeprom/project_image.h"

#include "eeprom/eeprom_transfers.h"
#include "pattern/eeprom_data_file.h"
#include "program/program_files.h"
#include "project/project_file.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace eeprom {

namespace {

bool refuse(const QString &path, const QString &reason, QString *error)
{
    *error = path + QStringLiteral(": ") + reason;
    return false;
}

} // namespace

bool loadDataFileImage(const QString &path, EepromImage *out, QString *error)
{
    if (!QFileInfo(path).isFile())
        return refuse(path, QStringLiteral("not a readable file"), error);
    QString reason;
    // The table is replaced by a fresh project table before reading, so patterns from an earlier
    // load do not survive into this image.
    out->table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    if (!pattern::readValidatedEepromDataFile(path, out->table, &reason))
        return refuse(path, reason, error);
    out->patterns = true;
    return true;
}

bool loadProgramImageFile(const QString &path, EepromImage *out, QString *error)
{
    if (!QFileInfo(path).isFile())
        return refuse(path, QStringLiteral("not a readable file"), error);
    QString reason;
    if (!seqprog::readValidatedProgramImage(path, &out->image, &reason))
        return refuse(path, reason, error);
    // The load applies the same 256-byte limit as the write, so a 300-byte image is refused here,
    // with the write's own message, before any module is touched.
    if (out->image.size() > kProgramAreaSize)
        return refuse(path, programTooLongMessage(int(out->image.size())), error);
    out->program = true;
    return true;
}

bool loadProjectImage(const QString &projectPath, EepromImage *out, QString *error)
{
    StoredProject stored;
    switch (readProjectFile(projectPath, &stored)) {
    case ProjectReadStatus::NotOpened:
        return refuse(projectPath, QString::fromLatin1(kNotOpenFileMessage), error);
    case ProjectReadStatus::NotProjectFile:
        return refuse(projectPath, QStringLiteral("not a KVR48 project file"), error);
    case ProjectReadStatus::Read:
        break;
    }
    const ProjectInfo project{QFileInfo(projectPath).absolutePath(), stored.name, stored.name + ".vxj"};
    // The data file is read first. When it fails, the image file is not read and out->program
    // keeps its earlier value.
    return loadDataFileImage(project.filePath(".edt"), out, error) &&
           loadProgramImageFile(project.filePath(".sdc"), out, error);
}

} // namespace eeprom
