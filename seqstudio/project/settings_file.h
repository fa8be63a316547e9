#pragma once
// The settings file "HXM5847.ini": display base of each register, interface
// language, the defaults of RENV1, RENV2 and RMD, and the five recent
// projects.
//
// The file is positional: lines starting with "#" are comments and do not
// count, every other line is an item by its position (1-20 register bases,
// 21 language, 22-24 register defaults, 25-34 recent folder/file pairs, 35
// the module chosen last). A missing file or a missing line leaves the item
// at its default, so files written before an item existed read as before.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

inline constexpr const char *kSettingsFileName = "HXM5847.ini";
inline constexpr const char *kSettingsWriteErrorMessage =
    "It is not possible to write in 'HXM5847.ini'.";

struct RecentProject {
    QString folder = QStringLiteral("-");    // "-" marks an empty slot
    QString fileName = QStringLiteral("-");

    bool isEmpty() const { return folder == QLatin1String("-") || folder == QLatin1String("0"); }
};

struct SettingsFile {
    static constexpr int kRegisterCount = 20;
    static constexpr int kRecentCount = 5;
    static constexpr double kRenv1BuiltIn = 8938180; // 0x008862C4
    static constexpr double kRenv2BuiltIn = 0;
    static constexpr double kRmdBuiltIn = 4229;      // 0x1085

    // Index 1..20 in register order; index 0 unused. True = hexadecimal.
    std::array<bool, kRegisterCount + 1> hexDisplay;
    QString language;
    // Defaults as read; the working values start equal to them, are changed
    // by the "Set as Default" buttons and are what the file stores.
    double renv1Default = kRenv1BuiltIn;
    double renv2Default = kRenv2BuiltIn;
    double rmdDefault = kRmdBuiltIn;
    double renv1Working = kRenv1BuiltIn;
    double renv2Working = kRenv2BuiltIn;
    double rmdWorking = kRmdBuiltIn;
    std::array<RecentProject, kRecentCount> recentProjects;
    // The module chosen when several were attached (its serial number or USB
    // port path); empty when none was chosen.
    QString bridge;

    // Every item at its default; the language is the locale's default one.
    SettingsFile();
};

// The 32-bit register word of a stored value: truncated toward zero, low 32
// bits kept, so -1 and 4294967295 are the same word.
uint32_t SettingsRegisterWord(double value);

// "<directory>/HXM5847.ini".
QString SettingsFilePath(const QString &directory);

// Reads the items from file bytes over the defaults.
SettingsFile ParseSettings(const QByteArray &bytes);
// The file's text, lines ending in LF.
QByteArray FormatSettings(const SettingsFile &settings);

// Reads the file; a missing or unreadable file gives the defaults silently.
SettingsFile ReadSettingsFile(const QString &path);
// Writes the file atomically. On failure the previous file stays whole and
// *message (when given) receives the message to show.
bool WriteSettingsFile(const QString &path, const SettingsFile &settings,
                       QString *message = nullptr);
