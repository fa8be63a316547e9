#pragma once
// InchingWindow " Inching operation": jogs the motor at a slow passing speed
// without ramps, continuously until stopped or for a number of pulses, and
// shows the position counter live (every 200 ms, also while hidden).
// It writes its registers into the designer's DesignRegisters and posts the
// designer's service requests.

#include <QDialog>
#include <QTimer>

class ClickLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class AppState;

class InchingWindow : public QDialog {
    Q_OBJECT
public:
    explicit InchingWindow(AppState &app, QWidget *parent = nullptr);

    QLabel *l_RCUN1 = nullptr;
    ClickLabel *l_base = nullptr, *l_dir = nullptr;
    QLineEdit *e_FL = nullptr, *e_step = nullptr;
    QComboBox *SelMode = nullptr;
    QLabel *pulseLabel = nullptr;
    QPushButton *b_start = nullptr, *b_stop = nullptr, *Button1 = nullptr, *b_exit = nullptr;
    ClickLabel *Ex_state = nullptr, *Cd_state = nullptr;
    QLabel *Adj_mode = nullptr;
    QLabel *staNote = nullptr; // shown while the chip waits for the STA input
    QTimer Timer1;

    void TForm20_b_startClick();
    void TForm20_b_stopClick();
    void TForm20_Button1Click();
    void TForm20_l_dirClick();
    void TForm20_l_baseClick();
    void TForm20_SelModeChange();
    void TForm20_Timer1Timer();

signals:
    // The excitation and current-down switches act on the pattern designer's state.
    void excitationToggleClicked();
    void currentDownToggleClicked();

private:
    void showDirection();
    AppState &app_;
};
