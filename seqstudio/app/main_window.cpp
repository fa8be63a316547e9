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

MainWindow::MainWindow(const MainWindowOptions &options, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    // The title names the open project, in the current language.
    Retranslated(this, [this] {
        const QString base = tr(" KVR48 program development");
        setWindowTitle(state_ && state_->project().isSet() ? base + QLatin1Char('/') + state_->project().name : base);
    });

    DeviceLink *device = options.device;
    if (!device) {
        ownDevice_ = std::make_unique<LinkbridgeDevice>();
        device = ownDevice_.get();
    }
    state_ = std::make_unique<AppState>(*device, *this, this);
    if (options.attemptWait)
        service().waitMs = options.attemptWait;
    // Code that holds the main window follows these too.
    connect(state_.get(), &AppState::excitationIndicatorsChanged, this, &MainWindow::excitationIndicatorsChanged);
    connect(state_.get(), &AppState::hardwareGroupChanged, this, &MainWindow::hardwareGroupChanged);

    Form4 = new MessageBoxDialog(this);
    MessageService::instance().setView(Form4);
    Form12 = new VersionDialog(this);

    buildMenus();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("kijun"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new RegisterPanel(service(), *this, central);
    panel_->languageText = [this](int n) { return languageText(n); };
    layout->addWidget(panel_);
    InitBtn = new QPushButton(QStringLiteral("initial"), central);
    InitBtn->setObjectName(QStringLiteral("InitBtn"));
    InitBtn->hide();
    connect(InitBtn, &QPushButton::clicked, this, &MainWindow::InitBtnClick);
    setCentralWidget(central);
    installRegisterDetails();
    installStatusLine();

    // Client area from the reference panel, centred on the screen.
    resize(kReferenceWidth, kReferenceHeight + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, [this] { service().tick(); });
    Timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&Timer2, &QTimer::timeout, this, [this] { service().watchdogTick(); });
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

    ProjectMenuItems items;
    items.menuBar = menuBar();
    items.recentMenu = UsePrj;
    items.demoBefore = OtherO1->menuAction();
    items.saveProject = SaveProjectK1;
    items.projectTools = {SimpleoperationO1, DesignProgram, InchingOperationM1};
    items.eepromItems = {ReaddatafromEEPROMR1, WritetoEEPROME1};
    project_ = new ProjectController(*state_, *this, items, this);
    connect(NewProjectN1, &QAction::triggered, project_, &ProjectController::NewProject);
    connect(LoadProjectY1, &QAction::triggered, project_, &ProjectController::LoadProject);
    connect(SaveProjectK1, &QAction::triggered, project_, &ProjectController::SaveProject);
    connect(Load, &QAction::triggered, project_, &ProjectController::LoadRegisterSet);
    connect(Save, &QAction::triggered, project_, &ProjectController::SaveRegisterSet);
    connect(LoadProgramP, &QAction::triggered, this, [this] { programWindow().LoadProgramFromMainMenu(); });
    connect(SaveProgramR, &QAction::triggered, this, [this] { programWindow().SaveProgramFromMainMenu(); });

    eepromCommands_ = std::make_unique<EepromMenuCommands>(*state_, *project_, *this, *this);
    EepromMenuCommands *eeprom = eepromCommands_.get();
    connect(WritetoEEPROME1, &QAction::triggered, this, [eeprom] { eeprom->WritetoEEPROME1Click(); });
    connect(ReaddatafromEEPROMR1, &QAction::triggered, this, [eeprom] { eeprom->ReaddatafromEEPROMR1Click(); });
    connect(WriteFiletoEEPROMF1, &QAction::triggered, this, [eeprom] { eeprom->WriteFiletoEEPROMF1Click(); });
    connect(WriteProgramFilrtoEEPROMP1, &QAction::triggered, this,
            [eeprom] { eeprom->WriteProgramFilrtoEEPROMP1Click(); });
    connect(WritedatatoEEPROMW1, &QAction::triggered, this, [eeprom] { eeprom->WritedatatoEEPROMW1Click(); });
}

MainWindow::~MainWindow()
{
    Timer1.stop();
    Timer2.stop();
    MessageService::instance().setView(nullptr);
    // The program window has no parent: it goes with this window.
    delete program_.data();
    // A second instance never touched the link.
    if (StartupState != -1)
        service().device().CloseUsb();
}

// ---- windows, made on first use ----

void MainWindow::adopt(QWidget *w, bool hiddenWithLink)
{
    languageWindows_.append(w);
    if (hiddenWithLink)
        hardwareWindows_.append(w);
    if (StartupState != 0)
        ApplyLanguage(catalog(), {w});
}

namespace {

QMargins frameMargins(const QWidget &w)
{
    const QRect outer = w.frameGeometry(), inner = w.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

namespace {

// Fits the window again once its first show has settled its size (texts
// filled in on activation can make it grow after it was made).
class PlaceAgainOnFirstShow : public QObject {
public:
    PlaceAgainOnFirstShow(QWidget &w, std::function<void()> place) : QObject(&w), place_(std::move(place))
    {
        w.installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                place_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> place_;
};

} // namespace

void MainWindow::placeBeside(QWidget &w)
{
    fitBeside(w);
    QPointer<QWidget> window(&w);
    new PlaceAgainOnFirstShow(w, [this, window] {
        if (window)
            fitBeside(*window);
    });
}

void MainWindow::fitBeside(QWidget &w)
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window that chose its own size keeps it (within the screen).
    if (!w.testAttribute(Qt::WA_Resized))
        w.adjustSize();
    // A window not yet shown has no frame of its own: this window's frame
    // stands in for it, so that its title bar and edges count too.
    const QRect frame = w.isVisible() ? w.frameGeometry() : geometry().marginsAdded(frameMargins(*this));
    const QSize edges = w.isVisible() ? frame.size() - w.size() : frame.size() - size();
    // Wholly on the screen: larger windows shrink as far as they allow.
    const QSize outer = fittedSize(w.size() + edges, w.minimumSize() + edges, area);
    w.resize(outer - edges);
    // Side by side when the screen has room for both but not beside this
    // window where it stands: this window steps left to make the room.
    const QRect mine = frameGeometry();
    const bool fitsRight = mine.right() + 1 + outer.width() <= area.right() + 1;
    const bool fitsLeft = mine.left() - outer.width() >= area.left();
    if (!fitsRight && !fitsLeft && mine.width() + outer.width() <= area.width())
        move(pos() - QPoint(mine.right() + 1 + outer.width() - (area.right() + 1), 0));
    w.move(placeNear(frameGeometry(), outer, area));
}

void MainWindow::showWindow(QWidget &w)
{
    w.show();
    w.raise();
    w.activateWindow();
}

CommentBoxDialog &MainWindow::commentBox()
{
    if (!commentBox_) {
        commentBox_ = new CommentBoxDialog(this);
        adopt(commentBox_, false);
    }
    return *commentBox_;
}

PatternGridDialog &MainWindow::patternGrid()
{
    if (!grid_) {
        AppState *state = state_.get();
        grid_ = new PatternGridDialog({&state->PatternTable, [state](int n) { return state->languageText(n); },
                                       [state] { state->setPatternsModified(1); }, &commentBox()},
                                      this);
        connect(grid_, &PatternGridDialog::loadDataRequested, this, [state] { ReadDataFile(*state); });
        connect(grid_, &PatternGridDialog::saveDataRequested, this, [state] { SaveDataFileAs(*state); });
        adopt(grid_, false);
    }
    return *grid_;
}

PatternEnvironmentDialog &MainWindow::patternEnvironment()
{
    if (!patternEnvironment_) {
        patternEnvironment_ = new PatternEnvironmentDialog(*state_, this);
        adopt(patternEnvironment_, false);
    }
    return *patternEnvironment_;
}

PatternDesignerWindow &MainWindow::patternDesigner()
{
    if (!designer_) {
        designer_ = new PatternDesignerWindow(*state_, patternGrid(), commentBox(), patternEnvironment(), this);
        connect(designer_, &PatternDesignerWindow::statusNotice, this, &MainWindow::showStatusNotice);
        inching_ = &designer_->inchingWindow();
        adopt(designer_, true);
        adopt(inching_, false);
        placeBeside(*designer_);
        placeBeside(*inching_);
    }
    return *designer_;
}

InchingWindow &MainWindow::inchingWindow()
{
    patternDesigner();
    return *inching_;
}

ProgramWindow &MainWindow::programWindow()
{
    if (!program_) {
        // A window of its own (no parent), deleted with this one.
        program_ = new ProgramWindow(*state_, commandTable_);
        // Patterns are picked in the pattern grid, as the designer shows them.
        program_->pickPattern = [this](const QString &fileName) {
            const PatternGridDialog::Pick p = patternGrid().PickPattern(fileName);
            return PatternPick{p.cancelled, p.number, p.staEdge};
        };
        adopt(program_, false);
        connect(program_, &ProgramWindow::statusNotice, this, &MainWindow::showStatusNotice);
        languageWindows_ << program_->registerViewer() << program_->inputBox();
        if (StartupState != 0)
            ApplyLanguage(catalog(), {program_->registerViewer(), program_->inputBox()});
        placeBeside(*program_);
    }
    return *program_;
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
    if (!rsts_) {
        rsts_ = new RstsMonitorWindow(*state_, *panel_, this);
        connect(state_.get(), &AppState::registersRefreshed, rsts_, &RstsMonitorWindow::RefreshRsts);
        adopt(rsts_, true);
        rsts_->RefreshRsts();
    }
    if (!rist_) {
        rist_ = new RistMonitorWindow(*state_, *panel_, this);
        connect(state_.get(), &AppState::registersRefreshed, rist_, &RistMonitorWindow::RefreshRist);
        adopt(rist_, true);
        rist_->RefreshRist();
    }
    // This window makes room for them only when one is shown, not when
    // they are merely made.
    for (QWidget *monitor : {static_cast<QWidget *>(rsts_), static_cast<QWidget *>(rist_)}) {
        fitStatusMonitor(*monitor, false);
        QPointer<QWidget> window(monitor);
        new PlaceAgainOnFirstShow(*monitor, [this, window] {
            if (window)
                fitStatusMonitor(*window, true);
        });
    }
}

void MainWindow::fitStatusMonitor(QWidget &w, bool makeRoom)
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !rsts_ || !rist_)
        return;
    const QRect area = screen->availableGeometry();
    // The pair's outer sizes; a window not yet shown borrows this window's
    // frame edges, as in fitBeside.
    auto outerSize = [this](QWidget &m) {
        if (!m.testAttribute(Qt::WA_Resized))
            m.adjustSize();
        const QSize edges = m.isVisible() ? m.frameGeometry().size() - m.size()
                                          : geometry().marginsAdded(frameMargins(*this)).size() - size();
        return m.size() + edges;
    };
    const QSize first = outerSize(*rsts_), second = outerSize(*rist_);
    const int pairWidth = first.width() + second.width();
    const int pairHeight = std::max(first.height(), second.height());
    // Below this window when the screen has room for both: this window steps
    // up to make it, as it steps aside for a window beside it.
    QRect mine = frameGeometry();
    const int missing = mine.bottom() + 1 + pairHeight - (area.bottom() + 1);
    if (makeRoom && missing > 0 && mine.height() + pairHeight <= area.height()) {
        move(pos() - QPoint(0, std::min(missing, std::max(0, mine.top() - area.top()))));
        mine = frameGeometry();
    }
    // A pair too wide or too tall for the screen is pushed against its
    // edges: RSTS against the left one, RIST against the right one, both
    // wholly on the screen.
    const int left = std::max(area.left(), std::min(mine.left(), area.right() + 1 - pairWidth));
    const int top = std::max(area.top(), std::min(mine.bottom() + 1, area.bottom() + 1 - pairHeight));
    if (&w == rsts_)
        w.move(left, top);
    else
        w.move(std::max(area.left(), std::min(left + first.width(), area.right() + 1 - second.width())), top);
}

PortMonitorWindow &MainWindow::portMonitor()
{
    if (!port_) {
        port_ = new PortMonitorWindow(*state_, *panel_, this);
        connect(state_.get(), &AppState::registersRefreshed, port_, &PortMonitorWindow::RefreshPort);
        adopt(port_, true);
        port_->RefreshPort();
        placeBeside(*port_);
    }
    return *port_;
}

CommandWindow &MainWindow::commandWindow()
{
    if (!commands_) {
        commands_ = new CommandWindow(*state_, this);
        adopt(commands_, true);
        placeBeside(*commands_);
    }
    return *commands_;
}

NewProjectDialog &MainWindow::newProjectDialog()
{
    if (!newProject_) {
        newProject_ = new NewProjectDialog(catalog(), this);
        adopt(newProject_, false);
    }
    return *newProject_;
}

DataNumberDialog &MainWindow::dataNumberDialog()
{
    if (!dataNumber_) {
        dataNumber_ = new DataNumberDialog(this);
        adopt(dataNumber_, true);
    }
    return *dataNumber_;
}

PatternDesignerWindow *MainWindow::patternDesignerIfMade() const { return designer_; }
ProgramWindow *MainWindow::programWindowIfMade() const { return program_; }
InchingWindow *MainWindow::inchingWindowIfMade() const { return inching_; }

void MainWindow::showPatternDesigner() { showWindow(patternDesigner()); }
void MainWindow::showRstsMonitor() { showWindow(rstsMonitor()); }
void MainWindow::showProgramWindow() { showWindow(programWindow()); }

QDialog &MainWindow::registerDetailDialog(int registerIndex)
{
    QPointer<QDialog> &slot = detailDialogs_[registerIndex];
    if (!slot) {
        AppState &state = *state_;
        switch (registerIndex) {
        case regmap::RENV1:
            slot = new Environment1Dialog(state, this);
            break;
        case regmap::RENV2:
            slot = new Environment2Dialog(state, this);
            break;
        case regmap::RMG:
            slot = new MagnificationDialog(state, this);
            break;
        case regmap::RMD: {
            auto *rmd = new ModeDialog(state, this);
            connect(&state, &AppState::adjustmentModeChanged, rmd, &ModeDialog::applyAdjustmentMode);
            slot = rmd;
            break;
        }
        default:
            slot = new PortDialog(state, this);
            break;
        }
        adopt(slot, true);
    }
    return *slot;
}

void MainWindow::installRegisterDetails()
{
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
    for (int index : {regmap::RENV2, regmap::RENV1, regmap::RMG, regmap::RMD, regmap::RIOP})
        panel_->detailDialogs[index] = run(index);
    // The PORT view shows what the RIOP dialog set.
    panel_->afterRiopDialog = [this] { portMonitor().RefreshPort(); };
    panel_->showCommandWindow = [this] { showWindow(commandWindow()); };
    panel_->overflowTipFormat = [this] {
        return tr("Too large for the %2 bytes of %1: %3 (%4) will be written.");
    };
}

void MainWindow::showStatusNotice(const QString &text)
{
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
        const ServiceRequests &req = requests();
        const bool simulated = qApp->property(kSimulatedModuleProperty).toInt() != 0;
        const QString text = linkStatusText(req.LinkUp == 1, req.ChipAddress, simulated, state_->japanese(),
                                            QString::fromStdString(service().connectedModule));
        if (label->text() != text)
            label->setText(text);
    };
    update();
    connect(state_.get(), &AppState::hardwareGroupChanged, label, update);
    connect(state_.get(), &AppState::languageChanged, label, update);
    // The searches change the state without a signal of their own.
    auto *timer = new QTimer(label);
    connect(timer, &QTimer::timeout, label, update);
    timer->start(500);
}

void MainWindow::buildMenus()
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
    connect(End, &QAction::triggered, this, &MainWindow::EndClick);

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
    // Window items: each shows its window without waiting (made on first use).
    // The PORT window item stays hidden and does nothing.
    connect(Comsel, &QAction::triggered, this, [this] { showWindow(commandWindow()); });
    connect(v_RSTS, &QAction::triggered, this, [this] { showWindow(rstsMonitor()); });
    connect(v_RIST, &QAction::triggered, this, [this] { showWindow(ristMonitor()); });
    connect(SimpleoperationO1, &QAction::triggered, this, &MainWindow::showPatternDesigner);
    connect(DesignProgram, &QAction::triggered, this, &MainWindow::showProgramWindow);
    connect(InchingOperationM1, &QAction::triggered, this, [this] { showWindow(inchingWindow()); });
    connect(Initial, &QAction::triggered, this, &MainWindow::InitialClick);
    connect(SeachHXM5847F1, &QAction::triggered, this, &MainWindow::SeachHXM5847F1Click);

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
    connect(Version, &QAction::triggered, this, &MainWindow::VersionClick);

    // The hardware group starts disabled until a chip is found.
    for (QAction *a : {Load, Save, v_RSTS, v_RIST, v_PORT, Comsel, WritedatatoEEPROMW1,
                       WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1})
        a->setEnabled(false);
}

void MainWindow::createState()
{
    // The whole path, however long: a shortened one would name another folder.
    state_->setWorkingDirectory(QDir::currentPath());
    readSettings();
    QString language = state_->currentLanguage();
    const LanguageStartUp lang =
        StartUpLanguage(catalog(), datalocations::LanguageDataFolder(workingDirectory()), language);
    languages_ = lang.found;
    if (lang.mustQuit()) {
        StartupState = -2;
        return;
    }
    state_->setCurrentLanguage(lang.language);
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
    const SettingsFile &s = settings();
    req.DesignRegisters.RENV1 = s.renv1Working;
    req.DesignRegisters.RENV2 = s.renv2Working;
    req.DesignRegisters.RMD = s.rmdWorking;
    state_->PatternTable = pattern::initialPatternTable(req.DesignRegisters);

    // The sequencer's instruction set; the program cannot work without it.
    switch (loadCommandFile(
        datalocations::DataFilePath(workingDirectory(), QString::fromLatin1(kCommandFileRelativePath)),
        &commandTable_)) {
    case CommandFileStatus::Loaded:
        break;
    case CommandFileStatus::NotFound:
        ShowMessage(QCoreApplication::translate("Messages", kCommandFileNotFoundMessage));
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
    service().rememberedBridge = s.bridge.toStdString();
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
    if (!WriteSettingsFile(SettingsFilePath(state_->baseDirectory()), s, &message))
        ShowMessage(message.isEmpty() ? QCoreApplication::translate("Messages", kSettingsWriteErrorMessage) : message);
}

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (startDirectory().isEmpty())
        state_->setStartDirectory(QDir::currentPath());
    // The start-up work runs once the window is on the screen, from the
    // event loop, so the window paints before the USB search.
    if (StartupState == 0 && !activationQueued_) {
        activationQueued_ = true;
        QTimer::singleShot(0, this, &MainWindow::Activate);
    }
}

void MainWindow::Activate()
{
    switch (StartupState) {
    case 0:
        firstActivation();
        break;
    case -1:
        ShowMessage(tr("It has already started. "));
        ClosingFlag = 1;
        close();
        break;
    case -2:
        ShowMessage(QCoreApplication::translate("Messages", kLanguageFileNotFoundMessage));
        ClosingFlag = 1;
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
    ServiceRequests &req = requests();
    req.RiopValue = 768;
    req.ServiceState = 20;
    state_->notifyExcitationIndicators(false);
    state_->notifyCdIndicators(true);
    for (const QString &m : startupLanguageMessages_)
        ShowMessage(m);
    placeWindows();
    ApplyLanguageTexts();

    StartupState = -10;
    service().usbSearch(true);
    StartupState = 1;
    if (req.LinkUp == 1)
        service().chipSearch();
    panel_->RefreshAll();
    if (req.PollInterval != 0)
        service().readCpuVersion();
    setPollTimerPeriod(req.PollInterval);
    ApplyLanguageTexts();
    refreshMonitors();
}

void MainWindow::placeWindows()
{
    // Other windows are placed beside this one when they are first made.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveTopLeft(QPoint(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                             std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()))));
    move(frame.topLeft());
}

QList<QWidget *> MainWindow::windowsForLanguage()
{
    QList<QWidget *> windows{this, Form4, Form12};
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
    const LanguageSelection sel = ::SelectLanguage(
        catalog(), datalocations::LanguageDataFolder(state_->baseDirectory()), currentLanguage(), language);
    for (const QString &m : sel.messages)
        ShowMessage(m);
    state_->setCurrentLanguage(sel.language);
    if (sel.changed)
        writeSettings();
    ApplyLanguageTexts();
}

void MainWindow::setPollTimerPeriod(int ms)
{
    if (ms <= 0) {
        Timer1.stop();
        return;
    }
    if (!Timer1.isActive() || Timer1.interval() != ms)
        Timer1.start(ms);
}

int MainWindow::pollTimerPeriod() const { return Timer1.isActive() ? Timer1.interval() : 0; }

void MainWindow::refreshRegisterPanel() { panel_->RefreshAll(); }

void MainWindow::refreshMonitors() { state_->notifyRegistersRefreshed(); }

int MainWindow::writePatternToEeprom(int n)
{
    return eepromCommands_ ? eepromCommands_->writePatternFromRegisterImage(n) : 0;
}

bool MainWindow::inchingWindowEnabled() const { return inching_ && inching_->isVisible(); }

void MainWindow::writeSelectedRegister() { panel_->WriteSelected(); }

std::array<int64_t, 14> MainWindow::patternWords(int n) const
{
    std::array<int64_t, 14> words{};
    if (n < 0 || n >= pattern::kPatternCount)
        return words;
    for (int k = 0; k < 14; ++k)
        words[k] = state_->PatternTable[n].words[k];
    return words;
}

void MainWindow::usbFound()
{
    Initial->setEnabled(false);
    panel_->setPanelEnabled(true);
}

void MainWindow::usbNotFound()
{
    Initial->setEnabled(true);
    Load->setEnabled(false);
    Save->setEnabled(false);
    InitBtn->setEnabled(true);
    panel_->setPanelEnabled(false);
}

std::string MainWindow::pickBridge(const std::vector<LinkBridgeInfo> &candidates)
{
    BridgeChooserDialog chooser(candidates, this);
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
    for (int a = 0; a < 4; ++a)
        ADD[a]->setChecked(a == address);
}

void MainWindow::setChipSearchOffered(bool offered) { SeachHXM5847F1->setEnabled(offered); }

void MainWindow::enableHardwareGroup()
{
    for (QAction *a : {Load, Save, v_RSTS, v_RIST, v_PORT, Comsel, WritedatatoEEPROMW1,
                       WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1})
        a->setEnabled(true);
    InitBtn->setEnabled(false);
    panel_->setRegistersEnabled(true);
    state_->notifyHardwareGroup(true);
}

void MainWindow::disableHardwareGroup()
{
    Initial->setEnabled(true);
    for (QAction *a : {Load, Save, v_RSTS, v_RIST, v_PORT, Comsel, WritedatatoEEPROMW1,
                       WriteFiletoEEPROMF1, WriteProgramFilrtoEEPROMP1, InchingOperationM1,
                       ReaddatafromEEPROMR1, WritetoEEPROME1})
        a->setEnabled(false);
    InitBtn->setEnabled(true);
    panel_->setRegistersEnabled(false);
    for (const QPointer<QWidget> &w : hardwareWindows_)
        if (w)
            w->hide();
    state_->notifyHardwareGroup(false);
}

void MainWindow::InitialClick()
{
    service().usbSearch(false);
    if (requests().LinkUp == 1) {
        service().chipSearch();
        service().readCpuVersion();
        setPollTimerPeriod(requests().PollInterval);
    }
}

void MainWindow::InitBtnClick()
{
    service().usbSearch(false);
    if (requests().LinkUp == 1) {
        service().chipSearch();
        setPollTimerPeriod(requests().PollInterval);
    }
}

void MainWindow::SeachHXM5847F1Click()
{
    service().chipSearch();
    setPollTimerPeriod(requests().PollInterval);
}

void MainWindow::AddressClick(int address) { service().selectAddress(address); }

void MainWindow::EndClick()
{
    ClosingFlag = 1;
    close();
}

void MainWindow::VersionClick() { Form12->showVersion(service().versionText()); }

void MainWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) {
        ClosingFlag = 2;
        close();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void MainWindow::closeEvent(QCloseEvent *e)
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
    project_->OfferToSave();
    writeSettings();
    Timer1.stop();
    // The program ends with this window: no other window stays behind.
    if (program_)
        program_->stopRunTimerFromService();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this)
            w->hide();
    e->accept();
    emit closed();
}
