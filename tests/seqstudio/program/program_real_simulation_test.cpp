// Real simulation end to end: the main window's service on the simulated
// module runs the pattern the program window starts.

#include "seqstudio/app/app_test_support.h"

#include "app/main_window.h"
#include "common/bit_fields.h"
#include "common/register_map.h"
#include "pattern/speed_profile.h"
#include "program_windows/program_editor_widget.h"
#include "program_windows/program_window.h"
#include "program_windows/register_viewer_window.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <QTimer>

namespace {

// The designer's form defaults (2000 pulses) as pattern 0, started with STAUD1.
void putFormDefaultPattern(MainWindow &main)
{
    pattern::ProfileState start;
    start.registers = main.requests().DesignRegisters;
    const pattern::DesignRegisters r = pattern::computeSpeedProfile(pattern::ProfileInputs{}, start).registers;
    pattern::PatternRecord &p = main.state().PatternTable[0];
    const std::pair<int, double> words[] = {
        {regmap::RENV2, r.RENV2}, {regmap::RENV1, r.RENV1}, {regmap::RDS, r.RDS},   {regmap::RUS, r.RUS},
        {regmap::RDR, r.RDR},     {regmap::RUR, r.RUR},     {regmap::RMG, r.RMG},   {regmap::RDP, r.RDP},
        {regmap::RFL, r.RFL},     {regmap::RFH1, r.RFH1},   {regmap::RFH2, r.RDP}, {regmap::RMV, r.RMV},
        {regmap::RMD, r.RMD},     {regmap::RCOM, regmap::cmd::STAUD1}};
    for (const auto &[index, value] : words)
        p.setWord(index, regmap::registerFromDouble(value));
    const pattern::ProfileInputs form;
    p.workValues = {form.FHpps, form.AllPulse, form.clks, form.FLpps, form.UpSec, form.DwSec};
}

TEST(ProgramRealSimulation, StepsThroughAPatternOnTheSimulatedChip)
{
    apptest::app();
    MessageService::instance().startScript();
    apptest::StartFolder folder;
    ASSERT_TRUE(sim::useSimulatedModule(1, nullptr));
    apptest::RecordingDevice device;
    MainWindowOptions options;
    options.device = &device;
    options.lockName = QStringLiteral("seqstudio-program-test-%1").arg(QCoreApplication::applicationPid());
    options.attemptWait = [](int) {};
    MainWindow main(options);
    main.Activate();
    ASSERT_TRUE(main.pollTimer().isActive());
    putFormDefaultPattern(main);

    ProgramWindow *w = &main.programWindow();
    ASSERT_NE(w, nullptr);
    w->LoadProjectProgram(folder.path(), "R");
    w->mm1->setPlainText("EX_ON\nP0\nHALT");
    w->BT_AssenbleClick();
    ASSERT_TRUE(MessageService::instance().texts(MessageService::Kind::Message).isEmpty())
        << MessageService::instance().lastText().toStdString();
    w->RealsimulationR1->trigger();
    // Without the AI switch the pattern's MSY bit would make the chip wait
    // for a start signal.
    w->AIm->click();
    EXPECT_EQ(main.requests().AiFlag, 1);
    EXPECT_TRUE(w->BT_Abort->isEnabled());

    w->BT_stepClick(); // EX_ON, taken by the service
    EXPECT_EQ(int64_t(main.requests().RiopValue) & 1, 1);
    EXPECT_TRUE(w->Ex_state->isChecked());

    // P0: the chip runs its 2000 pulses while the notice shows.
    bool noticeSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { noticeSeen |= w->timeX->text() == main.languageText(305); });
    watch.start(50);
    w->BT_stepClick();
    watch.stop();
    EXPECT_TRUE(noticeSeen);
    EXPECT_TRUE(w->timeX->text().isEmpty());
    EXPECT_TRUE(w->BT_step->isEnabled());
    EXPECT_EQ(main.requests().RegisterImage[regmap::RCUN], 2000);
    EXPECT_TRUE(MessageService::instance().records().isEmpty()) << "no chip stop question";
    // The pattern-completion timer moves the current line past P0.
    QElapsedTimer t;
    t.start();
    while (w->simulator().state().currentLine != 2 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(w->simulator().state().currentLine, 2);
    EXPECT_EQ(w->simulator().state().pc, 2);
    MessageService::instance().stopScript();
}

} // namespace
