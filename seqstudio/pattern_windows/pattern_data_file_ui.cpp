/*
 * Reads and writes the whole pattern table as an EEPROM data file, with every file question going
 * through one replaceable chooser. chooseFile and chooseSaveConfirmed use the installed chooser
 * when there is one and the platform dialog otherwise; ReadDataFile and SaveDataFileAs ask through
 * them when they have no path. A read checks that the path is a regular, readable file with the
 * data file header before it parses anything. Only then does it replace PatternTable, announce the
 * new table, clear the modified flag and send RENV1. CurrentFileName changes only after a read or
 * write succeeds.
 */
#include "pattern_windows/pattern_data_file_ui.h"
#include <QCoreApplication>

#include "shared_windows/file_dialog.h"
#include "core/app_state.h"
#include "i18n/message_service.h"
#include "pattern/designer_rules.h"
#include "pattern/eeprom_data_file.h"
#include "base/text_file.h"

#include <QApplication>
#include <QFileInfo>

namespace patternfiles {

namespace {
// A function-local static, so the chooser exists on its first use; an empty std::function means
// that none is installed.
FileChooser &chooser()
{
    static FileChooser c;
    return c;
}
const char *const kNotOpen = QT_TRANSLATE_NOOP("PatternDataFile", "Not open file");
} // namespace

// Replaces the chooser for every later question; installing an empty function brings back the
// platform dialog.
void setFileChooser(FileChooser c) { chooser() = std::move(c); }

QString chooseFile(bool save, const QString &title, const QString &filter, const QString &folder, QWidget *parent)
{
    // An installed chooser wins over the platform dialog and gets no parent window.
    if (chooser())
        return chooser()(save, title, filter, folder);
    // The dialog asks nothing about overwriting: the caller does.
    return askForPath(parent, save ? FileQuestion::Save : FileQuestion::Open, title, folder, filter);
}

QString chooseSaveConfirmed(const QString &title, const QString &filter, const QString &folder, QWidget *parent)
{
    // With a chooser installed, nothing here asks about overwriting: the chooser's answer is taken
    // as it is.
    if (chooser())
        return chooser()(true, title, filter, folder);
    return askForPath(parent, FileQuestion::SaveConfirmed, title, folder, filter);
}

} // namespace patternfiles

int ReadDataFile(AppState &app, const QString &givenPath)
{
    QString path = givenPath;
    if (path.isEmpty()) {
        // An empty path means the caller has none, so the open dialog asks for one.
        path = patternfiles::chooseFile(false, QCoreApplication::translate("PatternDataFile", "Register set file select"),
                                        QCoreApplication::translate("PatternDataFile", "Register set files(*.EDT) (*.edt);;All files(*.*) (*)"),
                                        app.documentsFolder(), QApplication::activeWindow());
        if (path.isEmpty())
            return -1;
        // Only a path chosen in the dialog gets the default extension; a path given by the caller
        // is read exactly as given.
        path = pattern::withDefaultExtension(path, QStringLiteral("edt"));
    }
    // Only a regular file: opening a FIFO or a device would block or never end.
    QByteArray bytes;
    if (!QFileInfo(path).isFile() || !textfile::readAll(path, &bytes)) {
        ShowMessage(QCoreApplication::translate("PatternDataFile", patternfiles::kNotOpen));
        return -1;
    }
    // Any other text would be read line by line into the patterns.
    if (!pattern::hasDataFileHeader(bytes)) {
        ShowMessage(QCoreApplication::translate("PatternDataFile",
                                                "%1 is not an EEPROM data file: it has no \"KVR48 EEPROM set data file\" header. "
                                                "Nothing was read.")
                        .arg(QFileInfo(path).fileName()));
        return -1;
    }
    // The parse comes after every check, so a failed read leaves PatternTable as it was.
    pattern::parseEepromDataFile(bytes, app.PatternTable);
    app.notifyPatternTableReplaced();
    app.setPatternsModified(0);
    // All 15 working registers are written back with only the RENV1 entry replaced by the settings
    // default.
    std::array<int64_t, 15> working = app.link().workingRegisters();
    working[regmap::RENV1] = static_cast<int64_t>(app.settings().renv1Default);
    app.link().writeRegisterSet(working);
    app.CurrentFileName = QFileInfo(path).fileName();
    return 0;
}

bool WriteProjectDataFile(AppState &app, const QString &path)
{
    // The link's version text is written into the file along with the table.
    if (!pattern::writeEepromDataFile(path, app.PatternTable, app.link().versionText())) {
        ShowMessage(QCoreApplication::translate("PatternDataFile", patternfiles::kNotOpen));
        return false;
    }
    app.CurrentFileName = QFileInfo(path).fileName();
    return true;
}

bool SaveDataFileAs(AppState &app)
{
    // A "no" to the overwrite question shows the dialog again; only a cancel or a write attempt
    // leaves the loop.
    for (;;) {
        QString path = patternfiles::chooseFile(true, QCoreApplication::translate("PatternDataFile", "EEPROM set file select"),
                                                QCoreApplication::translate("PatternDataFile", "EEPROM set files(*.EDT) (*.edt);;All files(*.*) (*)"),
                                                app.documentsFolder(), QApplication::activeWindow());
        if (path.isEmpty())
            return false;
        path = pattern::withDefaultExtension(path, QStringLiteral("edt"));
        // Any answer other than 1 from AskYesNo counts as "no" and asks for another name.
        if (QFileInfo::exists(path) && AskYesNo(QCoreApplication::translate("PatternDataFile", "Do you overwrite ?")) != 1)
            continue;
        return WriteProjectDataFile(app, path);
    }
}
