// The pattern designer and the inching window on the main window, offscreen,
// with scripted message boxes; the runs go through the service timer to the
// simulated chip, whose clock the test hands to the chip and to the
// designer's sampling alike (see testClockNs).

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"
#include "seqstudio/support/chart_export_checks.h"
#include "seqstudio/support/designer_test_support.h"

#include "app/main_window.h"
#include "common/register_map.h"
#include "i18n/program_translation.h"
#include "pattern/eeprom_data_file.h"
#include "pattern/profile_chart.h"
#include "pattern_windows/pattern_controls_widget.h"
#include "pattern_windows/comment_box_dialog.h"
#include "pattern_windows/inching_window.h"
#include "pattern_windows/pattern_data_file_ui.h"
#include "pattern_windows/pattern_designer_window.h"
#include "pattern_windows/pattern_grid_dialog.h"
#include "pattern_windows/profile_chart_widget.h"
#include "program_windows/program_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <set>

#include <sys/stat.h>

using Kind = ScriptedMessages::Kind;

namespace {

// The chip and the designer's sampling share a test clock that moves only
// between event pumps, 5 ms a pump: a tick reads the chip and stamps its
// sample at the same instant however late the tick runs, and as each pump
// takes at least 5 ms of wall time, the wall-clock timers (service poll,
// the 500 ms status line) see at least as many ticks per test millisecond
// as in real time, also on a loaded machine.
constexpr int kPumpMs = 5;
// The shared test clock in nanoseconds. It is atomic because the simulated chip reads it through
// testClockNs as well as the designer.
std::atomic<int64_t> testNs{0};

// Passed to the window and to the chip, so both read the same instant between pumps.
int64_t testClockNs() { return testNs.load(); }

// Pumps real events for kPumpMs of wall time and only then advances the test clock by the same
// amount. Ticks that run during the pump therefore all see one fixed time.
void pumpEvents()
{
    waitPumpingEvents(kPumpMs);
    testNs += int64_t(kPumpMs) * 1000000;
}

// Pumps events for `ms` of test time.
void pumpFor(int ms)
{
    // Rounds up to whole pumps, so pumpFor(300) takes 60 pumps and advances the test clock by
    // exactly 300 ms.
    for (int t = 0; t < ms; t += kPumpMs)
        pumpEvents();
}

// Pumps events until `done` or the wall-clock limit.
bool waitFor(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    // done is checked before the first pump, so a condition that already holds returns at once
    // without advancing the clock.
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        pumpEvents();
    }
    return true;
}

class DesignerTest : public ::testing::Test {
protected:
    // Each test builds a fresh simulated main window on the recording device. It also points the
    // designer's millisecond clock at the test clock, so that samples share the chip's time base.
    void SetUp() override
    {
        scriptedMessages().clearRecords();
        w = apptest::startSimulatedWindow(device, options, "designer", testClockNs);
        d = &w->patternDesigner();
        inching = &w->inchingWindow();
        ASSERT_TRUE(d && inching);
        // Converts nanoseconds to milliseconds. Without this the designer would stamp samples with
        // wall time while the chip runs on test time.
        d->msClock = [] { return testClockNs() / 1000000; };
    }
    void TearDown() override
    {
        // The window is destroyed first, so nothing left in it can still use the file chooser or
        // the message script that are reset next.
        w.reset();
        patternfiles::setFileChooser({});
        scriptedMessages().stop();
    }
    // The start-up: bridge and chip found, the service timer polling.
    void connectModule()
    {
        // Activate starts the link. The assertion then requires the service timer to be polling
        // before any test relies on ticks.
        w->Activate();
        ASSERT_TRUE(w->link().pollingActive());
        // The first tick writes the start-up port value.
        ASSERT_TRUE(waitFor([this] { return link().pendingRequest() == ServiceRequest::None; }, 2000));
    }
    LinkService &link() { return w->link(); }
    ScriptedMessages &messages() { return scriptedMessages(); }
    QString text(int n) const { return w->languageText(n); }

    // The members are built in order, so the application and the start folder exist before the
    // window is made in SetUp.
    QApplication *app_ = apptest::app();
    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> w;
    PatternDesignerWindow *d = nullptr;
    InchingWindow *inching = nullptr;
};

// The first case checks the defaults; the second types the fast example, whose texts must match
// the speed-profile worked example. After the loop the form still holds the second case, so RFH1
// is 20000 / 5 = 4000 in the link's design registers.
TEST_F(DesignerTest, FormDefaultsAndTheFastExampleShowTheComputedTexts)
{
    struct Case {
        std::function<void()> set;
        std::vector<std::pair<const char *, const char *>> shown; // label, text
    };
    const Case cases[] = {
        {[] {},
         {{"bairitu", "x 1"},          {"SetRMG", "4AF h"},
          {"SetRFH1", "03E8 h"},       {"SetRUR", "2665 h"},
          {"SetRDR", "2665 h"},        {"RealUpSec", "999.96 ms"},
          {"SetRDP", "2ED h"},         {"RealUpCnt", "749 pulse"},
          {"RealDwCnt", "749 pulse"},  {"RealTopCnt", "502 pulse"},
          {"RealTopSec", "502.00 ms"}, {"SetRMV", "00007D0 h"}}},
        {[this] {
             apptest::child<QLineEdit>(*d, "FHpps").setText("20000");
             apptest::child<QLineEdit>(*d, "FLpps").setText("1000");
             apptest::child<QLineEdit>(*d, "UpSec").setText("200");
             apptest::child<QLineEdit>(*d, "DwSec").setText("300");
             apptest::child<QLineEdit>(*d, "AllPulse").setText("100000");
         },
         {{"bairitu", "x 5"},            {"SetRMG", "0EF h"},
          {"SetRFH1", "0FA0 h"},         {"SetRFL", "00C8 h"},
          {"SetRUR", "0102 h"},          {"RealUpSec", "200.24 ms"},
          {"SetRDR", "0183 h"},          {"RealDwSec", "299.97 ms"},
          {"SetRDP", "C4D h"},           {"RealUpCnt", "2102 pulse"},
          {"RealDwCnt", "3149 pulse"},   {"RealTopCnt", "94749 pulse"},
          {"RealTopSec", "4737.45 ms"}}},
    };
    for (const Case &c : cases) {
        c.set();
        // Labels are compared trimmed, so padding in the label layout does not count.
        for (const auto &[label, expected] : c.shown)
            EXPECT_EQ(apptest::child<QLabel>(*d, label).text().trimmed(), expected);
    }
    EXPECT_EQ(link().designRegisters().RFH1, 4000);
    EXPECT_TRUE(apptest::child<ProfileChartWidget>(*d, "Chart").plan().drawable());
}

// Feeds each text field malformed, empty, negative and oversized texts. Any label shown as X must
// be red. An execute that still posts a run must do so only with valid real speeds, multiplier and
// total.
TEST_F(DesignerTest, AnyTextRecomputesAndExecuteRunsOnlyOnValidValues)
{
    const QString texts[] = {"abc", "1e999", "-0", QString(200, u'9'), "12\n34 pasted", "", "0.000001", "-5"};
    QLineEdit *fields[] = {&apptest::child<QLineEdit>(*d, "FHpps"), &apptest::child<QLineEdit>(*d, "FLpps"), &apptest::child<QLineEdit>(*d, "UpSec"), &apptest::child<QLineEdit>(*d, "DwSec"), &apptest::child<QLineEdit>(*d, "AllPulse"), &apptest::child<QLineEdit>(*d, "clks")};
    for (QLineEdit *field : fields) {
        // Each field's text is restored after its texts are tried, so the next field is tested
        // against otherwise valid inputs.
        const QString before = field->text();
        for (const QString &t : texts) {
            field->setText(t);
            for (QLabel *l : d->findChildren<QLabel *>()) {
                if (l->text().startsWith(u'X')) {
                    EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::red)) << l->objectName().toStdString();
                }
            }
            // Drops a request left by the previous iteration, so the check below sees only what
            // this execute posts.
            link().withdrawRequest();
            // Two 0 answers are queued so that a question asked by this execute is answered with
            // cancel rather than blocking.
            messages().queueAnswer(0); // cancel any question
            messages().queueAnswer(0);
            designertest::execute(*d);
            if (link().pendingRequest() == ServiceRequest::DesignOperation) {
                for (QLabel *l : {&apptest::child<QLabel>(*d, "RealFHpps"), &apptest::child<QLabel>(*d, "RealFLpps"), &apptest::child<QLabel>(*d, "bairitu"), &apptest::child<QLabel>(*d, "RealRMV")})
                    EXPECT_FALSE(l->text().startsWith(u'X')) << field->objectName().toStdString() << " " << t.toStdString();
            }
        }
        field->setText(before);
    }
}

TEST_F(DesignerTest, KeyFilterPassesDigitsAndThePointWhereAllowed)
{
    // Sends one key press per character with the character as its text, which goes through the
    // field's key filter the way typing does.
    auto type = [](QWidget *target, const QString &keys) {
        for (QChar c : keys) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(target, &e);
        }
    };
    apptest::child<QLineEdit>(*d, "FHpps").clear();
    // The FH field keeps only digits, so the letter, point and minus are dropped and "12" remains.
    type(&apptest::child<QLineEdit>(*d, "FHpps"), "1a.2-");
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "FHpps").text(), "12");
    apptest::child<QLineEdit>(*d, "clks").clear();
    // The clock field also accepts the point, so "9.8" remains and only the x is dropped.
    type(&apptest::child<QLineEdit>(*d, "clks"), "9.8x");
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "clks").text(), "9.8");
}

// Each case changes one thing from the defaults and then executes. It records which text, if any,
// is shown, whether it is a question, and whether a run is posted. The cases follow the order in
// which the execute checks run.
TEST_F(DesignerTest, ExecuteChecksRefuseOrAskInTheirOrder)
{
    struct Case {
        const char *what;
        std::function<void()> set;
        // text is a language text number looked up through w->languageText. answer is used only
        // when the case asks an execute/cancel question.
        int text;      // 0: nothing said
        bool question;
        int answer;    // for the question
        bool posted;
    };
    const Case cases[] = {
        {"empty FH", [this] { apptest::child<QLineEdit>(*d, "FHpps").setText(""); }, 260, false, 0, false},
        {"FL 0", [this] { apptest::child<QLineEdit>(*d, "FLpps").setText("0"); }, 261, false, 0, false},
        {"clock too slow for FH", [this] { apptest::child<QLineEdit>(*d, "clks").setText("0.001"); }, 259, false, 0, false},
        {"pulses beyond 28 bits", [this] { apptest::child<QLineEdit>(*d, "AllPulse").setText("268435456"); }, 263, false, 0, false},
        {"FH = FL under STAUD1", [this] { apptest::child<QLineEdit>(*d, "FHpps").setText("500"); }, 264, false, 0, false},
        {"deceleration too long", [this] { apptest::child<QLineEdit>(*d, "DwSec").setText("99999999"); }, 265, false, 0, false},
        {"registers changed behind the display",
         [this] { link().designRegisters().RFL = 5000; }, 262, false, 0, false},
        {"clock 20.1 MHz", [this] { apptest::child<QLineEdit>(*d, "clks").setText("20.1"); }, 266, false, 0, false},
        {"clock 20 MHz", [this] {
             apptest::child<QLineEdit>(*d, "clks").setText("20");
             apptest::child<QLineEdit>(*d, "AllPulse").setText("100000");
         }, 0, false, 0, true},
        {"too few pulses, cancel", [this] { apptest::child<QLineEdit>(*d, "AllPulse").setText("500"); }, 268, true, 0, false},
        {"too few pulses, execute", [this] { apptest::child<QLineEdit>(*d, "AllPulse").setText("500"); }, 268, true, 1, true},
        {"ramps differ, automatic ramp-down",
         [this] {
             apptest::child<QLineEdit>(*d, "UpSec").setText("500");
             // The speed-profile cases call RMD 0x1005 "MSDP clear". With the ramps different,
             // execute then asks first, and answer 0 cancels the run.
             link().designRegisters().RMD = 0x1005;
         },
         267, true, 0, false},
        {"ramps differ, ramp-down point given", [this] { apptest::child<QLineEdit>(*d, "UpSec").setText("500"); }, 0, false, 0, true},
        {"FH = FL at constant speed", [this] {
             apptest::child<QLineEdit>(*d, "FHpps").setText("500");
             apptest::child<QCheckBox>(*d, "Const").setChecked(true);
         }, 0, false, 0, true},
    };
    // Each case rebuilds the window so that edits and register changes of earlier cases cannot
    // carry over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        SetUp();
        c.set();
        // Records are cleared after SetUp, so only what this execute says is counted.
        messages().clearRecords();
        messages().queueAnswer(c.answer);
        designertest::execute(*d);
        const QList<ScriptedMessages::Record> &said = messages().records();
        if (c.text == 0) {
            EXPECT_TRUE(said.isEmpty()) << said.value(0).text.toStdString();
        } else {
            ASSERT_EQ(said.size(), 1);
            EXPECT_EQ(said[0].kind, c.question ? Kind::ExecuteCancel : Kind::Message);
            EXPECT_EQ(said[0].text, text(c.text));
        }
        // A posted run shows up both as the pending design-operation request and as the designer's
        // Timer1 running.
        EXPECT_EQ(link().pendingRequest() == ServiceRequest::DesignOperation, c.posted);
        EXPECT_EQ(apptest::child<QTimer>(*d, "Timer1").isActive(), c.posted);
    }
}

TEST_F(DesignerTest, ExecuteRunsTheDefaultPatternOnTheChipAsPlanned)
{
    // Connects the simulated chip, then clears the device call log so only this run's traffic is
    // checked.
    connectModule();
    device.calls.clear();
    std::set<QString> shown;
    // RMD 1085h has MSY set: without the AI switch the chip waits for STA.
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    designertest::execute(*d);
    EXPECT_EQ(link().designRegisters().RMD, 0x1085); // positioning, '+', trapezoid
    // Collects every status text shown while Timer1 runs. Texts 218, 220 and 258 must each have
    // been seen.
    ASSERT_TRUE(waitFor([&] {
        if (!apptest::child<QLabel>(*d, "MessSts").isHidden())
            shown.insert(apptest::child<QLabel>(*d, "MessSts").text());
        return !apptest::child<QTimer>(*d, "Timer1").isActive();
    }, 15000));
    // RCUN ends at the total of 2000 pulses set by RMV.
    EXPECT_EQ(link().registerValue(regmap::RCUN), 2000);
    EXPECT_TRUE(apptest::child<QLabel>(*d, "MessSts").isHidden());
    for (int n : {218, 220, 258}) // each lasts a second or more
        EXPECT_TRUE(shown.count(text(n))) << text(n).toStdString();

    // One operation write carried the designer's registers.
    QStringList writes = device.calls.filter("AllOperation ");
    // Exactly one "AllOperation " call carries the operation image as hex after the 13-character
    // prefix. It unpacks into 15 register values.
    ASSERT_EQ(writes.size(), 1);
    const QByteArray image = QByteArray::fromHex(writes[0].mid(13).toLatin1());
    ASSERT_EQ(image.size(), 34);
    std::array<int64_t, 15> v{};
    regmap::unpackOperationImage(reinterpret_cast<const uint8_t *>(image.constData()), v.data());
    EXPECT_EQ(v[regmap::RFH1], 1000);
    EXPECT_EQ(v[regmap::RFL], 500);
    EXPECT_EQ(v[regmap::RUR], 9829);
    // The chip receives RDP 749, while the profile computes 749.98, so the fraction is dropped
    // when the register is written.
    EXPECT_EQ(v[regmap::RDP], 749);
    EXPECT_EQ(v[regmap::RMV], 2000);
    EXPECT_EQ(v[regmap::RMG], 1199);
    EXPECT_EQ(v[regmap::RCOM], 0x43);
    // Same RMD as above except MSY, which the AI switch clears in the value sent to the chip.
    EXPECT_EQ(v[regmap::RMD], 0x0085); // MSY cleared by the AI switch

    // The measured speed lies on the planned curve.
    const pattern::PlannedChart &plan = apptest::child<ProfileChartWidget>(*d, "Chart").plan();
    const auto &samples = designertest::run(*d).samples();
    ASSERT_GE(samples.size(), 8u);
    int compared = 0;
    for (const pattern::MeasuredSample &m : samples) {
        // Skips the first 5 ms and the last 30 ms of the plan. The remaining samples must lie
        // within 12 pps of the planned speed, and at least 5 must be compared.
        if (m.ms <= 5 || m.ms >= plan.totalMs - 30)
            continue;
        EXPECT_NEAR(m.pps, pattern::plannedSpeedAt(plan, m.ms), 12) << "at " << m.ms << " ms";
        ++compared;
    }
    EXPECT_GE(compared, 5);
    EXPECT_EQ(samples.back().position, 2000);
    EXPECT_TRUE(apptest::child<QAction>(*d, "SaveSamplesCsv").isEnabled());
    const QString csv = folder.path() + "/run.csv";
    // The CSV is written into the test's folder and must begin with the time, position and speed
    // header.
    ASSERT_TRUE(designertest::run(*d).saveCsv(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().startsWith("time_ms,position,speed_pps"));
}

// Without AI the chip waits for STA. The status then shows text 216 with a tooltip naming AI, and
// nothing is sampled. Stop then ends the run through texts 215 and 258, and the position stays 0.
TEST_F(DesignerTest, WaitingForStaSaysHowToStartAndAStopEndsTheRun)
{
    connectModule();
    EXPECT_TRUE(apptest::child<ClickLabel>(*d, "AIm").toolTip().contains("STA")) << apptest::child<ClickLabel>(*d, "AIm").toolTip().toStdString();
    ASSERT_FALSE(link().aiFlag());
    designertest::execute(*d); // RMD 1085h: MSY set, the chip waits for STA
    // Text 216 as it stands; the way out is the status's tooltip.
    ASSERT_TRUE(waitFor([&] { return apptest::child<QLabel>(*d, "MessSts").text() == text(216); }, 5000))
        << apptest::child<QLabel>(*d, "MessSts").text().toStdString();
    EXPECT_TRUE(apptest::child<QLabel>(*d, "MessSts").toolTip().contains("AI")) << "names the way out";
    // 1500 ms of test time pass with the chip waiting; the record must stay empty the whole time.
    pumpFor(1500);
    EXPECT_TRUE(designertest::run(*d).samples().empty()) << "nothing recorded while the chip waits";
    EXPECT_FALSE(apptest::child<QAction>(*d, "SaveSamplesCsv").isEnabled());

    // The stopped ticks read as after any run: "Stopped", then the end of the run.
    std::vector<QString> shown;
    apptest::child<QPushButton>(*d, "F_Stop").click();
    ASSERT_TRUE(waitFor([&] {
        // Only changes of the status text are appended, so the last two entries are the final two
        // distinct texts.
        if (!apptest::child<QLabel>(*d, "MessSts").isHidden() && (shown.empty() || shown.back() != apptest::child<QLabel>(*d, "MessSts").text()))
            shown.push_back(apptest::child<QLabel>(*d, "MessSts").text());
        return !apptest::child<QTimer>(*d, "Timer1").isActive();
    }, 15000));
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], text(215));
    EXPECT_EQ(shown.back(), text(258));
    EXPECT_TRUE(apptest::child<QLabel>(*d, "MessSts").toolTip().isEmpty()) << "no hint once the chip stopped";
    EXPECT_EQ(link().registerValue(regmap::RCUN), 0);
    EXPECT_TRUE(designertest::run(*d).samples().empty());
}

TEST_F(DesignerTest, AFieldEditedDuringARunLeavesTheStatusToTheChip)
{
    connectModule();
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    // 100 pulses at the default FL of 500 pps take 200 ms.
    apptest::child<QLineEdit>(*d, "AllPulse").setText("100"); // 200 ms at FL
    designertest::execute(*d);
    // The edit comes before the chip moves. The record is dropped, yet the status keeps following
    // the chip to its end.
    apptest::child<QLineEdit>(*d, "FHpps").setText("1200");   // drops the measured record before the chip moves
    std::vector<QString> shown;
    ASSERT_TRUE(waitFor([&] {
        if (!apptest::child<QLabel>(*d, "MessSts").isHidden() && (shown.empty() || shown.back() != apptest::child<QLabel>(*d, "MessSts").text()))
            shown.push_back(apptest::child<QLabel>(*d, "MessSts").text());
        return !apptest::child<QTimer>(*d, "Timer1").isActive();
    }, 15000));
    EXPECT_EQ(link().registerValue(regmap::RCUN), 100);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], text(215));
    EXPECT_EQ(shown.back(), text(258));
}

// Each listed change during a run clears the measured record, the chart's samples and the CSV
// action. The rest of that run is not recorded either.
TEST_F(DesignerTest, AMeasuredRecordIsDroppedByAChangeOfPlanNumberOrProject)
{
    connectModule();
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    // 40 pulses at FL 500 pps take 80 ms.
    apptest::child<QLineEdit>(*d, "AllPulse").setText("40"); // a short move: 80 ms at FL
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"pattern number", [&] { apptest::child<QPushButton>(*d, "Button1").click(); }},
        {"a field", [&] { apptest::child<QLineEdit>(*d, "FHpps").setText("1200"); }},
        {"a check box", [&] { apptest::child<QCheckBox>(*d, "Scurve").click(); }},
        {"the direction", [&] { designertest::press(apptest::child<ClickLabel>(*d, "Im_Direction")); }},
        {"the project", [&] { w->state().setProject(ProjectInfo{folder.path(), "P", "P.vxj"}); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        // FL and the total are reset at the start of each change, so every run is the same short
        // move whatever the last change left.
        apptest::child<QLineEdit>(*d, "AllPulse").setText("40");
        apptest::child<QLineEdit>(*d, "FLpps").setText("500");
        designertest::execute(*d);
        // Waits until the run has recorded at least one sample, so the change below has a record
        // to drop.
        ASSERT_TRUE(waitFor([&] { return !designertest::run(*d).samples().empty(); }, 5000));
        EXPECT_TRUE(apptest::child<QAction>(*d, "SaveSamplesCsv").isEnabled());
        const pattern::MeasuredSample &first = designertest::run(*d).samples().front();
        EXPECT_TRUE(first.pps > 0 || first.position != 0) << "the record starts moving";
        change();
        EXPECT_TRUE(designertest::run(*d).samples().empty());
        EXPECT_TRUE(apptest::child<ProfileChartWidget>(*d, "Chart").samples().empty());
        EXPECT_FALSE(apptest::child<QAction>(*d, "SaveSamplesCsv").isEnabled());
        // The run is allowed to finish before the next change, so each change starts from an idle
        // chip.
        ASSERT_TRUE(waitFor([&] { return !apptest::child<QTimer>(*d, "Timer1").isActive(); }, 15000));
        EXPECT_TRUE(designertest::run(*d).samples().empty()) << "the rest of the run is not recorded either";
    }
}

TEST_F(DesignerTest, FlAboveFhShowsTheXTextsWithTheReasonAsTheirTooltip)
{
    // FL 2000 above the FH of 1000 makes both ramp times invalid, red, with the reason as tooltip.
    apptest::child<QLineEdit>(*d, "FLpps").setText("2000"); // FH stays 1000
    for (QLabel *l : {&apptest::child<QLabel>(*d, "RealUpSec"), &apptest::child<QLabel>(*d, "RealDwSec")}) {
        EXPECT_EQ(l->text(), "XXX ms");
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(l->toolTip(), "FL must be below FH");
    }
    // The ramp counts are shown as computed, never red.
    for (QLabel *l : {&apptest::child<QLabel>(*d, "RealUpCnt"), &apptest::child<QLabel>(*d, "RealDwCnt")}) {
        EXPECT_TRUE(l->text().endsWith(" pulse")) << l->text().toStdString();
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::black)) << l->objectName().toStdString();
    }
    EXPECT_TRUE(apptest::child<ProfileChartWidget>(*d, "Chart").plan().flNotBelowFh);
    // The refusal keeps its place in the checks: acceleration time first.
    w->Activate();
    designertest::execute(*d);
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{text(264)});

    // Putting FL back below FH restores the ramp time and clears the tooltip.
    apptest::child<QLineEdit>(*d, "FLpps").setText("500");
    EXPECT_EQ(apptest::child<QLabel>(*d, "RealUpSec").text(), "999.96 ms");
    EXPECT_TRUE(apptest::child<QLabel>(*d, "RealUpSec").toolTip().isEmpty());
}

TEST_F(DesignerTest, SelNumClosedWithoutAChoiceReloadsThePattern)
{
    // Pattern 0 is given the form's default work values and RCOM 0x43. After the popup closes,
    // reloading it brings FH back to "1000".
    pattern::PatternRecord &p = w->state().PatternTable[0];
    const pattern::ProfileInputs form;
    p.workValues = {form.FHpps, form.AllPulse, form.clks, form.FLpps, form.UpSec, form.DwSec};
    p.setWord(regmap::RCOM, 0x43);
    d->show();
    apptest::child<QComboBox>(*d, "SelNum").showPopup();
    // The combo's style sheet is empty while the popup is open and set again once it closes.
    EXPECT_TRUE(apptest::child<QComboBox>(*d, "SelNum").styleSheet().isEmpty()) << "white while open";
    apptest::child<QLineEdit>(*d, "FHpps").setText("1234");
    apptest::child<QComboBox>(*d, "SelNum").hidePopup();
    QCoreApplication::processEvents();
    EXPECT_FALSE(apptest::child<QComboBox>(*d, "SelNum").styleSheet().isEmpty());
    // The reload runs after processEvents, so the check follows the event loop turn that handles
    // the close.
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "FHpps").text(), "1000") << "pattern 0 loaded again";
}

TEST_F(DesignerTest, SaveIntoAnotherNumberThenSelectItBack)
{
    // Showing the designer activates it, which loads pattern 0 before this test changes the form.
    d->show(); // the first activation loads pattern 0
    apptest::child<QComboBox>(*d, "SelNum").setCurrentIndex(4);
    apptest::child<QLineEdit>(*d, "E_com").setText("feed");
    apptest::child<QLineEdit>(*d, "FHpps").setText("3000");
    apptest::child<QLineEdit>(*d, "FLpps").setText("100");
    apptest::child<QCheckBox>(*d, "bai").setChecked(true);
    apptest::child<QComboBox>(*d, "SelMode").setCurrentIndex(4);
    apptest::child<QCheckBox>(*d, "Scurve").setChecked(true);
    designertest::press(apptest::child<ClickLabel>(*d, "Im_Direction")); // '-'
    PatternGridDialog *grid = &w->patternGrid();
    // The grid dialog is modal, and BitBtn1's click only returns once it closes. The choice is
    // therefore scripted to run from the event loop once the dialog is open: cell 5, then Set.
    QTimer::singleShot(0, [grid] {
        grid->TForm15_SG1Click(5, PatternGridDialog::ColMode);
        grid->TForm15_SetClick();
    });
    apptest::child<QPushButton>(*d, "BitBtn1").click();
    const pattern::PatternRecord &rec = w->state().PatternTable[5];
    EXPECT_EQ(rec.comment, "feed");
    EXPECT_EQ(rec.word(regmap::RMD) & 0xFF, 0xB5u);
    // FH 3000 with half magnification gives RFH1 3000 / 0.5 = 6000.
    EXPECT_EQ(rec.word(regmap::RFH1), 6000u); // x 0.5
    EXPECT_EQ(rec.word(regmap::RCOM), 0x43u);
    EXPECT_EQ(rec.direction, 'M');
    EXPECT_EQ(rec.workValues[pattern::WorkFH], "3000");
    EXPECT_EQ(rec.halfMagnification, 1);
    EXPECT_EQ(apptest::child<QComboBox>(*d, "SelNum").currentIndex(), 5);
    EXPECT_EQ(w->state().patternsModified(), 1);
    EXPECT_TRUE(apptest::child<QAction>(*d, "SaveEEPROMdataD1").isEnabled());
    EXPECT_EQ(grid->windowTitle(), " Save data to file  ( no file )");
    // E_com already holds a comment, so no comment box or message is shown.
    EXPECT_TRUE(messages().records().isEmpty()); // a comment was there: no box

    // Change everything, then select pattern 5 back.
    apptest::child<QLineEdit>(*d, "FHpps").setText("1000");
    apptest::child<QCheckBox>(*d, "bai").setChecked(false);
    apptest::child<QCheckBox>(*d, "Scurve").setChecked(false);
    designertest::press(apptest::child<ClickLabel>(*d, "Im_Direction"));
    apptest::child<QLineEdit>(*d, "E_com").setText("other");
    // A double click on row 5 chooses it and closes the grid, so SelectNumber loads pattern 5 back
    // into every field.
    QTimer::singleShot(0, [grid] { grid->TForm15_SG1DblClick(5, PatternGridDialog::ColDirection); });
    apptest::child<QPushButton>(*d, "SelectNumber").click();
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "FHpps").text(), "3000");
    EXPECT_TRUE(apptest::child<QCheckBox>(*d, "bai").isChecked());
    EXPECT_TRUE(apptest::child<QCheckBox>(*d, "Scurve").isChecked());
    EXPECT_EQ(apptest::child<ClickLabel>(*d, "Im_Direction").property("picture").toString(), "Im_Ms");
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "E_com").text(), "feed");
    EXPECT_EQ(apptest::child<QLabel>(*d, "bairitu").text(), "x 0.5");
    EXPECT_EQ(link().designRegisters().RFH1, 6000);

    // Cancelling the grid keeps what was typed.
    apptest::child<QLineEdit>(*d, "FHpps").setText("1234");
    // Rejecting the grid loads nothing, so the typed FH of 1234 remains.
    QTimer::singleShot(0, [grid] { grid->reject(); });
    apptest::child<QPushButton>(*d, "SelectNumber").click();
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "FHpps").text(), "1234");
    apptest::child<QLineEdit>(*d, "FHpps").setText("3000");

    // A pattern that is not defined changes nothing.
    const pattern::DesignRegisters before = link().designRegisters();
    apptest::child<QPushButton>(*d, "Button1").click(); // up: pattern 6
    EXPECT_EQ(apptest::child<QComboBox>(*d, "SelNum").currentIndex(), 6);
    EXPECT_EQ(link().designRegisters(), before);
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "FHpps").text(), "3000");
}

TEST_F(DesignerTest, SavingWithoutCommentAsksForOneAndSavesEvenWhenCancelled)
{
    PatternGridDialog *grid = &w->patternGrid();
    CommentBoxDialog *box = &w->commentBox();
    // Saves into 8 with the comment box cancelled and into 9 with it confirmed. Both save the
    // pattern, but only the confirmed one keeps the typed comment.
    for (const bool confirm : {false, true}) {
        apptest::child<QLineEdit>(*d, "E_com").clear();
        const int target = confirm ? 9 : 8;
        // The grid and then the comment box are modal, one after the other. The nested single-shot
        // scripts the box only once the grid's choice has opened it.
        QTimer::singleShot(0, [=] {
            grid->TForm15_SG1DblClick(target, PatternGridDialog::ColMode);
            QTimer::singleShot(0, [=] {
                box->Ed_txt->setText("typed");
                if (confirm)
                    box->TForm19_Bt_setClick();
                else
                    box->TForm19_Button1Click();
            });
        });
        apptest::child<QPushButton>(*d, "BitBtn1").click();
        EXPECT_EQ(w->state().PatternTable[target].word(regmap::RCOM), 0x43u);
        EXPECT_EQ(w->state().PatternTable[target].comment, confirm ? "typed" : "");
        EXPECT_EQ(apptest::child<QLineEdit>(*d, "E_com").text(), confirm ? "typed" : "");
    }
}

// The module is not connected here, so the service timer never runs. The watchdog drops each
// excitation request, and each time text 256 is shown.
TEST_F(DesignerTest, ExcitationWithoutServiceTimesOutKeepingOrRestoringTheBit)
{
    // No service timer: the watchdog drops the request within the second,
    // which must not count as done.
    link().setRiopValue(768);
    // The menu action sets bit 0 of 768, giving 769, and that value remains after the timeout.
    apptest::child<QAction>(*d, "ExcitationONN1").trigger(); // the menu keeps the new value
    EXPECT_EQ(int(link().riopValue()), 769);
    // The picture press also times out but restores the value it started from, 769, so the value
    // is unchanged.
    designertest::press(apptest::child<ClickLabel>(*d, "Ex_state"));            // the picture restores the old one
    EXPECT_EQ(int(link().riopValue()), 769);
    EXPECT_EQ(link().pendingRequest(), ServiceRequest::None);
    EXPECT_EQ(messages().texts(Kind::Message), QStringList({text(256), text(256)}));
}

TEST_F(DesignerTest, AdjustmentModeShowsInchingAndLocksTheSave)
{
    EXPECT_FALSE(inching->isVisible());
    // Turning adjustment mode on shows inching, the Cd_state pictures, and a 500 ms Timer1. It
    // also disables saving and the RENV1 action.
    apptest::child<QAction>(*d, "AdjustmentmodeA1").trigger();
    EXPECT_TRUE(w->state().adjustmentMode());
    EXPECT_TRUE(apptest::child<QAction>(*d, "AdjustmentmodeA1").isChecked());
    EXPECT_TRUE(inching->isVisible());
    EXPECT_TRUE(inching->Cd_state->isVisibleTo(inching));
    EXPECT_TRUE(apptest::child<ClickLabel>(*d, "Cd_state").isVisibleTo(d));
    EXPECT_FALSE(apptest::child<QPushButton>(*d, "BitBtn1").isEnabled());
    EXPECT_FALSE(apptest::child<QAction>(*d, "SetRENV1A1").isEnabled());
    EXPECT_EQ(apptest::child<QTimer>(*d, "Timer1").interval(), 500);
    // One tick blinks the designer's Adj_mode label, while inching's stays black.
    designertest::tick(*d); // blinks, and stops: no status to show
    EXPECT_EQ(apptest::child<QLabel>(*d, "Adj_mode").palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(inching->Adj_mode->palette().color(QPalette::WindowText), QColor(Qt::black));
    // Triggering again turns the mode off and undoes each of those changes.
    apptest::child<QAction>(*d, "AdjustmentmodeA1").trigger();
    EXPECT_FALSE(w->state().adjustmentMode());
    EXPECT_FALSE(inching->isVisible());
    EXPECT_TRUE(apptest::child<QPushButton>(*d, "BitBtn1").isEnabled());
    EXPECT_FALSE(apptest::child<ClickLabel>(*d, "Cd_state").isVisibleTo(d));
}

TEST_F(DesignerTest, InchingRefusesBadSpeedsAndStepsExactlyOnTheChip)
{
    connectModule();
    // 0, 8192 and empty all fall outside 1 to 8191, so each shows the same message and posts
    // nothing.
    for (const char *speed : {"0", "8192", ""}) {
        inching->e_FL->setText(speed);
        inching->TForm20_b_startClick();
    }
    EXPECT_EQ(messages().count(Kind::Message, "Please set the value from 1 to 8191."), 3);
    EXPECT_EQ(link().pendingRequest(), ServiceRequest::None);

    // Step run "-" of 100 pulses: the excitation first, then the start
    // (the AI switch lets it start without the STA input).
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    inching->e_FL->setText("1000");
    inching->SelMode->setCurrentIndex(1);
    EXPECT_TRUE(inching->e_step->isEnabled());
    inching->e_step->setText("100");
    // The direction click switches to '-', so 100 steps end at RCUN -100. Bit 0 of the port value
    // shows the excitation was switched on first.
    inching->TForm20_l_dirClick();
    inching->TForm20_b_startClick();
    EXPECT_EQ(link().designRegisters().RMD, 0x1095);
    EXPECT_EQ(link().designRegisters().RMV, 100);
    EXPECT_EQ(int(link().riopValue()) & 1, 1);
    ASSERT_TRUE(waitFor([&] { return link().registerValue(regmap::RCUN) == -100; }, 5000));
    // After a further 300 ms the position is still -100, so the step run stopped exactly at its
    // count.
    pumpFor(300);
    EXPECT_EQ(link().registerValue(regmap::RCUN), -100);
    // Calling the timer slot by hand refreshes the position label, since inching's own timer is
    // not relied on here.
    inching->TForm20_Timer1Timer();
    EXPECT_EQ(inching->l_RCUN1->text(), "-100");

    // Continuous run, then stop; position clear.
    inching->SelMode->setCurrentIndex(0);
    // Another direction click goes back to '+', so the continuous run counts up from -100 past 0.
    inching->TForm20_l_dirClick();
    inching->TForm20_b_startClick();
    ASSERT_TRUE(waitFor([&] { return link().registerValue(regmap::RCUN) > 0; }, 5000));
    inching->TForm20_b_stopClick();
    EXPECT_EQ(link().pendingCommand(), 0x31);
    // After stop, the test waits for RSDP 0 and then requires RCUN to hold still for 300 ms.
    ASSERT_TRUE(waitFor([&] { return link().registerValue(regmap::RSDP) == 0; }, 5000));
    const int32_t stoppedAt = link().registerValue(regmap::RCUN);
    pumpFor(300);
    EXPECT_EQ(link().registerValue(regmap::RCUN), stoppedAt);
    // Button1 clears the position, and RCUN returns to 0.
    inching->TForm20_Button1Click();
    ASSERT_TRUE(waitFor([&] { return link().registerValue(regmap::RCUN) == 0; }, 2000));
}

// The language texts arrive after the window is built: the choices must
// still fit, and the status text during a run must not push the buttons.
TEST_F(DesignerTest, ChoicesFitTheirTextsAndTheStatusLeavesTheButtonsInPlace)
{
    d->show();
    w->Activate(); // loads the language texts
    ASSERT_EQ(apptest::child<QComboBox>(*d, "SelMode").itemText(4), "Positioning operation");
    // Layout requests are posted and are not applied by setText alone. Flushing them three times
    // lets nested layouts settle before geometries are read.
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settle();
    for (QComboBox *box : {&apptest::child<QComboBox>(*d, "SelMode"), &apptest::child<QComboBox>(*d, "SelCommand")}) {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        // The width check uses the room in the combo's edit field as drawn by the style, not the
        // widget width, so that frame and arrow are excluded.
        const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width();
        for (int i = 0; i < box->count(); ++i)
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), room) << box->itemText(i).toStdString();
    }
    const QRect go = apptest::child<QPushButton>(*d, "B_GO").geometry();
    const QRect close = apptest::child<QPushButton>(*d, "B_Close").geometry();
    // Shows a run status text and requires both buttons to keep their exact geometry.
    apptest::child<QLabel>(*d, "MessSts").setText(text(218));
    apptest::child<QLabel>(*d, "MessSts").show();
    settle();
    EXPECT_EQ(apptest::child<QPushButton>(*d, "B_GO").geometry(), go);
    EXPECT_EQ(apptest::child<QPushButton>(*d, "B_Close").geometry(), close);
}

// Pressing AI in the designer checks the program window's button. Clicks there set the link's AI
// flag and the designer picture's sunken look.
TEST_F(DesignerTest, AiSwitchShowsTheSameStateInBothWindows)
{
    ProgramWindow *program = &w->programWindow();
    ASSERT_NE(program, nullptr);
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    EXPECT_TRUE(apptest::child<QToolButton>(*program, "AIm").isChecked());
    for (bool on : {false, true}) {
        apptest::child<QToolButton>(*program, "AIm").click();
        EXPECT_EQ(link().aiFlag(), on);
        EXPECT_EQ(apptest::child<ClickLabel>(*d, "AIm").frameShadow(), on ? QFrame::Sunken : QFrame::Raised);
    }
}

TEST_F(DesignerTest, MainWindowItemsShowTheWindows)
{
    // These items start disabled; enabling them stands in for an open project.
    for (QAction *item : {&apptest::child<QAction>(*w, "SimpleoperationO1"), &apptest::child<QAction>(*w, "InchingOperationM1")})
        item->setEnabled(true); // a project enables them
    apptest::child<QAction>(*w, "SimpleoperationO1").trigger();
    EXPECT_TRUE(d->isVisible());
    apptest::child<QAction>(*w, "InchingOperationM1").trigger();
    EXPECT_TRUE(inching->isVisible());
    EXPECT_EQ(w->patternDesignerIfMade(), d);
}

TEST_F(DesignerTest, InchingPositionShowsInDecimalOrHex)
{
    // 255 reads as "255" in decimal. After the base click it reads as "000000FF", eight hex
    // digits.
    link().setImageValue(regmap::RCUN, 255);
    inching->TForm20_Timer1Timer();
    EXPECT_EQ(inching->l_RCUN1->text(), "255");
    inching->TForm20_l_baseClick();
    EXPECT_EQ(inching->l_base->text(), "hex");
    EXPECT_EQ(inching->l_RCUN1->text(), "000000FF");
}

TEST_F(DesignerTest, DataFileReadAndSaveThroughTheirDialogs)
{
    w->state().PatternTable[3].comment = "three";
    w->state().PatternTable[3].setWord(regmap::RCOM, 0x43);
    QStringList asked;
    QStringList names = {folder.path() + "/set", folder.path() + "/set", folder.path() + "/other"};
    // The chooser returns the queued names in order and an empty string once they run out, which
    // reads as a cancelled dialog.
    patternfiles::setFileChooser([&](bool, const QString &title, const QString &, const QString &) {
        asked << title;
        return names.isEmpty() ? QString() : names.takeFirst();
    });
    // The name typed without an extension is saved as set.edt.
    EXPECT_TRUE(SaveDataFileAs(w->state()));
    EXPECT_TRUE(QFile::exists(folder.path() + "/set.edt"));
    EXPECT_EQ(w->state().CurrentFileName, "set.edt");
    // Saving over it: "no" asks again, the next name is written.
    messages().queueAnswer(0);
    EXPECT_TRUE(SaveDataFileAs(w->state()));
    EXPECT_EQ(messages().texts(Kind::YesNo), QStringList({"Do you overwrite ?"}));
    EXPECT_EQ(w->state().CurrentFileName, "other.edt");

    // The comment is cleared and the table marked modified, so reading the file back is seen to
    // restore both.
    w->state().PatternTable[3].comment.clear();
    w->state().setPatternsModified(1);
    names = {folder.path() + "/set"};
    EXPECT_EQ(ReadDataFile(w->state()), 0);
    EXPECT_EQ(asked.last(), "Register set file select");
    EXPECT_EQ(w->state().PatternTable[3].comment, "three");
    EXPECT_EQ(w->state().patternsModified(), 0);
    EXPECT_FALSE(apptest::child<QAction>(*d, "SaveEEPROMdataD1").isEnabled());
    // The designer shows the read table when it is next activated.
    apptest::child<QComboBox>(*d, "SelNum").setCurrentIndex(3);
    d->show();
    EXPECT_EQ(apptest::child<QLineEdit>(*d, "E_com").text(), "three");
    EXPECT_EQ(link().pendingRequest(), ServiceRequest::RegisterSetWrite);
    EXPECT_EQ(w->state().CurrentFileName, "set.edt");

    const QString fifo = folder.path() + "/fifo.edt";
    // A fifo is neither missing nor a folder, yet it must also be refused with "Not open file"
    // rather than block the read.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString &bad : {folder.path() + "/missing.edt", folder.path(), fifo})
        EXPECT_EQ(ReadDataFile(w->state(), bad), -1) << bad.toStdString();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList(3, "Not open file"));
    EXPECT_EQ(ReadDataFile(w->state()), -1); // cancelled: the chooser has no names left
}

// Import takes data files only: any other text, even one that starts like a
// data file's decoration, is refused with its name and leaves table and
// save state alone; a data file read back from a module imports.
TEST_F(DesignerTest, ImportRefusesATextWithoutTheDataFileHeader)
{
    const QString readBack = folder.path() + "/module.edt";
    ASSERT_TRUE(pattern::writeEepromDataFile(readBack, pattern::newProjectPatternTable(pattern::defaultDesignRegisters()),
                                             "PCver 1.04"));
    // A file written by the data-file writer has its origin line swapped for the read-back line.
    // This makes it look like a file read back from a module.
    QByteArray bytes = apptest::fileBytes(readBack).replace("#    Orvante", pattern::kReadBackOriginLine);
    ASSERT_TRUE(textfile::writeAtomically(readBack, bytes));
    const std::pair<const char *, QByteArray> others[] = {
        {"hello.txt", "hello world\n"},
        {"hashes.txt", "#######\n# notes\n\n12\n"},
        {"blocks.edt", "# PATTERN 00 ---\n#COMMENT-----\nhello\n"},
    };
    QString next;
    patternfiles::setFileChooser([&](bool, const QString &, const QString &, const QString &) { return next; });
    QAction &import = apptest::child<QAction>(*d, "LoadEEPROMdataE1");
    // The table is saved before the refused imports, so each can be checked to leave it untouched.
    const pattern::PatternTable before = w->state().PatternTable;
    for (const auto &[name, content] : others) {
        next = folder.path() + "/" + name;
        ASSERT_TRUE(textfile::writeAtomically(next, content));
        messages().clearRecords();
        import.trigger();
        EXPECT_EQ(messages().texts(Kind::Message),
                  QStringList{QStringLiteral("%1 is not an EEPROM data file: it has no \"KVR48 EEPROM set data file\" "
                                             "header. Nothing was read.")
                                  .arg(QString::fromLatin1(name))});
        EXPECT_EQ(w->state().PatternTable, before) << name;
        EXPECT_EQ(w->state().patternsModified(), 0) << name;
        EXPECT_FALSE(apptest::child<QAction>(*d, "SaveEEPROMdataD1").isEnabled()) << name;
    }
    next = readBack;
    messages().clearRecords();
    import.trigger();
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty());
    // An accepted import marks the table modified.
    EXPECT_EQ(w->state().patternsModified(), 1);
}

TEST_F(DesignerTest, ChartOfARunSavesAsPngAndSvgAndCopies)
{
    connectModule();
    d->show();
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    // 100 pulses give a short run whose samples the chart then shows.
    apptest::child<QLineEdit>(*d, "AllPulse").setText("100");
    designertest::execute(*d);
    ASSERT_TRUE(waitFor([&] { return !apptest::child<QTimer>(*d, "Timer1").isActive(); }, 15000));
    ASSERT_FALSE(designertest::run(*d).samples().empty());

    // On the chart's right-click menu and in the File menu.
    const chartexport::Actions &actions = designertest::chartActions(*d);
    EXPECT_EQ(apptest::child<ProfileChartWidget>(*d, "Chart").contextMenuPolicy(), Qt::ActionsContextMenu);
    for (QAction *a : {actions.savePng, actions.saveSvg, actions.copy}) {
        EXPECT_TRUE(apptest::child<ProfileChartWidget>(*d, "Chart").actions().contains(a));
        EXPECT_TRUE(apptest::child<QMenu>(*d, "FILEF1").actions().contains(a));
    }
    EXPECT_EQ(actions.savePng->text(), "Save chart as PNG...");

    QString next;
    QStringList asked;
    patternfiles::setFileChooser([&](bool save, const QString &title, const QString &, const QString &) {
        EXPECT_TRUE(save);
        asked << title;
        return next;
    });
    // Saves PNG and SVG and copies, feeding each chooser call the path chosen by the helper, and
    // reads the results back.
    const chartchecks::Saved saved =
        chartchecks::saveAndLoadBack(actions, &apptest::child<ProfileChartWidget>(*d, "Chart"), folder.path(), [&](const QString &p) { next = p; });
    EXPECT_EQ(asked.value(0), "Save chart as PNG");
    const QStringList texts = chartchecks::svgTexts(saved.svg);
    // The SVG text must name both speeds, the planned curve, the measured speed and the ms axis
    // unit.
    for (const char *shown : {"FH 1000 pps", "FL 500 pps", "planned", "measured speed", "ms"})
        EXPECT_TRUE(texts.contains(shown)) << shown << " in " << texts.join(" | ").toStdString();
}

TEST_F(DesignerTest, SpeedAxisOfAHighFhReadsInPlainDigits)
{
    d->show();
    apptest::child<QLineEdit>(*d, "FLpps").setText("10000");
    // At FH 2000000 the speed axis must read "2M" and use no exponent form such as "e+".
    apptest::child<QLineEdit>(*d, "FHpps").setText("2000000"); // x 300
    ASSERT_EQ(apptest::child<QLabel>(*d, "bairitu").text(), "x 300");
    const QString path = folder.path() + "/fast.svg";
    ASSERT_TRUE(chartexport::saveChart(
        path, chartexport::Format::Svg,
        chartexport::chartOf(&apptest::child<ProfileChartWidget>(*d, "Chart"), [this](QPainter &p, const QRectF &area) {
            paintProfileChart(p, area, apptest::child<ProfileChartWidget>(*d, "Chart").plan(), apptest::child<ProfileChartWidget>(*d, "Chart").samples());
        }, QString()), nullptr));
    const QStringList texts = chartchecks::svgTexts(apptest::fileBytes(path));
    EXPECT_TRUE(texts.contains("2M")) << texts.join(" | ").toStdString();
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains("e+")) << t.toStdString();
}

TEST_F(DesignerTest, ChartAndInchingWordsFollowTheJapaneseLanguage)
{
    QDir(folder.path()).mkpath("translations");
    // The translation file is copied into the folder's translations directory so that
    // SelectLanguage can find it.
    ASSERT_TRUE(QFile::copy(TEST_BINARY_DIR "/bin/translations/seqstudio_ja.qm",
                            folder.path() + "/translations/seqstudio_ja.qm"));
    w->Activate();
    w->SelectLanguage("Japanese");
    d->show();
    // With FL 2000 above FH 1000 the reason appears as tooltip and as the chart note, both in the
    // chosen language.
    apptest::child<QLineEdit>(*d, "FLpps").setText("2000"); // FH 1000: the chart says why it draws no curve
    EXPECT_EQ(designertest::chartActions(*d).savePng->text(), QString::fromUtf8("グラフを PNG で保存..."));
    EXPECT_EQ(apptest::child<QLabel>(*d, "RealUpSec").text(), "XXX ms");
    EXPECT_EQ(apptest::child<QLabel>(*d, "RealUpSec").toolTip(), pattern::flNotBelowFhText());
    EXPECT_NE(pattern::flNotBelowFhText(), "FL must be below FH");
    EXPECT_EQ(inching->pulseLabel->text(), QString::fromUtf8("パルス"));

    QString next;
    patternfiles::setFileChooser([&](bool, const QString &, const QString &, const QString &) { return next; });
    const chartchecks::Saved saved =
        chartchecks::saveAndLoadBack(designertest::chartActions(*d), &apptest::child<ProfileChartWidget>(*d, "Chart"), folder.path(), [&](const QString &p) { next = p; });
    // The SVG may break a text into runs: compare without the blanks.
    const QString note = chartchecks::svgTexts(saved.svg).join(QString()).remove(u' ');
    // Blanks are removed on both sides, so a note split into runs still matches.
    EXPECT_TRUE(note.contains(QString(pattern::flNotBelowFhText()).remove(u' '))) << note.toStdString();

    // Switches back to English and clears the program translation, so tests that run later see
    // English texts.
    w->SelectLanguage("English");
    i18n::UseProgramTranslation(false, {});
}

TEST_F(DesignerTest, ClosingTheDesignerWhileTheChipRunsSaysSoInTheMainStatusLine)
{
    connectModule();
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    // 20000 pulses keep the chip busy while the designer is closed.
    apptest::child<QLineEdit>(*d, "AllPulse").setText("20000"); // about 20 s
    d->show();
    designertest::execute(*d);
    // A nonzero scm code in RSTS is what this test waits for before closing, as the run having
    // started.
    ASSERT_TRUE(waitFor([&] { return regmap::scmCode(uint32_t(link().registerValue(regmap::RSTS))) != 0; }, 5000));
    w->statusBar()->clearMessage();
    apptest::child<QPushButton>(*d, "B_Close").click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(w->statusBar()->currentMessage().contains("still running"))
        << w->statusBar()->currentMessage().toStdString();

    // Stopped: closing says nothing.
    link().requestStop();
    ASSERT_TRUE(waitFor([&] { return regmap::scmCode(uint32_t(link().registerValue(regmap::RSTS))) == 0; }, 5000));
    w->statusBar()->clearMessage();
    d->show();
    apptest::child<QPushButton>(*d, "B_Close").click();
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty()) << w->statusBar()->currentMessage().toStdString();
}

// A chip found at address 0 (it shares the address with the EEPROM) is a chip
// like any other: execute runs on it and closing during the run says so.
TEST_F(DesignerTest, AChipAtAddressZeroRunsPatternsLikeAnyOther)
{
    w.reset();
    // The extra 0 places the simulated chip at address 0. Every step of SetUp is repeated for the
    // new window, including the designer's test clock.
    w = apptest::startSimulatedWindow(device, options, "designer", testClockNs, 0);
    d = &w->patternDesigner();
    inching = &w->inchingWindow();
    d->msClock = [] { return testClockNs() / 1000000; };
    connectModule();
    ASSERT_EQ(link().chipAddress(), 0);
    EXPECT_TRUE(apptest::child<QAction>(*w, "ADD0").isChecked());
    EXPECT_TRUE(w->link().versionText().endsWith(" / CPUver 21")) << w->link().versionText().toStdString();
    d->show();
    EXPECT_TRUE(apptest::child<QPushButton>(*d, "B_GO").isEnabled());
    designertest::press(apptest::child<ClickLabel>(*d, "AIm"));
    apptest::child<QLineEdit>(*d, "AllPulse").setText("20000");
    apptest::child<QPushButton>(*d, "B_GO").click();
    ASSERT_TRUE(waitFor([&] { return link().registerValue(regmap::RCUN) > 0; }, 5000));
    w->statusBar()->clearMessage();
    apptest::child<QPushButton>(*d, "B_Close").click();
    EXPECT_TRUE(w->statusBar()->currentMessage().contains("still running"))
        << w->statusBar()->currentMessage().toStdString();
    // Stops the 20000-pulse run before teardown destroys the window.
    link().requestStop();
}

TEST_F(DesignerTest, InchingWaitingForStaShowsTheWayOn)
{
    connectModule();
    inching->show();
    ASSERT_FALSE(link().aiFlag());
    inching->e_FL->setText("100");
    // Without AI, inching also waits for STA. Its note names AI and hides again after stop.
    inching->TForm20_b_startClick(); // RMD 1080h: MSY set, the chip waits for STA
    ASSERT_TRUE(waitFor([&] { return inching->staNote->isVisible(); }, 5000));
    EXPECT_TRUE(inching->staNote->text().contains("AI")) << inching->staNote->text().toStdString();
    inching->TForm20_b_stopClick();
    ASSERT_TRUE(waitFor([&] { return !inching->staNote->isVisible(); }, 5000));
}

} // namespace
