#include "i18n/program_translation.h"
#include <QLibraryInfo>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTranslator>

#include <memory>

namespace i18n {

namespace {

std::unique_ptr<QTranslator> &installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Qt's own texts (file dialogs, standard buttons, edit menus), when the
// system has Qt's Japanese translations; without them they stay English.
std::unique_ptr<QTranslator> &installedQt()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// installTranslator/removeTranslator post the change to the application,
// which posts it on to every window; deliver both rounds now.
void deliverLanguageChange()
{
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

} // namespace

bool UseProgramTranslation(bool japanese, const QStringList &folders)
{
    std::unique_ptr<QTranslator> &current = installed();
    if (japanese == bool(current))
        return japanese;
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
        if (installedQt()) {
            QCoreApplication::removeTranslator(installedQt().get());
            installedQt().reset();
        }
        deliverLanguageChange();
        return false;
    }
    auto translator = std::make_unique<QTranslator>();
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kTranslationFolder) + QLatin1Char('/') +
                                                   QString::fromLatin1(kJapaneseTranslationFile));
        // load() checks the file's magic number and structure and refuses
        // anything else, so a damaged file simply does not load.
        if (translator->load(path)) {
            QCoreApplication::installTranslator(translator.get());
            current = std::move(translator);
            auto qt = std::make_unique<QTranslator>();
            if (qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                QCoreApplication::installTranslator(qt.get());
                installedQt() = std::move(qt);
            }
            deliverLanguageChange();
            return true;
        }
    }
    return false;
}

bool ProgramTranslationJapanese() { return bool(installed()); }

} // namespace i18n
