/*
 * Finds where the program's data lives and where the user's files go. Lookups search three folders
 * in order, skipping duplicates: the start folder, the folder of the running executable, and an
 * installed-data folder relative to it. The first folder that holds the wanted file or language
 * data wins; otherwise the start folder is the fallback. UserFolder and EnterUserFolder pick the
 * per-user folder under XDG_DATA_HOME and make it the current directory.
 */
#include "app/data_locations.h"

#include "i18n/language_folder.h"

#include <QDir>
#include <QFileInfo>

#ifndef KVR48_INSTALLED_DATA_RELATIVE
// Relative to the executable's folder; a build can define its own value before this point.
#define KVR48_INSTALLED_DATA_RELATIVE "../share/kvr48-tools"
#endif

namespace datalocations {

QString ProgramFolder()
{
    // /proc/self/exe resolves symbolic links, so a program started through a
    // link in another folder still finds its own installation.
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // An empty result, when the path cannot be resolved, makes InstalledDataFolder and
    // SearchFolders skip this folder.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

QString InstalledDataFolder()
{
    const QString program = ProgramFolder();
    if (program.isEmpty())
        return {};
    // Example: an executable in /usr/bin gives /usr/share/kvr48-tools once cleanPath removes the
    // "..".
    return QDir::cleanPath(program + QLatin1Char('/') + QLatin1String(KVR48_INSTALLED_DATA_RELATIVE));
}

QStringList SearchFolders(const QString &startFolder)
{
    QStringList folders;
    for (const QString &folder : {startFolder, ProgramFolder(), InstalledDataFolder()}) {
        if (folder.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        // Comparing cleaned absolute paths drops a folder that appears twice, as when the start
        // folder is the executable's own folder.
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
    // When nothing matches, the path under the start folder is still returned, so the caller
    // always gets a usable path.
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
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require, and
    // ~/.local/share is used.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/seqstudio"));
}

bool EnterUserFolder(QString *error)
{
    const QString folder = UserFolder();
    // mkpath also succeeds when the folder already exists. `error` must not be null, because both
    // failures write to it.
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        *error = QStringLiteral("cannot enter the folder %1").arg(folder);
        return false;
    }
    return true;
}

} // namespace datalocations
