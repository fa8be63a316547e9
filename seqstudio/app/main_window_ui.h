#pragma once
// The main window's menus and items, named as the language file addresses
// them (the names are the object names), apart from what they do.

#include <QList>

class QAction;
class QMainWindow;
class QMenu;

struct MainWindowUi {
    QMenu *File = nullptr, *Tool = nullptr, *Eeprom1 = nullptr, *OtherO1 = nullptr;
    QMenu *UsePrj = nullptr, *Lngsel = nullptr, *SetHXM5847AddressS1 = nullptr;
    QAction *NewProjectN1 = nullptr, *LoadProjectY1 = nullptr, *SaveProjectK1 = nullptr;
    QAction *Load = nullptr, *Save = nullptr, *LoadEEPROMdata = nullptr, *SaveEEPROMdataData = nullptr,
            *LoadProgramP = nullptr, *SaveProgramR = nullptr, *End = nullptr;
    QAction *v_RSTS = nullptr, *v_RIST = nullptr, *v_PORT = nullptr, *Comsel = nullptr,
            *SimpleoperationO1 = nullptr, *DesignProgram = nullptr, *InchingOperationM1 = nullptr,
            *Initial = nullptr, *SeachHXM5847F1 = nullptr;
    // Closes the link and asks which attached module to connect to.
    QAction *ChooseModule = nullptr;
    QAction *ADD[4] = {};
    QAction *WritedatatoEEPROMW1 = nullptr, *WriteFiletoEEPROMF1 = nullptr, *WriteProgramFilrtoEEPROMP1 = nullptr,
            *ReaddatafromEEPROMR1 = nullptr, *WritetoEEPROME1 = nullptr, *ComparewiththemoduleC1 = nullptr;
    QAction *Jap = nullptr, *Eng = nullptr, *Version = nullptr;

    // Builds the menu bar in its first state: the hardware group disabled,
    // the project items disabled, the hidden items hidden.
    void setupUi(QMainWindow *window);

    // The items that need a chip: enabled when one is found, disabled when
    // the link is lost (with the items of hardwareLossOnly()).
    QList<QAction *> hardwareGroup() const;
    // Items that only the lost link disables (a project enables them).
    QList<QAction *> hardwareLossOnly() const;

private:
    void buildFileMenu(QMainWindow *window);
    void buildToolMenu(QMainWindow *window);
    void buildEepromMenu(QMainWindow *window);
    void buildOtherMenu(QMainWindow *window);
};
