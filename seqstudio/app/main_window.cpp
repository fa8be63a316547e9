/*
 * Builds the main window. It owns the application state and its link service, makes the tool
 * windows on first use, and drives start-up, language changes and shutdown. The constructor sets
 * up the menus, the register panel and the status line, then takes a lock file so that only one
 * instance goes on. Activate, queued from the first showEvent, runs the USB and chip searches once
 * the window has painted. Made windows go into two lists: one receives the language texts, and one
 * is hidden when the hardware link drops. The link service's signals switch menu groups and the
 * panel on and off. closeEvent resets the module, offers to save and writes the settings before
 * the program ends.
 */
#include "app/main_window.h"

#include "app/bridge_chooser_dialog.h"
#include "app/eeprom_number_dialog.h"
#include "app/eeprom_transfer_ui.h"
#include "base/app_info.h"
#include "base/window_placement.h"
#include "common/register_map.h"
#include "core/data_locations.h"
#include "shared_windows/apply_language_ui.h"
#include "i18n/language_choice.h"
#include "i18n/language_texts.h"
#include "i18n/program_translation.h"
#include "shared_windows/retranslate_ui.h"
#include "shared_windows/message_box_dialog.h"
#include "i18n/message_service.h"
#include "shared_windows/version_dialog.h"
#include "pattern_windows/comment_box_dialog.h"
#include "pattern_windows/inching_window.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "pattern_windows/pattern_designer_window.h"
#include "pattern_windows/pattern_grid_dialog.h"
#include "program_windows/input_box_dialog.h"
#include "program_windows/program_window.h"
#include "program_windows/register_viewer_window.h"
#include "app/new_project_dialog.h"
#include "register_windows/command_window.h"
#include "register_windows/environment_dialog.h"
#include "register_windows/mode_port_dialog.h"
#include "register_windows/pattern_environment_dialog.h"
#include "register_windows/register_panel.h"
#include "register_windows/status_monitor_window.h"
#include "service/link_status.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLockFile>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

constexpr int kReferenceWidth = 377; // the hidden reference panel `kijun`
constexpr int kReferenceHeight = 369;

} // namespace

// What the project side asks of the windows, answered by this window.
class MainWindow::ProjectSide : public ProjectWindows {
public:
    explicit ProjectSide(MainWindow &w) : w_(w) {}
    PatternDesignerWindow &patternDesigner() override { return w_.patternDesigner(); }
    ProgramWindow &programWindow() override { return w_.programWindow(); }
    NewProjectDialog &newProjectDialog() override { return w_.newProjectDialog(); }
    DataNumberDialog &dataNumberDialog() override { return w_.dataNumberDialog(); }
    // Each show call makes the window first if it does not yet exist, then brings it to the front
    // without waiting.
    void showPatternDesigner() override { w_.showWindow(w_.patternDesigner()); }
    void showRstsMonitor() override { w_.showWindow(w_.rstsMonitor()); }
    void showProgramWindow() override { w_.showWindow(w_.programWindow()); }
    void setMainCaption(const QString &caption) override { w_.setWindowTitle(caption); }
    void rememberSettings() override { w_.writeSettings(); }
    void showStatusNotice(const QString &text) override { w_.showStatusNotice(text); }

private:
    MainWindow &w_;
};

MainWindow::MainWindow(const MainWindowOptions &options, QWidget *parent)
    : QMainWindow(parent), projectSide_(std::make_unique<ProjectSide>(*this))
{
    setObjectName(QStringLiteral("TForm1"));
    // The title names the open project, in the current language.
    Retranslated(this, [this] {
        const QString base = tr(" KVR48 program development");
        setWindowTitle(state_ && state_->project().isSet() ? base + QLatin1Char('/') + state_->project().name : base);
    });

    DeviceLink *device = options.device;
    // Without a device in the options, the window makes a LinkbridgeDevice and owns it for its
    // lifetime.
    if (!device) {
        ownDevice_ = std::make_unique<LinkbridgeDevice>();
        device = ownDevice_.get();
    }
    // The state comes first: the panel, the status line, the lock handling and the project menus
    // below all use it.
    state_ = std::make_unique<AppState>(*device, linkServiceNeeds(options), this);
    followLinkService();
    // Code that holds the main window follows these too.
    connect(state_.get(), &AppState::excitationIndicatorsChanged, this, &MainWindow::excitationIndicatorsChanged);
    connect(state_.get(), &AppState::hardwareGroupChanged, this, &MainWindow::hardwareGroupChanged);

    messageBox_ = new MessageBoxDialog(this);
    // With the box registered, ShowMessage calls from any code appear in this window's message
    // box, until the destructor clears the view.
    MessageService::instance().setView(messageBox_);
    versionWindow_ = new VersionDialog(this);

    ui_.setupUi(this);
    connectMenus();
    buildCentralPanel();
    installRegisterDetails();
    installStatusLine();

    // Client area from the reference panel, centred on the screen.
    resize(kReferenceWidth, kReferenceHeight + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The single-instance guard.
    lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(options.lockName + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0); // stale only when its owner process is gone
    // tryLock(0) does not wait. When another instance holds the lock, construction stops here
    // without state creation or project menus, and Activate later shows the message and closes.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        StartupState = Startup::SecondInstance;
        return;
    }
    // Only the instance holding the lock reads the settings, the language files and the command
    // file.
    createState();
    installProjectAndEepromMenus();
}

void MainWindow::buildCentralPanel()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("kijun"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new RegisterPanel(link(), central);
    panel_->languageText = [this](int n) { return languageText(n); };
    layout->addWidget(panel_);
    InitBtn = new QPushButton(QStringLiteral("initial"), central);
    InitBtn->setObjectName(QStringLiteral("InitBtn"));
    // The hidden button still follows the link handlers' enable changes. Its click repeats the USB
    // and chip search without reading the CPU version.
    InitBtn->hide();
    connect(InitBtn, &QPushButton::clicked, this, &MainWindow::InitBtnClick);
    setCentralWidget(central);
}

void MainWindow::connectMenus()
{
    connect(ui_.End, &QAction::triggered, this, &MainWindow::EndClick);
    // The four address items select chip addresses 0 to 3.
    for (int a = 0; a < 4; ++a)
        connect(ui_.ADD[a], &QAction::triggered, this, [this, a] { AddressClick(a); });
    // Window items: each shows its window without waiting (made on first use).
    connect(ui_.Comsel, &QAction::triggered, this, [this] { showWindow(commandWindow()); });
    connect(ui_.v_RSTS, &QAction::triggered, this, [this] { showWindow(rstsMonitor()); });
    connect(ui_.v_RIST, &QAction::triggered, this, [this] { showWindow(ristMonitor()); });
    connect(ui_.SimpleoperationO1, &QAction::triggered, this, [this] { showWindow(patternDesigner()); });
    connect(ui_.DesignProgram, &QAction::triggered, this, [this] { showWindow(programWindow()); });
    connect(ui_.InchingOperationM1, &QAction::triggered, this, [this] { showWindow(inchingWindow()); });
    connect(ui_.Initial, &QAction::triggered, this, &MainWindow::InitialClick);
    connect(ui_.SeachHXM5847F1, &QAction::triggered, this, &MainWindow::SeachHXM5847F1Click);
    connect(ui_.ChooseModule, &QAction::triggered, this, &MainWindow::chooseModuleAgain);
    // Both built-in languages go through JapClick, which takes the language from the triggered
    // menu entry.
    for (QAction *a : {ui_.Jap, ui_.Eng})
        connect(a, &QAction::triggered, this, [this, a] { JapClick(a); });
    connect(ui_.Version, &QAction::triggered, this, &MainWindow::VersionClick);
}

void MainWindow::installProjectAndEepromMenus()
{
    ProjectMenuItems items;
    items.menuBar = menuBar();
    items.recentMenu = ui_.UsePrj;
    items.demoBefore = ui_.OtherO1->menuAction();
    items.saveProject = ui_.SaveProjectK1;
    items.projectTools = {ui_.SimpleoperationO1, ui_.DesignProgram, ui_.InchingOperationM1};
    items.eepromItems = {ui_.ReaddatafromEEPROMR1, ui_.WritetoEEPROME1, ui_.ComparewiththemoduleC1};
    project_ = new ProjectController(*state_, *projectSide_, items, this);
    connect(ui_.NewProjectN1, &QAction::triggered, project_, &ProjectController::NewProject);
    connect(ui_.LoadProjectY1, &QAction::triggered, project_, &ProjectController::LoadProject);
    connect(ui_.SaveProjectK1, &QAction::triggered, project_, &ProjectController::SaveProject);
    connect(ui_.Load, &QAction::triggered, project_, &ProjectController::LoadRegisterSet);
    connect(ui_.Save, &QAction::triggered, project_, &ProjectController::SaveRegisterSet);
    connect(ui_.LoadProgramP, &QAction::triggered, this, [this] { programWindow().importProgramFromMainMenu(); });
    connect(ui_.SaveProgramR, &QAction::triggered, this, [this] { programWindow().saveProgramAs(); });

    eepromCommands_ = std::make_unique<EepromMenuCommands>(*state_, *project_, *projectSide_);
    EepromMenuCommands *eeprom = eepromCommands_.get();
    // The lambdas capture the raw pointer; eepromCommands_ lives as long as this window and so as
    // long as the connections.
    connect(ui_.WritetoEEPROME1, &QAction::triggered, this, [eeprom] { eeprom->WritetoEEPROME1Click(); });
    connect(ui_.ReaddatafromEEPROMR1, &QAction::triggered, this, [eeprom] { eeprom->ReaddatafromEEPROMR1Click(); });
    connect(ui_.ComparewiththemoduleC1, &QAction::triggered, this, [eeprom] { eeprom->ComparewiththemoduleC1Click(); });
    connect(ui_.WriteFiletoEEPROMF1, &QAction::triggered, this, [eeprom] { eeprom->WriteFiletoEEPROMF1Click(); });
    connect(ui_.WriteProgramFilrtoEEPROMP1, &QAction::triggered, this,
            [eeprom] { eeprom->WriteProgramFilrtoEEPROMP1Click(); });
    connect(ui_.WritedatatoEEPROMW1, &QAction::triggered, this, [eeprom] { eeprom->WritedatatoEEPROMW1Click(); });
}

MainWindow::~MainWindow()
{
    // Polling stops first, so no service tick reaches the module while the windows are torn down.
    link().setPollPeriod(0);
    MessageService::instance().setView(nullptr);
    // The program window has no parent: it goes with this window.
    delete program_.data();
    // A second instance never touched the link.
    if (StartupState != Startup::SecondInstance)
        link().device().CloseUsb();
}

// ---- windows, made on first use ----

void MainWindow::adopt(QWidget *w, bool hiddenWithLink)
{
    // Every adopted window receives language texts, and hiddenWithLink ones also join the list
    // that disableHardwareGroup hides. A window made after activation gets the current language at
    // once, because the full pass over all windows has already run.
    languageWindows_.append(w);
    if (hiddenWithLink)
        hardwareWindows_.append(w);
    if (StartupState != Startup::NotActivated)
        ApplyLanguage(catalog(), {w});
}

void MainWindow::showWindow(QWidget &w)
{
    w.show();
    w.raise();
    w.activateWindow();
}

CommentBoxDialog &MainWindow::commentBox()
{
    return madeOnce(commentBox_, [this] {
        auto *w = new CommentBoxDialog(this);
        adopt(w, false);
        return w;
    });
}

PatternGridDialog &MainWindow::patternGrid()
{
    return madeOnce(grid_, [this] {
        AppState *state = state_.get();
        // The grid edits the shared pattern table in place, and every edit marks the patterns
        // modified through the callback.
        auto *w = new PatternGridDialog({&state->PatternTable, [state](int n) { return state->languageText(n); },
                                         [state] { state->setPatternsModified(1); }, &commentBox()},
                                        this);
        connect(w, &PatternGridDialog::loadDataRequested, this, [state] { ReadDataFile(*state); });
        connect(w, &PatternGridDialog::saveDataRequested, this, [state] { SaveDataFileAs(*state); });
        // Rows keep their cells between uses, but not from one project to the next.
        connect(state, &AppState::projectChanged, w, &PatternGridDialog::ClearGrid);
        adopt(w, false);
        return w;
    });
}

PatternEnvironmentDialog &MainWindow::patternEnvironment()
{
    return madeOnce(patternEnvironment_, [this] {
        auto *w = new PatternEnvironmentDialog(*state_, this);
        adopt(w, false);
        return w;
    });
}

PatternDesignerWindow &MainWindow::patternDesigner()
{
    return madeOnce(designer_, [this] {
        // Making the designer also makes the grid, comment box and pattern environment it uses,
        // and takes the inching window it holds.
        auto *w = new PatternDesignerWindow(*state_, patternGrid(), commentBox(), patternEnvironment(), this);
        connect(w, &PatternDesignerWindow::statusNotice, this, &MainWindow::showStatusNotice);
        inching_ = &w->inchingWindow();
        // The designer hides when the link drops; its inching window is listed only for language
        // texts.
        adopt(w, true);
        adopt(inching_, false);
        placer_.placeBeside(*w);
        placer_.placeBeside(*inching_);
        return w;
    });
}

InchingWindow &MainWindow::inchingWindow()
{
    // The inching window exists only through the designer, so the designer is made first.
    patternDesigner();
    return *inching_;
}

ProgramWindow &MainWindow::programWindow()
{
    return madeOnce(program_, [this] {
        // A window of its own (no parent), deleted with this one.
        auto *w = new ProgramWindow(*state_, commandTable_);
        // Patterns are picked in the pattern grid, as the designer shows them.
        w->pickPattern = [this](const QString &fileName) {
            // Picks go through the shared pattern grid, and its result is copied into the program
            // window's PatternPick fields.
            const PatternGridDialog::Pick p = patternGrid().PickPattern(fileName);
            return PatternPick{p.cancelled, p.number, p.staEdge};
        };
        adopt(w, false);
        connect(w, &ProgramWindow::statusNotice, this, &MainWindow::showStatusNotice);
        // The register viewer and input box are added to the language list directly. They are not
        // hidden with the link.
        languageWindows_ << w->registerViewer() << w->inputBox();
        if (StartupState != Startup::NotActivated)
            ApplyLanguage(catalog(), {w->registerViewer(), w->inputBox()});
        placer_.placeBeside(*w);
        return w;
    });
}

RstsMonitorWindow &MainWindow::rstsMonitor()
{
    makeStatusMonitors();
    return *rsts_;
}

RistMonitorWindow &MainWindow::ristMonitor()
{
    makeStatusMonitors();
    return *rist_;
}

void MainWindow::makeStatusMonitors()
{
    // Both at once: each one's place depends on the other's size.
    if (rsts_ && rist_)
        return;
    RstsMonitorWindow &rsts = madeOnce(rsts_, [this] {
        auto *w = new RstsMonitorWindow(*state_, *panel_, this);
        // Each monitor follows registersRefreshed and is filled once on creation, so it does not
        // open empty.
        connect(state_.get(), &AppState::registersRefreshed, w, &RstsMonitorWindow::RefreshRsts);
        adopt(w, true);
        w->RefreshRsts();
        return w;
    });
    RistMonitorWindow &rist = madeOnce(rist_, [this] {
        auto *w = new RistMonitorWindow(*state_, *panel_, this);
        connect(state_.get(), &AppState::registersRefreshed, w, &RistMonitorWindow::RefreshRist);
        adopt(w, true);
        w->RefreshRist();
        return w;
    });
    // Placed as a pair, even when only one of the two was missing.
    placer_.placeMonitorPair(rsts, rist);
}

PortMonitorWindow &MainWindow::portMonitor()
{
    return madeOnce(port_, [this] {
        auto *w = new PortMonitorWindow(*state_, *panel_, this);
        connect(state_.get(), &AppState::registersRefreshed, w, &PortMonitorWindow::RefreshPort);
        adopt(w, true);
        w->RefreshPort();
        placer_.placeBeside(*w);
        return w;
    });
}

CommandWindow &MainWindow::commandWindow()
{
    return madeOnce(commands_, [this] {
        auto *w = new CommandWindow(*state_, this);
        adopt(w, true);
        placer_.placeBeside(*w);
        return w;
    });
}

NewProjectDialog &MainWindow::newProjectDialog()
{
    return madeOnce(newProject_, [this] {
        auto *w = new NewProjectDialog(catalog(), this);
        adopt(w, false);
        return w;
    });
}

DataNumberDialog &MainWindow::dataNumberDialog()
{
    return madeOnce(dataNumber_, [this] {
        auto *w = new DataNumberDialog(this);
        adopt(w, true);
        return w;
    });
}

PatternDesignerWindow *MainWindow::patternDesignerIfMade() const { return designer_; }
ProgramWindow *MainWindow::programWindowIfMade() const { return program_; }
InchingWindow *MainWindow::inchingWindowIfMade() const { return inching_; }

QDialog &MainWindow::registerDetailDialog(int registerIndex)
{
    // One dialog per register index, made on first use. Any index other than RENV1, RENV2, RMG and
    // RMD gets a PortDialog, which serves RIOP here.
    return madeOnce(detailDialogs_[registerIndex], [this, registerIndex]() -> QDialog * {
        AppState &state = *state_;
        QDialog *d = nullptr;
        switch (registerIndex) {
        case regmap::RENV1:
            d = new Environment1Dialog(state, this);
            break;
        case regmap::RENV2:
            d = new Environment2Dialog(state, this);
            break;
        case regmap::RMG:
            d = new MagnificationDialog(state, this);
            break;
        case regmap::RMD: {
            auto *rmd = new ModeDialog(state, this);
            // Of the detail dialogs, only the mode dialog follows changes of the adjustment mode.
            connect(&state, &AppState::adjustmentModeChanged, rmd, &ModeDialog::applyAdjustmentMode);
            d = rmd;
            break;
        }
        default:
            d = new PortDialog(state, this);
            break;
        }
        adopt(d, true);
        return d;
    });
}

void MainWindow::installRegisterDetails()
{
    // run builds one callback per index. Each static_cast relies on registerDetailDialog having
    // made that type for the same index, so the two switches must stay in step.
    auto run = [this](int index) {
        return [this, index] {
            QDialog &d = registerDetailDialog(index);
            switch (index) {
            case regmap::RENV1:
                return static_cast<Environment1Dialog &>(d).Run();
            case regmap::RENV2:
                return static_cast<Environment2Dialog &>(d).Run();
            case regmap::RMG:
                return static_cast<MagnificationDialog &>(d).Run();
            case regmap::RMD:
                return static_cast<ModeDialog &>(d).Run();
            default:
                return static_cast<PortDialog &>(d).Run();
            }
        };
    };
    // The panel calls the callback stored at the clicked register's index; only these five
    // registers have one.
    for (int index : {regmap::RENV2, regmap::RENV1, regmap::RMG, regmap::RMD, regmap::RIOP})
        panel_->detailDialogs[index] = run(index);
    // The PORT view shows what the RIOP dialog set.
    panel_->afterRiopDialog = [this] { portMonitor().RefreshPort(); };
    panel_->showCommandWindow = [this] { showWindow(commandWindow()); };
    panel_->overflowTipFormat = [this] {
        return tr("%1 holds %2 bytes: a decimal value from %3 to %4. This value is not written.");
    };
}

void MainWindow::showStatusNotice(const QString &text)
{
    // A notice lasts six seconds.
    constexpr int kNoticeMs = 6000;
    statusBar()->showMessage(text, kNoticeMs); // the link status returns after it
}

void MainWindow::installStatusLine()
{
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("LinkStatus"));
    statusBar()->addWidget(label, 1);
    statusBar()->setSizeGripEnabled(false);
    auto update = [this, label] {
        // The simulated-module flag is an application property and changes the status wording.
        const bool simulated = qApp->property(kSimulatedModuleProperty).toBool();
        const QString text = linkStatusText(link().linkUp(), link().chipAddress(), simulated, state_->japanese(),
                                            QString::fromStdString(link().connectedModule), link().lostLinkReason());
        // The label changes only when the text differs, so the half-second poll causes no needless
        // relayout.
        if (label->text() != text)
            label->setText(text);
    };
    update();
    connect(state_.get(), &AppState::hardwareGroupChanged, label, update);
    connect(state_.get(), &AppState::languageChanged, label, update);
    // The searches change the state without a signal of their own.
    auto *timer = new QTimer(label);
    connect(timer, &QTimer::timeout, label, update);
    // The status line is polled every 500 ms.
    timer->start(500);
}


void MainWindow::createState()
{
    // The whole path, however long: a shortened one would name another folder.
    state_->setWorkingDirectory(QDir::currentPath());
    // Settings are read before the start-up language is chosen, because they hold the last
    // language used.
    readSettings();
    QString language = state_->currentLanguage();
    const LanguageStartUp lang =
        StartUpLanguage(catalog(), datalocations::LanguageDataFolder(workingDirectory()), language);
    languages_ = lang.found;
    // Without a usable language file, only the state is recorded here; Activate shows the message
    // and closes.
    if (lang.mustQuit()) {
        StartupState = Startup::NoLanguageFile;
        return;
    }
    state_->setCurrentLanguage(lang.language);
    startupLanguageMessages_ = lang.messages;
    ui_.Jap->setEnabled(languages_.japaneseFound);
    ui_.Eng->setEnabled(languages_.englishFound);
    // Each other language found gets a checkable menu entry that goes through JapClick like the
    // two built-in ones.
    for (const QString &name : languages_.otherLanguages) {
        QAction *entry = AddLanguageMenuItem(ui_.Lngsel, name);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, entry] { JapClick(entry); });
    }
    // The designer starts from the default environment and mode registers.
    pattern::DesignRegisters &design = link().designRegisters();
    const SettingsFile &s = settings();
    design.RENV1 = s.renv1Working;
    design.RENV2 = s.renv2Working;
    design.RMD = s.rmdWorking;
    // The initial pattern records are built from the design registers just taken from the
    // settings.
    state_->PatternTable = pattern::initialPatternTable(design);

    // The sequencer's instruction set; the program cannot work without it.
    switch (loadCommandFile(
        datalocations::DataFilePath(workingDirectory(), QString::fromLatin1(kCommandFileRelativePath)),
        &commandTable_)) {
    case CommandFileStatus::Loaded:
        break;
    case CommandFileStatus::NotFound:
        ShowMessage(QCoreApplication::translate("Messages", kCommandFileNotFoundMessage));
        // A missing or overflowing command file only sets FatalExitCode to 1 after the message;
        // construction goes on.
        FatalExitCode = 1;
        break;
    case CommandFileStatus::Overflow:
        ShowMessage(QCoreApplication::translate("Messages", kCommandTableOverflowMessage));
        FatalExitCode = 1;
        break;
    }
}

void MainWindow::readSettings()
{
    SettingsFile &s = settings();
    s = ReadSettingsFile(SettingsFilePath(workingDirectory()));
    state_->setCurrentLanguage(s.language);
    // The remembered bridge selector goes to the link for later module searches and the chooser's
    // warning.
    link().rememberedBridge = s.bridge.toStdString();
    for (int i = 1; i <= regmap::kRegisterCount; ++i)
        panel_->DecimalDisplay[i] = s.hexDisplay[i] ? 0 : 1;
}

void MainWindow::writeSettings()
{
    SettingsFile &s = settings();
    for (int i = 1; i <= regmap::kRegisterCount; ++i)
        s.hexDisplay[i] = panel_->DecimalDisplay[i] != 1;
    s.language = currentLanguage();
    QString message;
    // When the writer gives no message of its own, the general settings error text is shown.
    if (!WriteSettingsFile(SettingsFilePath(state_->baseDirectory()), s, &message))
        ShowMessage(message.isEmpty() ? QCoreApplication::translate("Messages", kSettingsWriteErrorMessage) : message);
}

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // The first show records the current directory as the start directory when none is set.
    if (startDirectory().isEmpty())
        state_->setStartDirectory(QDir::currentPath());
    // The start-up work runs once the window is on the screen, from the
    // event loop, so the window paints before the USB search.
    if (StartupState == Startup::NotActivated && !activationQueued_) {
        // activationQueued_ stops a second show, before Activate has run, from queuing it again.
        activationQueued_ = true;
        QTimer::singleShot(0, this, &MainWindow::Activate);
    }
}

void MainWindow::Activate()
{
    switch (StartupState) {
    case Startup::NotActivated:
        firstActivation();
        break;
    case Startup::SecondInstance:
        ShowMessage(QStringLiteral("It has already started. ")); // the same in every language
        ClosingFlag = Closing::WithoutQuestion;
        close();
        break;
    case Startup::NoLanguageFile:
        ShowMessage(QString::fromLatin1(kLanguageFileNotFoundMessage));
        ClosingFlag = Closing::WithoutQuestion;
        close();
        break;
    default:
        break;
    }
}

void MainWindow::firstActivation()
{
    if (startDirectory().isEmpty())
        state_->setStartDirectory(QDir::currentPath());
    link().writeRiop(768);
    state_->showInitialIndicators(false, true);
    for (const QString &m : startupLanguageMessages_)
        ShowMessage(m);
    placeWindows();
    ApplyLanguageTexts();

    // StartupState reads SearchingUsb while the start-up search runs, and Done from then on.
    StartupState = Startup::SearchingUsb;
    link().usbSearch(true);
    StartupState = Startup::Done;
    // The chip search runs only with a USB link up. The version is read only when the poll
    // interval is non-zero afterwards.
    if (link().linkUp())
        link().chipSearch();
    panel_->RefreshAll();
    if (link().pollInterval() != 0)
        link().readCpuVersion();
    startPolling();
    ApplyLanguageTexts();
    // The monitors get one refresh with the values read during start-up.
    emit state_->registersRefreshed();
}

void MainWindow::placeWindows()
{
    // Other windows are placed beside this one when they are first made.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    // The frame is clamped into the available area. Example: a 400-wide frame at x=1700 on an area
    // from 0 to 1919 moves to x=1520. A frame larger than the area aligns with the area's left or
    // top edge.
    frame.moveTopLeft(QPoint(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                             std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()))));
    move(frame.topLeft());
}

QList<QWidget *> MainWindow::windowsForLanguage()
{
    // The main window, the message box and the version window are always included. Adopted windows
    // that no longer exist are skipped through their QPointer.
    QList<QWidget *> windows{this, messageBox_, versionWindow_};
    for (const QPointer<QWidget> &w : languageWindows_)
        if (w)
            windows.append(w);
    return windows;
}

void MainWindow::ApplyLanguageTexts()
{
    // The program's own texts first, then the slot texts over them.
    i18n::UseProgramTranslation(state_->japanese(), datalocations::SearchFolders(workingDirectory()));
    ApplyLanguage(catalog(), windowsForLanguage(), currentLanguage());
}

void MainWindow::JapClick(QAction *entry) { SelectLanguage(LanguageOfMenuEntry(entry)); }

void MainWindow::SelectLanguage(const QString &language)
{
    // The selection returns its messages, the resulting language and whether it changed. Settings
    // are written only on a change, but the texts are applied every time.
    const LanguageSelection sel = ::SelectLanguage(
        catalog(), datalocations::LanguageDataFolder(state_->baseDirectory()), currentLanguage(), language);
    for (const QString &m : sel.messages)
        ShowMessage(m);
    state_->setCurrentLanguage(sel.language);
    if (sel.changed)
        writeSettings();
    ApplyLanguageTexts();
}

LinkServiceNeeds MainWindow::linkServiceNeeds(const MainWindowOptions &options)
{
    LinkServiceNeeds needs;
    // The pattern words come from the application state itself.
    needs.writePatternToEeprom = [this](int n) { return eepromCommands_ ? eepromCommands_->writePatternFromRegisterImage(n) : 0; };
    needs.writeSelectedRegister = [this] { panel_->WriteSelected(); };
    needs.chooseModule = [this](const std::vector<LinkBridgeInfo> &c) { return chooseModule(c); };
    // Counts as open only when the inching window has been made and is visible.
    needs.inchingWindowOpen = [this] { return inching_ && inching_->isVisible(); };
    // A wait from the options replaces the event-pumping wait between start-up attempts.
    needs.waitMs = options.attemptWait ? options.attemptWait : waitPumpingEvents;
    return needs;
}

void MainWindow::followLinkService()
{
    LinkService &l = link();
    connect(&l, &LinkService::registersRead, this, [this] { panel_->RefreshAll(); });
    connect(&l, &LinkService::moduleFound, this, &MainWindow::moduleFound);
    connect(&l, &LinkService::moduleNotFound, this, &MainWindow::moduleNotFound);
    connect(&l, &LinkService::chipAddressChanged, this, &MainWindow::checkAddressItem);
    connect(&l, &LinkService::chipSearchOffered, this, [this](bool on) { ui_.SeachHXM5847F1->setEnabled(on); });
    connect(&l, &LinkService::hardwareGroupChanged, this, [this](bool enabled) {
        if (enabled)
            enableHardwareGroup();
        else
            disableHardwareGroup();
    });
}

void MainWindow::moduleFound()
{
    // With a module found, the Initial item is disabled and the panel enabled. moduleNotFound does
    // the reverse and also disables loading and saving register sets.
    ui_.Initial->setEnabled(false);
    panel_->setPanelEnabled(true);
}

void MainWindow::moduleNotFound()
{
    ui_.Initial->setEnabled(true);
    ui_.Load->setEnabled(false);
    ui_.Save->setEnabled(false);
    InitBtn->setEnabled(true);
    panel_->setPanelEnabled(false);
}

std::string MainWindow::chooseModule(const std::vector<LinkBridgeInfo> &candidates)
{
    // The chooser shows its warning when the remembered bridge is not among the candidates.
    BridgeChooserDialog chooser(candidates, link().rememberedBridge, this);
    chooser.exec();
    const std::string selector = chooser.chosenSelector();
    // Remembered for the next start.
    if (!selector.empty()) {
        settings().bridge = QString::fromStdString(selector);
        writeSettings();
    }
    return selector;
}

void MainWindow::checkAddressItem(int address)
{
    // An address of -1 clears every check mark.
    for (int a = 0; a < 4; ++a)
        ui_.ADD[a]->setChecked(a == address);
}

void MainWindow::enableHardwareGroup()
{
    for (QAction *a : ui_.hardwareGroup())
        a->setEnabled(true);
    // The hidden InitBtn is off while the hardware group is on, and on while it is off.
    InitBtn->setEnabled(false);
    panel_->setRegistersEnabled(true);
}

void MainWindow::disableHardwareGroup()
{
    ui_.Initial->setEnabled(true);
    // On loss, items that are only turned off on loss go too, and every hardware window still
    // alive is hidden.
    for (QAction *a : ui_.hardwareGroup() + ui_.hardwareLossOnly())
        a->setEnabled(false);
    InitBtn->setEnabled(true);
    panel_->setRegistersEnabled(false);
    for (const QPointer<QWidget> &w : hardwareWindows_)
        if (w)
            w->hide();
}

void MainWindow::InitialClick()
{
    // Unlike InitBtnClick, this also reads the CPU version after the chip search.
    link().usbSearch(false);
    if (link().linkUp()) {
        link().chipSearch();
        link().readCpuVersion();
        startPolling();
    }
}

void MainWindow::chooseModuleAgain()
{
    // Another module is another chip: nothing may go on on the one left.
    if (state_->programRunning()) {
        ShowMessage(languageText(langtext::ProgramIsRunning));
        return;
    }
    // The link is closed before the search, and the search is called with its second argument
    // true, unlike the other searches.
    link().closeLink();
    link().usbSearch(false, true);
    if (link().linkUp()) {
        link().chipSearch();
        link().readCpuVersion();
        startPolling();
    }
}

void MainWindow::InitBtnClick()
{
    link().usbSearch(false);
    if (link().linkUp()) {
        link().chipSearch();
        startPolling();
    }
}

void MainWindow::SeachHXM5847F1Click()
{
    // Polling is restarted after the chip search, whatever its result.
    link().chipSearch();
    startPolling();
}

void MainWindow::AddressClick(int address) { link().selectAddress(address); }

void MainWindow::EndClick()
{
    ClosingFlag = Closing::WithoutQuestion;
    close();
}

void MainWindow::VersionClick() { versionWindow_->showVersion(link().versionText()); }

void MainWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) {
        // Alt+F4 sets its own flag, so closeEvent still asks before ending; only End and the
        // start-up failures close without the question.
        ClosingFlag = Closing::AltF4;
        close();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // A second instance or one without language files only says why it ends.
    if (StartupState == Startup::SecondInstance || StartupState == Startup::NoLanguageFile) {
        e->accept();
        return;
    }
    if (ClosingFlag != Closing::WithoutQuestion) {
        // An answer of 0 keeps the window open and records the close box as the way of closing;
        // any other answer goes on to close.
        if (AskYesNo(languageText(langtext::EndProgramQuestion)) == 0) {
            ClosingFlag = Closing::CloseBox;
            e->ignore();
            return;
        }
    }
    // Module reset (SREN, SRST, SRDS) by the service timer. While polling
    // runs, wait until the tick has sent it (at most a second) so that it
    // really goes out before the link closes.
    if (link().pollingActive() && link().linkUp())
        link().postAndWait(ServiceRequest::ModuleReset);
    else
        link().resetModule();
    // A one-millisecond wait lets queued events run after the reset is sent.
    waitPumpingEvents(1);
    // The save offer comes after the module reset and before the settings are written.
    project_->OfferToSave();
    writeSettings();
    link().setPollPeriod(0);
    // The program ends with this window: no other window stays behind.
    if (program_)
        program_->stopRunTimerFromService();
    // Every other top-level window is hidden, including the parentless program window.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this)
            w->hide();
    e->accept();
    emit closed();
}
