#pragma once
// The texts the program writes itself (everything without a language slot)
// go through Qt's translation. Japanese comes from translations/seqstudio_ja.qm,
// found like the other shipped data; every other language shows the English
// source texts.

#include <QString>
#include <QStringList>

namespace i18n {

// The file name of the compiled Japanese translation, inside kTranslationFolder.
inline constexpr const char *kJapaneseTranslationFile = "seqstudio_ja.qm";
inline constexpr const char *kTranslationFolder = "translations";

// Installs the Japanese translator (japanese == true) or removes it, and
// delivers the resulting language-change events at once, so every window
// has re-set its texts when this returns. The first of `folders` whose
// translations/seqstudio_ja.qm loads is used. A missing or damaged file
// leaves the English texts and returns false; nothing else happens.
// Returns whether the Japanese translation is now in use.
bool UseProgramTranslation(bool japanese, const QStringList &folders);

// Whether the Japanese translation is in use.
bool ProgramTranslationJapanese();

} // namespace i18n
