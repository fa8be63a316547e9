#include "app/eeprom_transfer_ui.h"

#include "app/app_info.h"
#include "app/eeprom_number_dialog.h"
#include "app/main_window.h"
#include "i18n/message_service.h"
#include "program/program_files.h"
#include "project/project_ui.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Stops the service timer for a transfer and restores it on every way out.
class PollingPause {
public:
    explicit PollingPause(TForm1 &form) : form_(form) { form_.setPollTimerPeriod(0); }
    ~PollingPause() { form_.setPollTimerPeriod(form_.requests().PollInterval); }
    PollingPause(const PollingPause &) = delete;
    PollingPause &operator=(const PollingPause &) = delete;

private:
    TForm1 &form_;
};

void showProgramWindow(TForm1 &form)
{
    if (form.programWindow) {
        form.programWindow->show();
        form.programWindow->raise();
    }
}

} // namespace

void WindowTransferUi::showMessage(const QString &text) { ShowMessage(text); }
void WindowTransferUi::showProgress(const QString &text) { ShowProgress(text); }
void WindowTransferUi::hideProgress() { HideProgress(); }
void WindowTransferUi::letEventsRun() { QCoreApplication::processEvents(); }
QString WindowTransferUi::languageText(int n) const { return form_.languageText(n); }

void EepromMenuCommands::storeUnsent(int unsent)
{
    // The next service tick reports a link that failed during the transfer.
    if (unsent != 0)
        form_.requests().LinkFault = unsent;
}

int EepromMenuCommands::writePatternFromRegisterImage(int n)
{
    const regmap::RegisterImage &image = form_.requests().RegisterImage;
    int64_t values[regmap::kOperationRegisters + 1] = {};
    for (int i = 1; i <= regmap::kOperationRegisters; ++i)
        values[i] = image[i];
    WindowTransferUi ui(form_);
    int unsent = 0;
    eeprom::writePattern(ui, n, regmap::packOneBased(values), &unsent);
    return unsent;
}

void EepromMenuCommands::WritetoEEPROME1Click()
{
    if (project_.programRunning()) {
        ShowMessage(form_.languageText(10));
        return;
    }
    if (form_.PatternsModified != 0) {
        ShowMessage(form_.languageText(12));
        return;
    }
    switch (form_.ProgramModState) {
    case 0:
        break;
    case 1:
    case 2:
    case 20:
        ShowMessage(form_.languageText(8));
        showProgramWindow(form_);
        return;
    case 10:
        ShowMessage(form_.languageText(11));
        showProgramWindow(form_);
        return;
    default:
        return;
    }
    PollingPause pause(form_);
    WindowTransferUi ui(form_);
    int unsent = 0;
    const int patterns = eeprom::writeDefinedPatterns(ui, form_.PatternTable, false, &unsent);
    storeUnsent(unsent);
    if (patterns != 0)
        return;
    const int program = eeprom::writeProgramFile(ui, project_.Project.filePath(".sdc"), 9);
    if (program == eeprom::ProgramFileNotOpened)
        showProgramWindow(form_);
    if (program == eeprom::ProgramWritten)
        ShowMessage(form_.languageText(2));
}

void EepromMenuCommands::ReaddatafromEEPROMR1Click()
{
    if (project_.programRunning()) {
        ShowMessage(form_.languageText(10));
        return;
    }
    PollingPause pause(form_);
    eeprom::ReadBackNames names;
    QString chosen;
    for (;;) {
        chosen = project_.saveFileDialog(QStringLiteral("Data write file select"),
                                         QStringLiteral("Data files(*.EDT, *SDC)|*.edt;*sdc|All files(*.*)|*.*"));
        if (chosen.isEmpty()) {
            ShowMessage(QStringLiteral("Processing was canceled."));
            return;
        }
        names = eeprom::readBackNames(chosen);
        bool again = false;
        for (const QString &path : {names.dataPath, names.programPath}) {
            if (!again && QFileInfo::exists(path) &&
                AskYesNo(QStringLiteral("[%1] Do you overwrite ?").arg(QFileInfo(path).fileName())) != 1)
                again = true;
        }
        if (!again)
            break;
    }
    if (names.dataPath != seqprog::withDefaultExtension(chosen, ".edt"))
        ShowMessage(QStringLiteral("The patterns are written to %1 and the program to %2, so that one file "
                                   "does not replace the other.")
                        .arg(QFileInfo(names.dataPath).fileName(), QFileInfo(names.programPath).fileName()));
    WindowTransferUi ui(form_);
    if (!eeprom::readEepromToFiles(ui, names, form_.service().versionText()))
        return;
    project_.readDataFile(names.dataPath);
    ShowMessage(QStringLiteral("Normal end of read data from EEPROM"));
}

void EepromMenuCommands::WriteFiletoEEPROMF1Click()
{
    PollingPause pause(form_);
    // The file's register words are written; the table keeps its own.
    std::array<std::array<uint32_t, pattern::kPatternWords>, pattern::kPatternCount> saved;
    for (int n = 0; n < pattern::kPatternCount; ++n)
        saved[n] = form_.PatternTable[n].words;
    if (project_.readDataFile(QString()) == 0) {
        WindowTransferUi ui(form_);
        int unsent = 0;
        eeprom::writeDefinedPatterns(ui, form_.PatternTable, true, &unsent);
        storeUnsent(unsent);
    }
    for (int n = 0; n < pattern::kPatternCount; ++n)
        form_.PatternTable[n].words = saved[n];
}

void EepromMenuCommands::WriteProgramFilrtoEEPROMP1Click()
{
    PollingPause pause(form_);
    const QString chosen = project_.openFileDialog(QStringLiteral("Program file select"),
                                                   QStringLiteral("Program files(*.SDC)|*.sdc|All files(*.*)|*.*"));
    if (chosen.isEmpty())
        return;
    WindowTransferUi ui(form_);
    if (eeprom::writeProgramFile(ui, seqprog::withDefaultExtension(chosen, ".sdc"), 5) == eeprom::ProgramWritten)
        ShowMessage(form_.languageText(2));
}

void EepromMenuCommands::WritedatatoEEPROMW1Click()
{
    auto *dialog = form_.findChild<TForm13 *>();
    if (dialog)
        form_.requests().PendingPatternWrite = dialog->choose();
}

void installEepromTransfers(TForm1 &form, ProjectController &project)
{
    auto *commands = new EepromMenuCommands(form, project);
    // Lives as long as the main window.
    QObject::connect(&form, &QObject::destroyed, [commands] { delete commands; });
    QObject::connect(form.WritetoEEPROME1, &QAction::triggered, &form, [commands] { commands->WritetoEEPROME1Click(); });
    QObject::connect(form.ReaddatafromEEPROMR1, &QAction::triggered, &form,
                     [commands] { commands->ReaddatafromEEPROMR1Click(); });
    QObject::connect(form.WriteFiletoEEPROMF1, &QAction::triggered, &form,
                     [commands] { commands->WriteFiletoEEPROMF1Click(); });
    QObject::connect(form.WriteProgramFilrtoEEPROMP1, &QAction::triggered, &form,
                     [commands] { commands->WriteProgramFilrtoEEPROMP1Click(); });
    QObject::connect(form.WritedatatoEEPROMW1, &QAction::triggered, &form,
                     [commands] { commands->WritedatatoEEPROMW1Click(); });
    new TForm13(&form);
    form.patternWriter = [commands](int n) { return commands->writePatternFromRegisterImage(n); };
}
