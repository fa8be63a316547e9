#pragma once
// The main window's EEPROM menu and the service tick's pattern write, on the
// GUI-free transfers of app/eeprom_transfers.

#include "eeprom/eeprom_transfers.h"

class AppState;
class ProjectController;
class ProjectWindows;

// Shows through the message boxes and lets window events run.
class WindowTransferUi : public eeprom::TransferUi {
public:
    explicit WindowTransferUi(AppState &state) : state_(state) {}
    void showMessage(const QString &text) override;
    void showProgress(const QString &text) override;
    void hideProgress() override;
    void letEventsRun() override;
    QString languageText(int n) const override;

private:
    AppState &state_;
};

// The menu commands; each stops the service timer for its device work and
// restores it on every way out.
class EepromMenuCommands {
public:
    EepromMenuCommands(AppState &state, ProjectController &project, ProjectWindows &windows)
        : state_(state), project_(project), windows_(windows)
    {
    }

    void WritetoEEPROME1Click();
    void ReaddatafromEEPROMR1Click();
    // "Does the module hold this project?": the patterns and the program a
    // write would put there, compared with what the module holds; one
    // message with the answer. Refused as the write is.
    void ComparewiththemoduleC1Click();
    void WriteFiletoEEPROMF1Click();
    void WriteProgramFilrtoEEPROMP1Click();
    void WritedatatoEEPROMW1Click();
    // The service tick's single-pattern write; returns the unsent count.
    int writePatternFromRegisterImage(int n);

private:
    void storeUnsent(int unsent);
    // The write's refusals (program running, patterns unsaved, program not
    // assembled and saved), each with its message; true when none applies.
    bool projectReadyForEeprom();

    AppState &state_;
    ProjectController &project_;
    ProjectWindows &windows_;
};
