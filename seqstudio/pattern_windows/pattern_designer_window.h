#pragma once
// PatternDesignerWindow "  Design the data of pattern": the user types a move in physical
// units, sees the registers and the real values the chip will produce on a
// chart drawn to scale, runs it on the chip, and keeps it as one of the 32
// patterns.
//
// The window talks to the device only through the main window's service
// requests. The computation is pattern/speed_profile, the rules
// pattern/designer_rules, the chart geometry pattern/profile_chart.

#include "shared_windows/chart_export_ui.h"
#include "pattern/designer_rules.h"
#include "pattern/profile_chart.h"
#include "pattern/speed_profile.h"
#include "service/service_request.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class ClickLabel;
class ProfileChartWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class AppState;
class PatternGridDialog;
class CommentBoxDialog;
class InchingWindow;
class PatternEnvironmentDialog;

class PatternDesignerWindow : public QDialog {
    Q_OBJECT
public:
    PatternDesignerWindow(AppState &app, PatternGridDialog &grid, CommentBoxDialog &commentBox,
                          PatternEnvironmentDialog &environment, QWidget *parent = nullptr);

    // The inching window, made with this window; it shares its switches.
    InchingWindow &inchingWindow() const { return *inching_; }

    // Inputs of the computation.
    QLineEdit *FHpps = nullptr, *FLpps = nullptr, *UpSec = nullptr, *DwSec = nullptr,
              *AllPulse = nullptr, *clks = nullptr;
    QCheckBox *Scurve = nullptr, *bai = nullptr, *Const = nullptr;
    // Register captions and real values.
    QLabel *SetRMV = nullptr, *SetRFL = nullptr, *SetRFH1 = nullptr, *SetRUR = nullptr,
           *SetRDR = nullptr, *SetRMG = nullptr, *SetRDP = nullptr;
    QLabel *RealFHpps = nullptr, *RealFLpps = nullptr, *RealUpSec = nullptr, *RealDwSec = nullptr,
           *RealRMV = nullptr, *RealUpCnt = nullptr, *RealTopCnt = nullptr, *RealDwCnt = nullptr,
           *RealTopSec = nullptr, *bairitu = nullptr;
    ProfileChartWidget *Chart = nullptr;
    // Pattern selection and attributes.
    QComboBox *SelNum = nullptr, *SelMode = nullptr, *SelCommand = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *SelectNumber = nullptr; // up, down, select
    ClickLabel *Im_Direction = nullptr;
    QLineEdit *E_com = nullptr;
    // Actions.
    QPushButton *B_GO = nullptr, *BitBtn1 = nullptr, *F_Stop = nullptr, *B_Close = nullptr,
                *Bdemo = nullptr;
    ClickLabel *AIm = nullptr, *Ex_state = nullptr, *Cd_state = nullptr;
    QLabel *MessSts = nullptr, *Adj_mode = nullptr;
    QFrame *Panel1 = nullptr;
    QMenu *FILEF1 = nullptr, *RegisterR1 = nullptr, *ToolT1 = nullptr;
    QAction *NewN1 = nullptr, *LoadEEPROMdataE1 = nullptr, *SaveEEPROMdataD1 = nullptr,
            *SaveSamplesCsv = nullptr, *EscapeX1 = nullptr, *SetRENV1A1 = nullptr,
            *AdjustmentmodeA1 = nullptr, *ExcitationONN1 = nullptr, *ExcitationOFFF1 = nullptr;
    QTimer Timer1; // status display and adjustment-mode blinking
    // The chart saved as PNG or SVG, or copied (File menu and the chart's menu).
    const chartexport::Actions &chartActions() const { return chartActions_; }

    // State.
    char direction = '+';
    bool CurrentDownOn = true;
    int StatusTicks = 0;
    bool firstActivationDone = false;
    bool ReloadOnActivate = false;
    bool saveMode = false;
    pattern::ProfileState profile; // the last computation

    // Operations.
    void RecomputeProfile();
    void LoadPattern(int n);
    void SavePattern(int n);
    void ExecutePattern();
    // Posts the request and waits up to a second for the link service's
    // tick; on time-out shows language text `timeoutText`.
    bool PostRequestAndWait(ServiceRequest request, int timeoutText);
    // What an activation does (first one: pattern 0; reload after a read).
    void FormActivate();

    // Shared with the inching window.
    void ExcitationToggle();
    void CurrentDownToggle();
    // Adjustment mode on or off, with everything that follows it.
    void setAdjustment(bool on);

    // Handlers.
    void TForm14_Button1Click();
    void TForm14_Button2Click();
    void TForm14_SelNumChange();
    void TForm14_SelectNumberClick();
    void TForm14_BitBtn1Click();
    void TForm14_B_GOClick() { ExecutePattern(); }
    void TForm14_F_StopClick();
    void TForm14_Im_DirectionClick();
    void TForm14_AImClick();
    // Draws the AI switch from AiFlag (the program window switches it too).
    void showAiFlag();
    // Re-sets the window's own texts and tooltips in the current language.
    void retranslate();
    QLabel *totalCaption_ = nullptr;
    void TForm14_ExcitationONN1Click();
    void TForm14_ExcitationOFFF1Click();
    void TForm14_AdjustmentmodeA1Click();
    void TForm14_SetRENV1A1Click();
    void TForm14_LoadEEPROMdataE1Click();
    void TForm14_SaveEEPROMdataD1Click();
    void TForm14_ScurveClick();
    void TForm14_ConstClick();
    void TForm14_Timer1Timer();

    // The inputs as the computation reads them.
    pattern::ProfileInputs inputs() const;
    pattern::DesignerChoices choices() const;

    // The measured samples of the last run (time since the start, RCUN, RSDP
    // in pps); saved as CSV by "Save measured samples (CSV)".
    const std::vector<pattern::MeasuredSample> &measuredSamples() const { return samples_; }
    bool saveMeasuredSamples(const QString &path, QString *error = nullptr) const;
    // A measured record belongs to the plan it was run with: any change of
    // the plan, the pattern number or the project drops it.
    void clearMeasuredRecord();

    // Milliseconds of the sample times; the steady clock unless a test sets its own.
    std::function<int64_t()> msClock;

    void reject() override;

signals:
    // A note for the main window's status line.
    void statusNotice(const QString &text);

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void buildWindow();
    // Execute works while a chip answers and no program step holds the chip.
    void updateGoButton();
    void buildMenus();
    void showProfile();
    void showDirection();
    void setRampColours();
    void onRegistersRefreshed();
    void selectNumberSilently(int n);
    void postExcitation(int mode, bool restoreOnTimeout); // 1 on, 0 off, -1 toggle
    QWidget *inchingAdjLabel() const;
    // Closed while the chip runs: the main window's status line says so.
    void noteChipStillRunning();

    AppState &app_;
    PatternGridDialog &grid_;
    CommentBoxDialog &commentBox_;
    PatternEnvironmentDialog &environment_;
    InchingWindow *inching_ = nullptr;
    bool adjustmentShown_ = false;
    bool inchingWasVisible_ = false;
    // Sampling of the current run.
    bool recording_ = false;
    bool waitingForStart_ = false;
    bool stillPolled_ = false;    // a poll after the start saw the chip not moving yet
    int64_t positionAtExecute_ = 0;
    int64_t startMs_ = 0;
    int64_t runRmg_ = 0;
    double runClock_ = 0;
    std::vector<pattern::MeasuredSample> samples_;
    chartexport::Actions chartActions_;
};
