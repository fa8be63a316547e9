/*
 * Works out where shipped data and the per-user folder lie, and prepares the user folder for a
 * desktop start. ProgramFolder feeds InstalledDataFolder, and both join the start folder in
 * SearchFolders. DataFilePath, LanguageDataFolder and the demo lookup in EnterUserFolder all
 * follow that folder order. EnterUserFolder changes the process's current folder, so relative
 * paths resolved after it point into the user folder.
 */
#include "core/data_locations.h"

#include "i18n/language_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef KVR48_INSTALLED_DATA_RELATIVE
#define KVR48_INSTALLED_DATA_RELATIVE "../share/kvr48-tools"
#endif

namespace datalocations {

QString ProgramFolder()
{
    // /proc/self/exe resolves symbolic links, so a program started through a
    // link in another folder still finds its own installation.
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // An empty canonical path means the link could not be resolved, and callers then leave this
    // folder out.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

QString InstalledDataFolder()
{
    const QString program = ProgramFolder();
    // Without a program folder the relative share path would be taken from the current folder, so
    // the installed folder is left out as well.
    if (program.isEmpty())
        return {};
    return QDir::cleanPath(program + QLatin1Char('/') + QLatin1String(KVR48_INSTALLED_DATA_RELATIVE));
}

QStringList SearchFolders(const QString &startFolder)
{
    QStringList folders;
    for (const QString &folder : {startFolder, ProgramFolder(), InstalledDataFolder()}) {
        if (folder.isEmpty())
            continue;
        // Cleaning the absolute form makes two spellings of one folder compare equal. A program
        // started from its own folder is therefore searched there only once.
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (!folders.contains(clean))
            folders.append(clean);
    }
    return folders;
}

QString DataFilePath(const QString &startFolder, const QString &relativePath)
{
    for (const QString &folder : SearchFolders(startFolder)) {
        const QString candidate = QDir(folder).filePath(relativePath);
        const QFileInfo info(candidate);
        if (info.isFile() || info.isDir())
            return candidate;
    }
    // Example: with relativePath "x.txt" present in no search folder, the result is <start>/x.txt
    // even though it does not exist.
    return QDir(startFolder).filePath(relativePath);
}

QString LanguageDataFolder(const QString &startFolder)
{
    for (const QString &folder : SearchFolders(startFolder))
        if (DiscoverLanguages(folder).anyFound())
            return folder;
    return startFolder;
}

QString UserFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset. Example: with it unset and home /h, the result is
    // /h/.local/share/seqstudio.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/seqstudio"));
}

namespace {

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        // Links are neither followed nor copied, whether they point at files or folders.
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            ok = copyFolder(entry.filePath(), target) && ok;
        else if (entry.isFile() && !QFileInfo::exists(target))
            ok = QFile::copy(entry.filePath(), target) && ok;
    }
    return ok;
}

} // namespace

bool CopyMissingDemo(const QString &from, const QString &to)
{
    const QString demoText = QStringLiteral("demo.txt");
    const QString demoFolder = QStringLiteral("demo");
    // Having nothing to copy and already having a demo both count as success. An existing demo.txt
    // keeps the demo folder from being touched again.
    if (!QFileInfo(QDir(from).filePath(demoText)).isFile() || QFileInfo::exists(QDir(to).filePath(demoText)))
        return true;
    // The folder first: demo.txt shows the Demo menu, so it comes last.
    if (QFileInfo(QDir(from).filePath(demoFolder)).isDir() &&
        !copyFolder(QDir(from).filePath(demoFolder), QDir(to).filePath(demoFolder)))
        return false;
    return QFile::copy(QDir(from).filePath(demoText), QDir(to).filePath(demoText));
}

bool EnterUserFolder(QString *error)
{
    const QString folder = UserFolder();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        *error = QStringLiteral("cannot enter the folder %1").arg(folder);
        return false;
    }
    // The first shipped demonstration found; a failed copy only costs the
    // Demo menu, so it does not stop the start.
    for (const QString &source : SearchFolders(folder).mid(1)) {
        if (QFileInfo(QDir(source).filePath(QStringLiteral("demo.txt"))).isFile()) {
            CopyMissingDemo(source, folder);
            break;
        }
    }
    return true;
}

} // namespace datalocations
