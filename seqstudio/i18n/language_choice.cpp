/*
 * Makes the two language decisions against a MessageCatalog and returns the messages to show
 * instead of showing them. At start-up it stops with the not-found message when no language file
 * exists; otherwise it resolves the wanted name and loads that file. A menu choice switches
 * language only when the chosen file opened.
 */
#include "i18n/language_choice.h"

#include <QCoreApplication>

LanguageStartUp StartUpLanguage(MessageCatalog &catalog, const QString &startDir,
                                const QString &wanted)
{
    LanguageStartUp result;
    result.found = DiscoverLanguages(startDir);
    if (!result.found.anyFound()) {
        result.messages << QString::fromLatin1(kLanguageFileNotFoundMessage);
        return result;
    }
    result.language = ResolveLanguage(result.found, wanted, startDir);
    result.load = LoadLanguageFile(catalog, startDir, result.language);
    if (result.load.illegalAtStartUp())
        result.messages = IllegalLanguageFileMessages(result.language);
    return result;
}

LanguageSelection SelectLanguage(MessageCatalog &catalog, const QString &startDir,
                                 const QString &current, const QString &chosen)
{
    LanguageSelection result;
    result.language = current;
    // A missing file yields a default LanguageLoadResult, so the catalog is left untouched and the
    // current language is kept.
    const LanguageLoadResult load =
        LanguageFileExists(startDir, chosen) ? LoadLanguageFile(catalog, startDir, chosen)
                                             : LanguageLoadResult{};
    if (load.illegalAfterMenuChoice())
        result.messages = IllegalLanguageFileMessages(chosen);
    if (!load.opened)
        return result;
    result.language = chosen;
    result.changed = true;
    return result;
}
