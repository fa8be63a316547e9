/*
 * Builds the main window's menu bar: the File, Tool, EEPROM and Other menus. Each item is a
 * QAction stored in a MainWindowUi field, and its object name is the same as that field's name.
 * setupUi runs the four builders in order and then disables the hardware group. hardwareGroup and
 * hardwareLossOnly return fixed lists of those fields, which callers toggle together. Two captions
 * start empty and are filled by Retranslated callbacks through QCoreApplication::translate, so
 * they follow the translator and not the literal strings.
 */
#include "app/main_window_ui.h"

#include "shared_windows/retranslate_ui.h"

#include <QCoreApplication>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The caption is read as UTF-8 and the object name as Latin-1. The action is added to the menu,
// which owns it under Qt's parent rules.
QAction *addItem(QMenu *menu, const char *name, const char *caption)
{
    QAction *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// When bar is non-null, the menu goes on the bar and into is ignored. Otherwise it becomes a
// submenu of into, which must then be non-null. parent owns the menu either way.
QMenu *addMenu(QWidget *parent, QMenuBar *bar, QMenu *into, const char *name, const char *caption)
{
    auto *menu = new QMenu(QString::fromUtf8(caption), parent);
    menu->setObjectName(QString::fromLatin1(name));
    if (bar)
        bar->addMenu(menu);
    else
        into->addMenu(menu);
    return menu;
}

} // namespace

// The builders must run first: hardwareGroup reads the fields they assign, so calling it earlier
// would return unset pointers.
void MainWindowUi::setupUi(QMainWindow *window)
{
    buildFileMenu(window);
    buildToolMenu(window);
    buildEepromMenu(window);
    buildOtherMenu(window);
    // The hardware group starts disabled until a chip is found.
    for (QAction *a : hardwareGroup())
        a->setEnabled(false);
}

QList<QAction *> MainWindowUi::hardwareGroup() const
{
    // The list includes items that the builders hide (Load, Save, v_PORT and the three EEPROM
    // write items). Enabling the group leaves them hidden, because Qt tracks visibility separately
    // from enabled.
    return {Load, Save, v_RSTS, v_RIST, v_PORT, Comsel, WritedatatoEEPROMW1, WriteFiletoEEPROMF1,
            WriteProgramFilrtoEEPROMP1};
}

QList<QAction *> MainWindowUi::hardwareLossOnly() const
{
    // None of these four is in hardwareGroup, so setupUi does not touch them. The builders already
    // disable all four: InchingOperationM1 in buildToolMenu and the other three in
    // buildEepromMenu.
    return {InchingOperationM1, ReaddatafromEEPROMR1, WritetoEEPROME1, ComparewiththemoduleC1};
}

void MainWindowUi::buildFileMenu(QMainWindow *window)
{
    File = addMenu(window, window->menuBar(), nullptr, "File", "File (&F)");
    NewProjectN1 = addItem(File, "NewProjectN1", "New Project (&N)");
    LoadProjectY1 = addItem(File, "LoadProjectY1", "Load Project (&Y)");
    SaveProjectK1 = addItem(File, "SaveProjectK1", "Save Project (&K)");
    // Save starts disabled because there is no project to save yet.
    SaveProjectK1->setEnabled(false);
    UsePrj = addMenu(window, nullptr, File, "UsePrj", "Project used recently (&U)");
    // Enabled by the recent list once it holds a project.
    UsePrj->menuAction()->setEnabled(false);
    File->addSeparator();
    Load = addItem(File, "Load", "Load Reg(&L)");
    Save = addItem(File, "Save", "Save Reg(&S)");
    LoadEEPROMdata = addItem(File, "LoadEEPROMdata", "Load EEPROM data (&E)");
    SaveEEPROMdataData = addItem(File, "SaveEEPROMdataData", "Save EEPROM data (D)");
    LoadProgramP = addItem(File, "LoadProgramP", "Load Program (&P)");
    SaveProgramR = addItem(File, "SaveProgramR", "Save Program (&R)");
    // Register set and single-file items stay hidden: projects carry the files.
    for (QAction *a : {Load, Save, LoadEEPROMdata, SaveEEPROMdataData, LoadProgramP, SaveProgramR})
        a->setVisible(false);
    File->addSeparator();
    End = addItem(File, "End", "Exit (&X)");
}

void MainWindowUi::buildToolMenu(QMainWindow *window)
{
    Tool = addMenu(window, window->menuBar(), nullptr, "Tool", "Tool (&T)");
    SimpleoperationO1 = addItem(Tool, "SimpleoperationO1", "Design the data of pattern (&D)");
    DesignProgram = addItem(Tool, "DesignProgram", "Design the program (&E)");
    InchingOperationM1 = addItem(Tool, "InchingOperationM1", "Inching operation (&M)");
    // Enabled once a project exists.
    for (QAction *a : {SimpleoperationO1, DesignProgram, InchingOperationM1})
        a->setEnabled(false);
    Tool->addSeparator();
    v_RSTS = addItem(Tool, "v_RSTS", "RSTS window (&S)");
    v_RIST = addItem(Tool, "v_RIST", "RIST window (&I)");
    v_PORT = addItem(Tool, "v_PORT", "PORT window (&P)");
    // The PORT window item stays hidden.
    v_PORT->setVisible(false);
    Comsel = addItem(Tool, "Comsel", "Selection of instruction to KVR48 (&C)");
    Tool->addSeparator();
    Initial = addItem(Tool, "Initial", "Search USB target (&N)");
    SeachHXM5847F1 = addItem(Tool, "SeachHXM5847F1", "Search HXM5847 (&F)");
    SeachHXM5847F1->setEnabled(false);
    // The caption starts empty and is set only by the Retranslated callback below.
    ChooseModule = addItem(Tool, "ChooseModule", "");
    Retranslated(window, [this] {
        ChooseModule->setText(QCoreApplication::translate("MainWindowUi", "Choose module..."));
    });
    SetHXM5847AddressS1 = addMenu(window, nullptr, Tool, "SetHXM5847AddressS1", "Set HXM5847 Address (&S)");
    // The address submenu is hidden as a whole through its menu action, while its four items are
    // still built.
    SetHXM5847AddressS1->menuAction()->setVisible(false);
    // names and captions are indexed together. For example, a = 2 gives ADD[2] named "ADD2" with
    // caption "ADD=2 (&T)".
    const char *names[4] = {"ADD0", "ADD1", "ADD2", "ADD3"};
    const char *captions[4] = {"ADD=0 (&Z)", "ADD=1 (&O)", "ADD=2 (&T)", "ADD=3 (&R)"};
    for (int a = 0; a < 4; ++a) {
        ADD[a] = addItem(SetHXM5847AddressS1, names[a], captions[a]);
        // Checkable, so the item for the current address can show a check mark.
        ADD[a]->setCheckable(true);
    }
}

void MainWindowUi::buildEepromMenu(QMainWindow *window)
{
    Eeprom1 = addMenu(window, window->menuBar(), nullptr, "Eeprom1", "EEPROM (&E)");
    WritedatatoEEPROMW1 = addItem(Eeprom1, "WritedatatoEEPROMW1", "Write data to EEPROM (&W)");
    WriteFiletoEEPROMF1 = addItem(Eeprom1, "WriteFiletoEEPROMF1", "Write data file to EEPROM (&F)");
    WriteProgramFilrtoEEPROMP1 = addItem(Eeprom1, "WriteProgramFilrtoEEPROMP1", "Write program file to EEPROM (&P)");
    for (QAction *a : {WritedatatoEEPROMW1, WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1})
        a->setVisible(false);
    WritetoEEPROME1 = addItem(Eeprom1, "WritetoEEPROME1", "Write to EEPROM (&E)");
    ReaddatafromEEPROMR1 = addItem(Eeprom1, "ReaddatafromEEPROMR1", "Read EEPROM to file (&R)");
    // No language file text names this item: its caption is the program's own.
    ComparewiththemoduleC1 = addItem(Eeprom1, "ComparewiththemoduleC1", "");
    Retranslated(window, [this] {
        ComparewiththemoduleC1->setText(QCoreApplication::translate("MainWindowUi", "Compare with the module (&C)"));
    });
    for (QAction *a : {WritetoEEPROME1, ReaddatafromEEPROMR1, ComparewiththemoduleC1})
        a->setEnabled(false);
}

void MainWindowUi::buildOtherMenu(QMainWindow *window)
{
    OtherO1 = addMenu(window, window->menuBar(), nullptr, "OtherO1", "Other (&O)");
    Lngsel = addMenu(window, nullptr, OtherO1, "Lngsel", "Language select (&L)");
    Jap = addItem(Lngsel, "Jap", "Japanese (&0)");
    Eng = addItem(Lngsel, "Eng", "English (&1)");
    // Both language items start checkable but disabled.
    for (QAction *a : {Jap, Eng}) {
        a->setCheckable(true);
        a->setEnabled(false);
    }
    Version = addItem(OtherO1, "Version", "Version (&V)");
}
