#pragma once
// The widgets of the pattern designer and how they are laid out; the window
// (pattern_designer_window) gives them their behaviour. Every control keeps
// the object name the language file addresses.

#include <QComboBox>

#include <functional>

class ClickLabel;
class ProfileChartWidget;
class QAction;
class QBoxLayout;
class QCheckBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

// The pattern number list: opening it colours it white; closing it without
// a choice calls `closedWithoutChoice` (a choice comes through `activated`,
// after the close, and colours the list again).
class PatternNumberList : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> closedWithoutChoice;
    void showPopup() override;
    void hidePopup() override;
};

struct PatternDesignerWindowUi {
    QFrame *panel = nullptr; // Panel1: the whole client area, red in adjustment mode

    // Pattern number, mode, direction, command and comment.
    PatternNumberList *patternNumber = nullptr; // SelNum
    QPushButton *numberUp = nullptr;            // Button1
    QPushButton *numberDown = nullptr;          // Button2
    QPushButton *selectNumber = nullptr;        // SelectNumber
    QComboBox *mode = nullptr;                  // SelMode
    ClickLabel *direction = nullptr;            // Im_Direction
    QComboBox *command = nullptr;               // SelCommand
    QLineEdit *comment = nullptr;               // E_com

    // Inputs of the computation.
    QLineEdit *FHpps = nullptr, *FLpps = nullptr, *UpSec = nullptr, *DwSec = nullptr, *AllPulse = nullptr;
    QLineEdit *clockMHz = nullptr;        // clks
    QCheckBox *sCurve = nullptr;          // Scurve
    QCheckBox *halfMagnification = nullptr; // bai
    QCheckBox *constantSpeed = nullptr;   // Const

    // Register values and the real values the chip will produce.
    QLabel *SetRMV = nullptr, *SetRFL = nullptr, *SetRFH1 = nullptr, *SetRUR = nullptr, *SetRDR = nullptr,
           *SetRMG = nullptr, *SetRDP = nullptr;
    QLabel *magnification = nullptr; // bairitu
    QLabel *RealFHpps = nullptr, *RealFLpps = nullptr, *RealUpSec = nullptr, *RealDwSec = nullptr,
           *RealRMV = nullptr, *RealUpCnt = nullptr, *RealTopCnt = nullptr, *RealDwCnt = nullptr,
           *RealTopSec = nullptr;
    QLabel *fhCaption = nullptr;    // LabelFH, hidden at constant speed
    QLabel *totalCaption = nullptr; // before RealRMV
    ProfileChartWidget *chart = nullptr;

    // Captions the window words in the current language.
    QLabel *numberCaption = nullptr, *modeCaption = nullptr, *directionCaption = nullptr,
           *commandCaption = nullptr, *commentCaption = nullptr, *halfMagnificationCaption = nullptr;

    // Actions and status.
    QPushButton *execute = nullptr;    // B_GO
    ClickLabel *aiSwitch = nullptr;    // AIm
    QPushButton *save = nullptr;       // BitBtn1
    QPushButton *stop = nullptr;       // F_Stop
    ClickLabel *excitation = nullptr;  // Ex_state
    ClickLabel *currentDown = nullptr; // Cd_state
    QLabel *status = nullptr;          // MessSts
    QLabel *adjustmentNote = nullptr;  // Adj_mode
    QPushButton *close = nullptr;      // B_Close
    QPushButton *demo = nullptr;       // Bdemo

    // Menus. The chart's export items go between `chartItemsAfter` and
    // `chartItemsBefore` of the File menu.
    QMenu *fileMenu = nullptr, *settingMenu = nullptr, *toolMenu = nullptr;
    QAction *newItem = nullptr, *importData = nullptr, *saveData = nullptr, *saveSamples = nullptr,
            *escape = nullptr, *environment = nullptr, *adjustmentMode = nullptr, *excitationOn = nullptr,
            *excitationOff = nullptr;
    QAction *chartItemsBefore = nullptr;

    void setupUi(QDialog *window);

private:
    QLayout *buildPatternRow();
    QLayout *buildCommentRow();
    QGroupBox *buildInputs(QDialog *window);
    QGroupBox *buildRegisters();
    QGroupBox *buildChart();
    QLayout *buildActionRow();
    void buildMenus(QDialog *window);
};
