#pragma once
// The main window's EEPROM menu and the service tick's pattern write, on the
// GUI-free transfers of app/eeprom_transfers.

#include "app/eeprom_transfers.h"

class ProjectController;
class TForm1;

// Shows through the message boxes and lets window events run.
class WindowTransferUi : public eeprom::TransferUi {
public:
    explicit WindowTransferUi(TForm1 &form) : form_(form) {}
    void showMessage(const QString &text) override;
    void showProgress(const QString &text) override;
    void hideProgress() override;
    void letEventsRun() override;
    QString languageText(int n) const override;

private:
    TForm1 &form_;
};

// The menu commands; each stops the service timer for its device work and
// restores it on every way out.
class EepromMenuCommands {
public:
    EepromMenuCommands(TForm1 &form, ProjectController &project) : form_(form), project_(project) {}

    void WritetoEEPROME1Click();
    void ReaddatafromEEPROMR1Click();
    void WriteFiletoEEPROMF1Click();
    void WriteProgramFilrtoEEPROMP1Click();
    void WritedatatoEEPROMW1Click();
    // The service tick's single-pattern write; returns the unsent count.
    int writePatternFromRegisterImage(int n);

private:
    void storeUnsent(int unsent);

    TForm1 &form_;
    ProjectController &project_;
};

// Connects the EEPROM menu and the pattern writer of the service tick.
void installEepromTransfers(TForm1 &form, ProjectController &project);
