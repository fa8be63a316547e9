/*
 * Joins the EEPROM menu items and the service tick's single-pattern write to the window-free
 * transfer routines of the eeprom namespace. WindowTransferUi routes their messages and progress
 * texts to the application's message boxes. EepromMenuCommands first checks the project state,
 * then holds a PollingPause for the device work and runs the transfer. Any unsent byte count goes
 * to the link, so that the next service tick reports the failed link. Reading back loads the
 * module's patterns into the project and marks it modified where they differ.
 */
#include "app/eeprom_transfer_ui.h"

#include "base/app_info.h"
#include "app/eeprom_number_dialog.h"
#include "core/app_state.h"
#include "i18n/language_texts.h"
#include "i18n/message_service.h"
#include "program/program_files.h"
#include "app/project_ui.h"
#include "eeprom/eeprom_compare.h"
#include "service/link_service.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>

// The transfer's own message, always: a link lost on the way is reported by
// the next service tick from the unsent counts the transfer stored.
void WindowTransferUi::showMessage(const QString &text) { ShowMessage(text); }
void WindowTransferUi::showProgress(const QString &text) { ShowProgress(text); }
void WindowTransferUi::hideProgress() { HideProgress(); }
void WindowTransferUi::letEventsRun() { QCoreApplication::processEvents(); }
QString WindowTransferUi::languageText(int n) const { return state_.languageText(n); }

void EepromMenuCommands::storeUnsent(int unsent)
{
    // The next service tick reports a link that failed during the transfer.
    if (unsent != 0)
        state_.link().reportLinkFault(unsent);
}

int EepromMenuCommands::writePatternFromRegisterImage(int n)
{
    const regmap::RegisterImage &image = state_.link().registers();
    // Index 0 stays zero and the loop fills entries 1..kOperationRegisters from the register
    // image, as the one-based array packOneBased takes.
    int64_t values[regmap::kOperationRegisters + 1] = {};
    for (int i = 1; i <= regmap::kOperationRegisters; ++i)
        values[i] = image[i];
    WindowTransferUi ui(state_);
    int unsent = 0;
    // No PollingPause and no storeUnsent here: the service tick calls this itself and receives the
    // unsent count as the return value.
    eeprom::writePattern(ui, n, regmap::packOneBased(values), &unsent);
    return unsent;
}

bool EepromMenuCommands::projectReadyForEeprom()
{
    if (state_.programRunning()) {
        ShowMessage(state_.languageText(langtext::ProgramIsRunning));
        return false;
    }
    if (state_.patternsModified() != 0) {
        ShowMessage(state_.languageText(langtext::PatternsNotSaved));
        return false;
    }
    // Only a program that is both assembled and saved passes. Every other change state opens the
    // program window with a message saying which step is missing. The final return covers a value
    // outside the listed cases.
    switch (state_.programChanges()) {
    case seqprog::ProgramChanges::None:
        return true;
    case seqprog::ProgramChanges::Imported:
    case seqprog::ProgramChanges::Edited:
    case seqprog::ProgramChanges::SavedOnly:
        ShowMessage(state_.languageText(langtext::AssembleBeforeEepromWrite));
        windows_.showProgramWindow();
        return false;
    case seqprog::ProgramChanges::AssembledOnly:
        ShowMessage(state_.languageText(langtext::ProgramImageNotSaved));
        windows_.showProgramWindow();
        return false;
    }
    return false;
}

void EepromMenuCommands::WritetoEEPROME1Click()
{
    if (!projectReadyForEeprom())
        return;
    PollingPause pause(state_.link());
    WindowTransferUi ui(state_);
    int unsent = 0;
    // Any non-zero result from the pattern stage ends the command before the program image is
    // written.
    const int patterns = eeprom::writeDefinedPatterns(ui, state_.PatternTable, false, &unsent);
    storeUnsent(unsent);
    if (patterns != 0)
        return;
    // The program image is the project's .sdc file. When it cannot be opened, ProgramImageMissing
    // is the message and the program window is shown.
    const int program =
        eeprom::writeProgramFile(ui, state_.project().filePath(".sdc"), langtext::ProgramImageMissing);
    if (program == eeprom::ProgramFileNotOpened)
        windows_.showProgramWindow();
    if (program == eeprom::ProgramWritten)
        ShowMessage(state_.languageText(langtext::EepromWriteComplete));
}

void EepromMenuCommands::ReaddatafromEEPROMR1Click()
{
    if (state_.programRunning()) {
        ShowMessage(state_.languageText(langtext::ProgramIsRunning));
        return;
    }
    PollingPause pause(state_.link());
    eeprom::ReadBackNames names;
    QString chosen;
    // The file dialog repeats until the user picks a name whose derived files may be overwritten,
    // or cancels.
    for (;;) {
        chosen = project_.saveFileDialog(QCoreApplication::translate("EepromTransferUi", "Data write file select"),
                                         QCoreApplication::translate("EepromTransferUi", "Data files(*.EDT, *SDC)|*.edt;*sdc|All files(*.*)|*.*"));
        if (chosen.isEmpty()) {
            ShowMessage(QCoreApplication::translate("EepromTransferUi", "Processing was canceled."));
            return;
        }
        names = eeprom::readBackNames(chosen);
        bool again = false;
        // Both derived paths are checked in turn. The first refusal to overwrite asks for a new
        // name, and the second file is then not asked about.
        for (const QString &path : {names.dataPath, names.programPath}) {
            if (!again && QFileInfo::exists(path) &&
                AskYesNo(QCoreApplication::translate("EepromTransferUi", "[%1] Do you overwrite ?").arg(QFileInfo(path).fileName())) != 1)
                again = true;
        }
        if (!again)
            break;
    }
    // When readBackNames chose a data path other than the picked name with .edt, the user is told
    // which files receive the patterns and the program.
    if (names.dataPath != seqprog::withDefaultExtension(chosen, ".edt"))
        ShowMessage(QCoreApplication::translate("EepromTransferUi", "The patterns are written to %1 and the program to %2, so that one file "
                                   "does not replace the other.")
                        .arg(QFileInfo(names.dataPath).fileName(), QFileInfo(names.programPath).fileName()));
    WindowTransferUi ui(state_);
    if (!eeprom::readEepromToFiles(ui, names, state_.link().versionText()))
        return;
    // The EEPROM holds no comments or designer inputs: a pattern the module
    // holds unchanged keeps those of the project, and a changed one counts as
    // a change of the project, so the save offer comes.
    const pattern::PatternTable before = state_.PatternTable;
    const bool wasModified = state_.patternsModified() != 0;
    // A result of 0 from readDataFile leads to the check. The project is then marked modified when
    // keepRecordsWithUnchangedWords reports a difference against the copy, or when it was already
    // modified before the read.
    if (project_.readDataFile(names.dataPath) == 0 &&
        (pattern::keepRecordsWithUnchangedWords(state_.PatternTable, before) || wasModified))
        state_.setPatternsModified(1);
    // Polling first, so the register set the data file posted is sent.
    pause.restore();
    ShowMessage(QCoreApplication::translate("EepromTransferUi", "Normal end of read data from EEPROM"));
}

void EepromMenuCommands::ComparewiththemoduleC1Click()
{
    if (!projectReadyForEeprom())
        return;
    // What the write would put there: the table and the project's image.
    eeprom::EepromImage project;
    project.patterns = true;
    project.table = state_.PatternTable;
    const QString imagePath = state_.project().filePath(".sdc");
    QString error;
    // An image file that exists but fails to load shows the loader's error; a missing one shows
    // the usual missing-image text. Both cases open the program window and skip the device read.
    if (!eeprom::loadProgramImageFile(imagePath, &project, &error)) {
        ShowMessage(QFileInfo(imagePath).isFile() ? error : state_.languageText(langtext::ProgramImageMissing));
        windows_.showProgramWindow();
        return;
    }
    PollingPause pause(state_.link());
    WindowTransferUi ui(state_);
    // processEvents lets the progress box paint before compareWithModule holds the window thread
    // for the read.
    ui.showProgress(QCoreApplication::translate("EepromTransferUi", "Now reading."));
    ui.letEventsRun();
    eeprom::EepromComparison comparison;
    const bool read = eeprom::compareWithModule(project, &comparison, &error);
    ui.hideProgress();
    ui.showMessage(read ? eeprom::comparisonMessage(comparison) : error);
}

void EepromMenuCommands::WriteFiletoEEPROMF1Click()
{
    PollingPause pause(state_.link());
    // The file's register words are written; the table keeps its own.
    std::array<std::array<uint32_t, pattern::kPatternWords>, pattern::kPatternCount> saved;
    // Only the words are saved and put back. Every other field of each record keeps what
    // readDataFile loaded into it.
    for (int n = 0; n < pattern::kPatternCount; ++n)
        saved[n] = state_.PatternTable[n].words;
    // A non-zero result skips the write, and the words are restored either way.
    if (project_.readDataFile(QString()) == 0) {
        WindowTransferUi ui(state_);
        int unsent = 0;
        eeprom::writeDefinedPatterns(ui, state_.PatternTable, true, &unsent);
        storeUnsent(unsent);
    }
    for (int n = 0; n < pattern::kPatternCount; ++n)
        state_.PatternTable[n].words = saved[n];
}

void EepromMenuCommands::WriteProgramFilrtoEEPROMP1Click()
{
    PollingPause pause(state_.link());
    const QString chosen = project_.openFileDialog(QCoreApplication::translate("EepromTransferUi", "Program file select"),
                                                   QCoreApplication::translate("EepromTransferUi", "Program files(*.SDC)|*.sdc|All files(*.*)|*.*"));
    if (chosen.isEmpty())
        return;
    WindowTransferUi ui(state_);
    // Only the ProgramWritten result gives the completion message here.
    if (eeprom::writeProgramFile(ui, seqprog::withDefaultExtension(chosen, ".sdc"), langtext::FileCannotBeOpened) ==
        eeprom::ProgramWritten)
        ShowMessage(state_.languageText(langtext::EepromWriteComplete));
}

void EepromMenuCommands::WritedatatoEEPROMW1Click()
{
    // choose gives -1 for Cancel, else 0..31, and the value is handed to the link unchanged.
    state_.link().writePatternFromImage(windows_.dataNumberDialog().choose());
}
