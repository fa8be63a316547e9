#include "project/project_file.h"

#include "base/text_file.h"

#include <QFileInfo>

namespace {
// The 43-character row of '#' that frames the header and closes the file.
const QByteArray kHashLine(43, '#');
}

QString ProjectInfo::filePath(const char *extension) const
{
    return folder + QLatin1Char('/') + name + QLatin1String(extension);
}

QByteArray formatProjectFile(const QString &folder, const QString &name, const QString &versionText,
                             const QString &language, const QDate &date)
{
    const QStringList lines = {
        QString::fromLatin1(kHashLine),
        QString::fromLatin1(kProjectFileTitle),
        QStringLiteral("   Software version : %1").arg(versionText),
        QStringLiteral("   Language         : %1").arg(language),
        QStringLiteral("   date             : %1.%2.%3").arg(date.year()).arg(date.month()).arg(date.day()),
        QStringLiteral("    (Please do not change this file.)"),
        QString::fromLatin1(kHashLine),
        folder,
        name,
        QString::fromLatin1(kHashLine),
    };
    QByteArray bytes;
    for (const QString &line : lines) {
        // A line break inside the folder would shift the name line.
        QString clean = line;
        clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        bytes += textfile::encode(clean) + "\r\n";
    }
    return bytes;
}

bool writeProjectFile(const ProjectInfo &info, const QString &versionText, const QString &language,
                      QString *error)
{
    return textfile::writeAtomically(
        info.projectFilePath(),
        formatProjectFile(info.folder, info.name, versionText, language, QDate::currentDate()), error);
}

std::optional<StoredProject> parseProjectFile(const QByteArray &bytes)
{
    const QList<QByteArray> lines = textfile::splitLines(bytes);
    // The title is checked first; the folder and name sit at indexes 7 and 8, so a file with fewer
    // than nine lines is rejected.
    if (lines.size() < 2 || lines[1] != kProjectFileTitle || lines.size() < 9)
        return std::nullopt;
    // Only the name is checked below; the folder line is taken as written, and OpenProject
    // replaces it when it differs from where the file was found.
    StoredProject stored{textfile::decode(lines[7]), textfile::decode(lines[8])};
    if (stored.name.isEmpty() || stored.name.contains(QLatin1Char('/')) ||
        stored.name.contains(QLatin1Char('\\')) || stored.name == QLatin1String("..") ||
        stored.name == QLatin1String("."))
        return std::nullopt;
    return stored;
}

ProjectReadStatus readProjectFile(const QString &path, StoredProject *stored)
{
    QByteArray bytes;
    // isFile turns away folders and special files before any read; both this and a failed read
    // count as NotOpened.
    if (!QFileInfo(path).isFile() || !textfile::readAll(path, &bytes))
        return ProjectReadStatus::NotOpened;
    const auto parsed = parseProjectFile(bytes);
    if (!parsed)
        return ProjectReadStatus::NotProjectFile;
    *stored = *parsed;
    return ProjectReadStatus::Read;
}

RecentProjectList updatedRecentList(const RecentProjectList &old, const QString &folder,
                                    const QString &fileName)
{
    // The list starts value-initialised, so slots not reached by the loop keep that state.
    RecentProjectList list{};
    list[0] = RecentProject{folder, fileName};
    std::size_t next = 1;
    for (const RecentProject &entry : old) {
        if (next >= list.size())
            break;
        // Entries are matched by folder alone, so reopening a project moves it to the front
        // instead of repeating it. With old [A,B,C,D,E], opening C gives [C,A,B,D,E] and opening F
        // gives [F,A,B,C,D], where E drops off.
        if (entry.folder != folder)
            list[next++] = entry;
    }
    return list;
}

QString recentMenuCaption(int k, const QString &folder)
{
    QString shown = folder;
    // Folders of 2000 characters or more keep their first 95 characters followed by ".....".
    // Folders of 101 to 1999 characters show "....." followed by their last 94. A 150-character
    // folder therefore shows as 99 characters.
    if (folder.size() >= 2000)
        shown = folder.left(95) + QLatin1String(".....");
    else if (folder.size() > 100)
        shown = QLatin1String(".....") + folder.right(94);
    return QStringLiteral("%1  %2").arg(k).arg(shown);
}
