/*
 * Locates the language folder inside the start directory, turns language names into ".mes" paths,
 * and decides which languages exist and which one to load. Discovery and resolution both check
 * existence through LanguageFileExists, so they agree on what counts as a language.
 */
#include "i18n/language_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

QString DefaultLanguageName()
{
    // Only a Japanese system locale picks Japanese; any other locale gives English.
    return QLocale::system().language() == QLocale::Japanese ? QStringLiteral("Japanese")
                                                             : QStringLiteral("English");
}

QString FindLanguageFolder(const QString &startDir)
{
    const QDir dir(startDir);
    const QString preferred = QStringLiteral("Language");
    // A folder named exactly "Language" wins. Otherwise the first folder in name order whose name
    // matches without regard to case is used. When none exists, the exact path is still returned,
    // so later lookups simply find no files.
    if (QFileInfo(dir.filePath(preferred)).isDir())
        return dir.filePath(preferred);
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : folders) {
        if (name.compare(preferred, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return dir.filePath(preferred);
}

QString LanguageFilePath(const QString &startDir, const QString &language)
{
    return QDir(FindLanguageFolder(startDir)).filePath(language + QStringLiteral(".mes"));
}

bool LanguageFileExists(const QString &startDir, const QString &language)
{
    // Rejecting separators keeps a name such as "../x" from resolving to a file outside the
    // language folder.
    if (language.isEmpty() || language.contains(QLatin1Char('/'))
        || language.contains(QLatin1Char('\\')))
        return false;
    return QFileInfo(LanguageFilePath(startDir, language)).isFile();
}

LanguageDiscovery DiscoverLanguages(const QString &startDir)
{
    LanguageDiscovery found;
    const QDir folder(FindLanguageFolder(startDir));
    const QStringList files =
        folder.entryList({QStringLiteral("*.mes")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &file : files) {
        // Two files that cut to the same name, such as "Fr.mes" and "Fr.x.mes", give only one
        // entry.
        const QString name = file.section(QLatin1Char('.'), 0, 0);
        if (name.isEmpty() || !LanguageFileExists(startDir, name))
            continue;
        if (name == QLatin1String("Japanese"))
            found.japaneseFound = true;
        else if (name == QLatin1String("English"))
            found.englishFound = true;
        else if (!found.otherLanguages.contains(name))
            found.otherLanguages.append(name);
    }
    return found;
}

QString ResolveLanguage(const LanguageDiscovery &found, const QString &current,
                        const QString &startDir)
{
    if (LanguageFileExists(startDir, current))
        return current;
    if (found.englishFound)
        return QStringLiteral("English");
    if (found.japaneseFound)
        return QStringLiteral("Japanese");
    // last() takes the last name in sorted listing order, so German and Spanish give Spanish.
    if (!found.otherLanguages.isEmpty())
        return found.otherLanguages.last();
    return QString();
}

QString LanguageMenuCaption(const QString &language, int index)
{
    return QStringLiteral("%1 (&%2)").arg(language).arg(index);
}

QString LanguageNameFromCaption(const QString &caption)
{
    qsizetype end = 0;
    // The scan stops at the first blank or "(", so "English (&0)" gives "English", and a caption
    // with neither is returned whole.
    while (end < caption.size() && caption[end] != QLatin1Char(' ')
           && caption[end] != QLatin1Char('('))
        ++end;
    return caption.left(end);
}

QStringList IllegalLanguageFileMessages(const QString &language)
{
    return {QStringLiteral("Language data file (language\\%1.mes) is illegal.").arg(language),
            QStringLiteral("Please select a correct language file.(The character cannot be "
                           "correctly displayed.)")};
}
