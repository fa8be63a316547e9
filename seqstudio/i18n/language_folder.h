#pragma once
// Finding the language files and choosing the interface language.
//
// Language files lie in the folder "Language" of the start directory, one
// file "<name>.mes" per language. The folder is found whatever the case of
// its name. Japanese and English always have a menu entry; every further file
// found at start-up gets an entry of its own.

#include <QString>
#include <QStringList>

// A fixed English text, the same in every language.
inline constexpr const char *kLanguageFileNotFoundMessage = "The language file is not found.";

// "Japanese" when the user's locale is Japanese, otherwise "English".
QString DefaultLanguageName();

// The language folder inside startDir: an existing folder named "Language"
// in any case ("Language" itself preferred), else startDir + "/Language".
QString FindLanguageFolder(const QString &startDir);
// "<language folder>/<language>.mes".
QString LanguageFilePath(const QString &startDir, const QString &language);
// True when the file for the language exists. A name that contains a path
// separator never names a language file.
bool LanguageFileExists(const QString &startDir, const QString &language);

// What the start-up search found in the language folder.
struct LanguageDiscovery {
    bool japaneseFound = false;
    bool englishFound = false;
    QStringList otherLanguages; // in listing order, each a menu entry of its own

    bool anyFound() const { return japaneseFound || englishFound || !otherLanguages.isEmpty(); }
};

// Lists "*.mes" in the language folder (sorted by name). Each name is cut at
// its first "." and kept only when "<name>.mes" exists, so "Eng.lish.mes"
// counts only if "Eng.mes" exists too.
LanguageDiscovery DiscoverLanguages(const QString &startDir);

// The language to load: `current` when its file exists, otherwise English,
// then Japanese, then the last further language found. Empty when nothing
// was found.
QString ResolveLanguage(const LanguageDiscovery &found, const QString &current,
                        const QString &startDir);

// Caption of the language menu entry at position `index` (0 = first entry):
// "X (&2)".
QString LanguageMenuCaption(const QString &language, int index);
// The language a menu caption stands for: the caption up to the first blank
// or "(".
QString LanguageNameFromCaption(const QString &caption);

// The two messages shown, in this order, for an illegal language file.
QStringList IllegalLanguageFileMessages(const QString &language);
