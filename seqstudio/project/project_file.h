#pragma once
// Projects: the project file (.vxj) that names a project's folder and name,
// the file names every file dialog completes, and the recent-project list.
//
// A project named N in folder F keeps F/N.vxj (this file), F/N.edt
// (patterns), F/N.vaz (program source) and F/N.sdc (program image).

#include "project/settings_file.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <optional>

inline constexpr const char *kProjectFileTitle = "  KVR48 Project file";
// A fixed English text, the same in every language.
inline constexpr const char *kNotOpenFileMessage = "Not open file";

struct ProjectInfo {
    QString folder;   // full path of the folder holding the project's files
    QString name;     // base name shared by the project's files
    QString fileName; // name + ".vxj"

    bool isSet() const { return !name.isEmpty(); }
    // folder/name + extension (".vxj", ".edt", ".vaz", ".sdc").
    QString filePath(const char *extension) const;
    QString projectFilePath() const { return filePath(".vxj"); }
};

// The ten lines of a project file, CR LF ended.
QByteArray formatProjectFile(const QString &folder, const QString &name, const QString &versionText,
                             const QString &language, const QDate &date);
// Writes the project file into info.folder atomically.
bool writeProjectFile(const ProjectInfo &info, const QString &versionText, const QString &language,
                      QString *error = nullptr);

// What lines 8 and 9 of a project file name.
struct StoredProject {
    QString folder;
    QString name;
};
// Reads a project file's bytes: nullopt unless line 2 is exactly the title
// and a usable name follows on line 9 (not empty, no folder separators, so a
// hand-edited file cannot point the project's files elsewhere).
std::optional<StoredProject> parseProjectFile(const QByteArray &bytes);

enum class ProjectReadStatus { Read, NotOpened, NotProjectFile };
// Reads a regular file (a FIFO or a device is "not opened").
ProjectReadStatus readProjectFile(const QString &path, StoredProject *stored);

using RecentProjectList = std::array<RecentProject, SettingsFile::kRecentCount>;

// The list after a project was created or opened: that project first, then
// the old entries of other folders in their order, five at most.
RecentProjectList updatedRecentList(const RecentProjectList &old, const QString &folder,
                                    const QString &fileName);
// The menu caption of recent slot k: "k  folder", a long folder shortened.
QString recentMenuCaption(int k, const QString &folder);
