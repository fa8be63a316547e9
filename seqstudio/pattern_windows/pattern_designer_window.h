#pragma once
// PatternDesignerWindow "  Design the data of pattern": the user types a move in physical
// units, sees the registers and the real values the chip will produce on a
// chart drawn to scale, runs it on the chip, and keeps it as one of the 32
// patterns.
//
// The window talks to the device only through the main window's service
// requests. The computation is pattern/speed_profile, the rules
// pattern/designer_rules, the chart geometry pattern/profile_chart; the
// widgets are pattern_designer_window_ui, the followed run measured_run.

#include "pattern/designer_rules.h"
#include "pattern/speed_profile.h"
#include "service/service_request.h"
#include "pattern_windows/pattern_designer_window_ui.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class AppState;
class CommentBoxDialog;
class InchingWindow;
class MeasuredRun;
class PatternEnvironmentDialog;
class PatternGridDialog;
class QTimer;

class PatternDesignerWindow : public QDialog {
    Q_OBJECT
public:
    PatternDesignerWindow(AppState &app, PatternGridDialog &grid, CommentBoxDialog &commentBox,
                          PatternEnvironmentDialog &environment, QWidget *parent = nullptr);

    // The inching window, made with this window; it shares its switches.
    InchingWindow &inchingWindow() const { return *inching_; }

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
    enum class Direction : char { Plus = '+', Minus = '-' };
    // What the excitation request does with RIOP's excitation bit.
    enum class Excitation { Off = 0, On = 1, Toggle = -1 };

    void connectWidgets();
    void connectMenus();
    void connectAppState();
    void addChartExport();

    // Operations.
    void RecomputeProfile();
    void showProfile();
    void setRampColours();
    // Another project opened: form defaults, no comment, pattern 0 next.
    void startWithProject();
    void LoadPattern(int n);
    void loadFields(const pattern::DesignerChoices &c);
    void SavePattern(int n);
    void ExecutePattern();
    // Posts the request and waits up to a second for the link service's
    // tick; on time-out shows language text `timeoutText`.
    bool PostRequestAndWait(ServiceRequest request, int timeoutText);
    // What an activation does (first one: pattern 0; reload after a read).
    void FormActivate();
    // Execute works while a chip answers and no program step holds the chip.
    void updateGoButton();
    void showDirection();
    void selectNumberSilently(int n);
    void showAiFlag();
    void retranslate();
    void retranslateTooltips();
    pattern::ProfileInputs inputs() const;
    pattern::DesignerChoices choices() const;
    bool minus() const { return direction_ == Direction::Minus; }

    // Switches, shared with the inching window.
    void ExcitationToggle();
    void CurrentDownToggle();
    // The menu items keep the new port value when the service does not take
    // it; the picture switches give the old one back.
    void postExcitation(Excitation change, bool restoreOnTimeout);
    // Adjustment mode on or off, with everything that follows it.
    void setAdjustment(bool on);
    void showAdjustment(bool on);
    QWidget *inchingAdjLabel() const;

    // Handlers.
    void TForm14_Button1Click();
    void TForm14_Button2Click();
    void TForm14_SelectNumberClick();
    void TForm14_BitBtn1Click();
    void TForm14_Im_DirectionClick();
    void TForm14_ConstClick();
    void TForm14_Timer1Timer();
    void blinkAdjustmentNote();
    void TForm14_LoadEEPROMdataE1Click();
    void TForm14_SaveEEPROMdataD1Click();
    void saveSamplesAs();
    // Closed while the chip runs: the main window's status line says so.
    void noteChipStillRunning();

    PatternDesignerWindowUi ui_;
    AppState &app_;
    PatternGridDialog &grid_;
    CommentBoxDialog &commentBox_;
    PatternEnvironmentDialog &environment_;
    InchingWindow *inching_ = nullptr;
    MeasuredRun *run_ = nullptr;
    QTimer *statusTimer_ = nullptr; // Timer1: status display and adjustment-mode blinking

    Direction direction_ = Direction::Plus;
    bool currentDownOn_ = true;
    bool firstActivationDone_ = false;
    bool reloadOnActivate_ = false;
    bool adjustmentShown_ = false;
    bool inchingWasVisible_ = false;
    pattern::ProfileState profile_; // the last computation
};
