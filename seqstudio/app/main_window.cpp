#include "app/main_window.h"

#include "app/app_info.h"
#include "app/data_locations.h"
#include "app/register_panel.h"
#include "app/window_placement.h"
#include "common/register_map.h"
#include "i18n/apply_language_ui.h"
#include "i18n/language_choice.h"
#include "i18n/message_box_dialog.h"
#include "i18n/message_service.h"
#include "i18n/version_dialog.h"
#include "pattern/pattern_windows_ui.h"
#include "program/program_windows_ui.h"
#include "project/project_ui.h"
#include "registers/register_windows_ui.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLockFile>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kReferenceWidth = 377; // the hidden reference panel `kijun`
constexpr int kReferenceHeight = 369;

QAction *addItem(QMenu *menu, const char *name, const char *caption)
{
    QAction *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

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

TForm1::TForm1(const MainWindowOptions &options, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral(" KVR48 program development"));

    DeviceLink *device = options.device;
    if (!device) {
        ownDevice_ = std::make_unique<LinkbridgeDevice>();
        device = ownDevice_.get();
    }
    service_ = std::make_unique<HardwareService>(*device, *this);
    if (options.attemptWait)
        service_->waitMs = options.attemptWait;

    Form4 = new TForm4(this);
    MessageService::instance().setView(Form4);
    Form12 = new TForm12(this);

    buildMenus();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("kijun"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new RegisterPanel(*service_, *this, central);
    panel_->languageText = [this](int n) { return languageText(n); };
    layout->addWidget(panel_);
    InitBtn = new QPushButton(QStringLiteral("initial"), central);
    InitBtn->setObjectName(QStringLiteral("InitBtn"));
    InitBtn->hide();
    connect(InitBtn, &QPushButton::clicked, this, &TForm1::InitBtnClick);
    setCentralWidget(central);
    installRegisterWindows(*this);

    // Client area from the reference panel, centred on the screen.
    resize(kReferenceWidth, kReferenceHeight + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, [this] { service_->tick(); });
    Timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&Timer2, &QTimer::timeout, this, [this] { service_->watchdogTick(); });
    Timer2.start(1000);

    // The single-instance guard.
    lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(options.lockName + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0); // stale only when its owner process is gone
    if (!lock_->tryLock(0)) {
        lock_.reset();
        StartupState = -1;
        return;
    }
    createState();
    installPatternWindows(*this);
    installProgramWindows(*this);
    installProjectMenus(*this);
}

TForm1::~TForm1()
{
    Timer1.stop();
    Timer2.stop();
    MessageService::instance().setView(nullptr);
    // A second instance never touched the link.
    if (StartupState != -1)
        service_->device().CloseUsb();
}

void TForm1::buildMenus()
{
    QMenuBar *bar = menuBar();

    File = addMenu(this, bar, nullptr, "File", "File (&F)");
    NewProjectN1 = addItem(File, "NewProjectN1", "New Project (&N)");
    LoadProjectY1 = addItem(File, "LoadProjectY1", "Load Project (&Y)");
    SaveProjectK1 = addItem(File, "SaveProjectK1", "Save Project (&K)");
    SaveProjectK1->setEnabled(false);
    UsePrj = addMenu(this, nullptr, File, "UsePrj", "Project used recently (&U)");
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
    connect(End, &QAction::triggered, this, &TForm1::EndClick);

    Tool = addMenu(this, bar, nullptr, "Tool", "Tool (&T)");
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
    v_PORT->setVisible(false);
    Comsel = addItem(Tool, "Comsel", "Selection of instruction to KVR48 (&C)");
    Tool->addSeparator();
    Initial = addItem(Tool, "Initial", "Search USB target (&N)");
    SeachHXM5847F1 = addItem(Tool, "SeachHXM5847F1", "Search HXM5847 (&F)");
    SeachHXM5847F1->setEnabled(false);
    SetHXM5847AddressS1 = addMenu(this, nullptr, Tool, "SetHXM5847AddressS1", "Set HXM5847 Address (&S)");
    SetHXM5847AddressS1->menuAction()->setVisible(false);
    const char *addNames[4] = {"ADD0", "ADD1", "ADD2", "ADD3"};
    const char *addCaptions[4] = {"ADD=0 (&Z)", "ADD=1 (&O)", "ADD=2 (&T)", "ADD=3 (&R)"};
    for (int a = 0; a < 4; ++a) {
        ADD[a] = addItem(SetHXM5847AddressS1, addNames[a], addCaptions[a]);
        ADD[a]->setCheckable(true);
        connect(ADD[a], &QAction::triggered, this, [this, a] { AddressClick(a); });
    }
    // Window items: each shows its window without waiting, once it exists.
    // The PORT window item stays hidden and does nothing.
    const std::pair<QAction *, QPointer<QWidget> TForm1::*> windowItems[] = {
        {Comsel, &TForm1::commandWindow},       {v_RSTS, &TForm1::rstsWindow},
        {v_RIST, &TForm1::ristWindow},          {SimpleoperationO1, &TForm1::patternDesignerWindow},
        {DesignProgram, &TForm1::programWindow}, {InchingOperationM1, &TForm1::inchingWindow}};
    for (const auto &[item, window] : windowItems) {
        connect(item, &QAction::triggered, this, [this, window] {
            if (QWidget *w = (this->*window).data()) {
                w->show();
                w->raise();
            }
        });
    }
    connect(Initial, &QAction::triggered, this, &TForm1::InitialClick);
    connect(SeachHXM5847F1, &QAction::triggered, this, &TForm1::SeachHXM5847F1Click);

    Eeprom1 = addMenu(this, bar, nullptr, "Eeprom1", "EEPROM (&E)");
    WritedatatoEEPROMW1 = addItem(Eeprom1, "WritedatatoEEPROMW1", "Write data to EEPROM (&W)");
    WriteFiletoEEPROMF1 = addItem(Eeprom1, "WriteFiletoEEPROMF1", "Write data file to EEPROM (&F)");
    WriteProgramFilrtoEEPROMP1 =
        addItem(Eeprom1, "WriteProgramFilrtoEEPROMP1", "Write program file to EEPROM (&P)");
    for (QAction *a : {WritedatatoEEPROMW1, WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1})
        a->setVisible(false);
    WritetoEEPROME1 = addItem(Eeprom1, "WritetoEEPROME1", "Write to EEPROM (&E)");
    ReaddatafromEEPROMR1 = addItem(Eeprom1, "ReaddatafromEEPROMR1", "Read EEPROM to file (&R)");
    WritetoEEPROME1->setEnabled(false);
    ReaddatafromEEPROMR1->setEnabled(false);

    OtherO1 = addMenu(this, bar, nullptr, "OtherO1", "Other (&O)");
    Lngsel = addMenu(this, nullptr, OtherO1, "Lngsel", "Language select (&L)");
    Jap = addItem(Lngsel, "Jap", "Japanese (&0)");
    Eng = addItem(Lngsel, "Eng", "English (&1)");
    for (QAction *a : {Jap, Eng}) {
        a->setCheckable(true);
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, a] { JapClick(a); });
    }
    Version = addItem(OtherO1, "Version", "Version (&V)");
    connect(Version, &QAction::triggered, this, &TForm1::VersionClick);

    // The hardware group starts disabled until a chip is found.
    for (QAction *a : {Load, Save, v_RSTS, v_RIST, v_PORT, Comsel, WritedatatoEEPROMW1,
                       WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1})
        a->setEnabled(false);
}

void TForm1::createState()
{
    // The whole path, however long: a shortened one would name another folder.
    workingDirectory_ = QDir::currentPath();
    readSettings();
    const LanguageStartUp lang =
        StartUpLanguage(catalog_, datalocations::LanguageDataFolder(workingDirectory_), currentLanguage_);
    languages_ = lang.found;
    if (lang.mustQuit()) {
        StartupState = -2;
        return;
    }
    currentLanguage_ = lang.language;
    startupLanguageMessages_ = lang.messages;
    Jap->setEnabled(languages_.japaneseFound);
    Eng->setEnabled(languages_.englishFound);
    for (const QString &name : languages_.otherLanguages) {
        QAction *entry = AddLanguageMenuItem(Lngsel, name);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, entry] { JapClick(entry); });
    }
    // The designer starts from the default environment and mode registers.
    ServiceRequests &req = requests();
    req.DesignRegisters.RENV1 = settings_.renv1Working;
    req.DesignRegisters.RENV2 = settings_.renv2Working;
    req.DesignRegisters.RMD = settings_.rmdWorking;
    PatternTable = pattern::initialPatternTable(req.DesignRegisters);

    // The sequencer's instruction set; the program cannot work without it.
    switch (loadCommandFile(datalocations::DataFilePath(workingDirectory_, QString::fromLatin1(kCommandFileRelativePath)),
                            &commandTable_)) {
    case CommandFileStatus::Loaded:
        break;
    case CommandFileStatus::NotFound:
        ShowMessage(QString::fromLatin1(kCommandFileNotFoundMessage));
        FatalExitCode = 1;
        break;
    case CommandFileStatus::Overflow:
        ShowMessage(QString::fromLatin1(kCommandTableOverflowMessage));
        FatalExitCode = 1;
        break;
    }
}

void TForm1::readSettings()
{
    settings_ = ReadSettingsFile(SettingsFilePath(workingDirectory_));
    currentLanguage_ = settings_.language;
    for (int i = 1; i <= regmap::kRegisterCount; ++i)
        panel_->DecimalDisplay[i] = settings_.hexDisplay[i] ? 0 : 1;
}

void TForm1::writeSettings()
{
    for (int i = 1; i <= regmap::kRegisterCount; ++i)
        settings_.hexDisplay[i] = panel_->DecimalDisplay[i] != 1;
    settings_.language = currentLanguage_;
    const QString dir = startDirectory_.isEmpty() ? workingDirectory_ : startDirectory_;
    QString message;
    if (!WriteSettingsFile(SettingsFilePath(dir), settings_, &message))
        ShowMessage(message.isEmpty() ? QString::fromLatin1(kSettingsWriteErrorMessage) : message);
}

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (startDirectory_.isEmpty())
        startDirectory_ = QDir::currentPath();
    // The start-up work runs once the window is on the screen, from the
    // event loop, so the window paints before the USB search.
    if (StartupState == 0 && !activationQueued_) {
        activationQueued_ = true;
        QTimer::singleShot(0, this, &TForm1::Activate);
    }
}

void TForm1::Activate()
{
    switch (StartupState) {
    case 0:
        firstActivation();
        break;
    case -1:
        ShowMessage(QStringLiteral("It has already started. "));
        ClosingFlag = 1;
        close();
        break;
    case -2:
        ShowMessage(QString::fromLatin1(kLanguageFileNotFoundMessage));
        ClosingFlag = 1;
        close();
        break;
    default:
        break;
    }
}

void TForm1::firstActivation()
{
    if (startDirectory_.isEmpty())
        startDirectory_ = QDir::currentPath();
    ServiceRequests &req = requests();
    req.RiopValue = 768;
    req.ServiceState = 20;
    emit excitationIndicatorsChanged(false);
    emit cdIndicatorsChanged(true);
    for (const QString &m : startupLanguageMessages_)
        ShowMessage(m);
    placeWindows();
    ApplyLanguageTexts();

    StartupState = -10;
    service_->usbSearch(true);
    StartupState = 1;
    if (req.LinkUp == 1)
        service_->chipSearch();
    panel_->RefreshAll();
    if (req.PollInterval != 0)
        service_->readCpuVersion();
    setPollTimerPeriod(req.PollInterval);
    if (commandWindow)
        commandWindow->move(frameGeometry().right() + 1, commandWindow->y());
    ApplyLanguageTexts();
    refreshMonitors();
}

void TForm1::placeWindows()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    int below = -1;
    if (patternDesignerWindow) {
        const PairPlacement top =
            placeSideBySide(frameGeometry().size(), patternDesignerWindow->frameGeometry().size(), area);
        move(top.first);
        patternDesignerWindow->move(top.second);
        below = top.first.y() + std::max(frameGeometry().height(),
                                         patternDesignerWindow->frameGeometry().height());
        if (commandWindow)
            commandWindow->move(top.second.x(), commandWindow->y());
    }
    if (rstsWindow && ristWindow) {
        const PairPlacement monitors = placeSideBySide(
            rstsWindow->frameGeometry().size(), ristWindow->frameGeometry().size(), area,
            below >= 0 ? std::min(below, area.bottom() - rstsWindow->frameGeometry().height())
                       : -1);
        rstsWindow->move(monitors.first);
        ristWindow->move(monitors.second);
    }
}

QList<QWidget *> TForm1::windowsForLanguage()
{
    QList<QWidget *> windows{this, Form4, Form12};
    for (const QPointer<QWidget> &w : languageWindows)
        if (w)
            windows.append(w);
    return windows;
}

void TForm1::ApplyLanguageTexts()
{
    ApplyLanguage(catalog_, windowsForLanguage(), currentLanguage_);
}

void TForm1::JapClick(QAction *entry)
{
    SelectLanguage(LanguageOfMenuEntry(entry));
}

void TForm1::SelectLanguage(const QString &language)
{
    const LanguageSelection sel = ::SelectLanguage(
        catalog_, datalocations::LanguageDataFolder(startDirectory_.isEmpty() ? workingDirectory_ : startDirectory_),
                                                   currentLanguage_, language);
    for (const QString &m : sel.messages)
        ShowMessage(m);
    currentLanguage_ = sel.language;
    if (sel.changed)
        writeSettings();
    ApplyLanguageTexts();
}

void TForm1::setPollTimerPeriod(int ms)
{
    if (ms <= 0) {
        Timer1.stop();
        return;
    }
    if (!Timer1.isActive() || Timer1.interval() != ms)
        Timer1.start(ms);
}

int TForm1::pollTimerPeriod() const { return Timer1.isActive() ? Timer1.interval() : 0; }

void TForm1::refreshRegisterPanel() { panel_->RefreshAll(); }

void TForm1::writeSelectedRegister() { panel_->WriteSelected(); }

std::array<int64_t, 14> TForm1::patternWords(int n) const
{
    std::array<int64_t, 14> words{};
    if (n < 0 || n >= pattern::kPatternCount)
        return words;
    for (int k = 0; k < 14; ++k)
        words[k] = PatternTable[n].words[k];
    return words;
}

void TForm1::usbFound()
{
    Initial->setEnabled(false);
    panel_->setPanelEnabled(true);
}

void TForm1::usbNotFound()
{
    Initial->setEnabled(true);
    Load->setEnabled(false);
    Save->setEnabled(false);
    InitBtn->setEnabled(true);
    panel_->setPanelEnabled(false);
}

void TForm1::checkAddressItem(int address)
{
    for (int a = 0; a < 4; ++a)
        ADD[a]->setChecked(a == address);
}

void TForm1::setChipSearchOffered(bool offered) { SeachHXM5847F1->setEnabled(offered); }

void TForm1::enableHardwareGroup()
{
    for (QAction *a : {Load, Save, v_RSTS, v_RIST, v_PORT, Comsel, WritedatatoEEPROMW1,
                       WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1})
        a->setEnabled(true);
    InitBtn->setEnabled(false);
    panel_->setRegistersEnabled(true);
    emit hardwareGroupChanged(true);
}

void TForm1::disableHardwareGroup()
{
    Initial->setEnabled(true);
    for (QAction *a : {Load, Save, v_RSTS, v_RIST, v_PORT, Comsel, WritedatatoEEPROMW1,
                       WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1, InchingOperationM1,
                       ReaddatafromEEPROMR1, WritetoEEPROME1})
        a->setEnabled(false);
    InitBtn->setEnabled(true);
    panel_->setRegistersEnabled(false);
    for (const QPointer<QWidget> &w : hardwareWindows)
        if (w)
            w->hide();
    emit hardwareGroupChanged(false);
}

void TForm1::InitialClick()
{
    service_->usbSearch(false);
    if (requests().LinkUp == 1) {
        service_->chipSearch();
        service_->readCpuVersion();
        setPollTimerPeriod(requests().PollInterval);
    }
}

void TForm1::InitBtnClick()
{
    service_->usbSearch(false);
    if (requests().LinkUp == 1) {
        service_->chipSearch();
        setPollTimerPeriod(requests().PollInterval);
    }
}

void TForm1::SeachHXM5847F1Click()
{
    service_->chipSearch();
    setPollTimerPeriod(requests().PollInterval);
}

void TForm1::AddressClick(int address) { service_->selectAddress(address); }

void TForm1::EndClick()
{
    ClosingFlag = 1;
    close();
}

void TForm1::VersionClick() { Form12->showVersion(service_->versionText()); }

void TForm1::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) {
        ClosingFlag = 2;
        close();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // A second instance or one without language files only says why it ends.
    if (StartupState == -1 || StartupState == -2) {
        e->accept();
        return;
    }
    if (ClosingFlag == 0 || ClosingFlag == 2) {
        if (AskYesNo(languageText(47)) == 0) {
            ClosingFlag = 0;
            e->ignore();
            return;
        }
    }
    // Module reset (SREN, SRST, SRDS) by the service timer. While polling
    // runs, wait until the tick has sent it (at most a second) so that it
    // really goes out before the link closes.
    ServiceRequests &req = requests();
    if (pollTimerPeriod() != 0 && req.LinkUp == 1)
        HardwareService::postRequestAndWait(req.ServiceState, 3, HardwareService::kPostTimeoutMs);
    else
        req.ServiceState = 3;
    waitPumpingEvents(1);
    if (ProgramModState != 0 || PatternsModified != 0) {
        if (AskYesNo(languageText(6)) == 1 && saveProgramAndPatterns)
            saveProgramAndPatterns();
    }
    writeSettings();
    Timer1.stop();
    e->accept();
}
