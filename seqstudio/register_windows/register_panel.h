#pragma once
// The main window's register panel: twenty name and value labels, the byte
// editor that writes one register, and the indicator pictures the status
// monitors copy. The rules behind it live in register_editor.h; the device
// work goes through the link service.

#include "service/link_service.h"
#include "service/register_editor.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class RegisterPanel : public QWidget {
    Q_OBJECT
public:
    RegisterPanel(LinkService &link, QWidget *parent = nullptr);

    // Value labels from the register image, in index order.
    void RefreshAll();
    void RedrawValue(int index);
    // Double click on a register's name or value label.
    void SelectRegister(int index);
    // The Write button and request 999: writes the selected register from
    // the byte labels.
    void WriteSelected();
    // The hidden manual read button.
    void ReadAllNow();
    // Draws an indicator from the register image: colour 'R', 'B' or 'Y'.
    // `previous` is the caller's snapshot of that register from its last
    // refresh; the caller replaces it after all its indicators are drawn
    // (updating it here would hide the changes of the next indicators).
    void DrawIndicator(QLabel *target, int index, int32_t previous, int32_t mask, QChar colour);
    // Enables or disables Panel2 and all forty labels.
    void setRegistersEnabled(bool enabled);
    void setPanelEnabled(bool enabled);

    // Display base per register, 1..20: 1 = decimal. Loaded and saved with
    // the settings.
    std::array<int, 21> DecimalDisplay{};
    int SelectedRegister = 0;
    uint8_t SelectedAddress = 0;
    uint16_t SelectedFrameLength = 0;
    regedit::IndicatorRule Indicators;

    // Detail dialogs by register index (RENV2, RENV1, RMG, RMD, RIOP): each
    // runs its dialog modally and returns the register value it ends with;
    // its "Set" button confirms it to the link service. Installed by the
    // dialogs when they are created.
    std::map<int, std::function<uint32_t()>> detailDialogs;
    // RCOM's detail: the command window, shown without waiting.
    std::function<void()> showCommandWindow;
    // Runs after the RIOP dialog (the PORT view refreshes).
    std::function<void()> afterRiopDialog;
    // Language text n, for the "changed but not set" notice.
    std::function<QString(int)> languageText;
    // What a decimal value the register cannot hold is told (the byte
    // labels' tooltip and Write's message), in the current language: %1
    // register name, %2 its bytes, %3 and %4 the smallest and largest value
    // it takes. Built-in English without it.
    std::function<QString()> overflowTipFormat;

    // The Detail button for the selected register.
    void OpenDetail();
    // Runs a register's detail dialog and takes its result: the value goes
    // into Data_IN; a confirmed dialog has the next tick write it, an
    // unconfirmed change is reported with language text 1.
    void RunDetailDialog(int index, const std::function<uint32_t()> &dialog);

    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    std::array<QLabel *, 21> NameLabels{};  // Label2, Label1, Label5, ...
    std::array<QLabel *, 21> ValueLabels{}; // l_renv2, l_renv1, ...
    QLineEdit *WtAdd = nullptr;
    QLabel *kisu_a = nullptr;
    QLineEdit *Data_IN = nullptr;
    QLabel *kisu_d = nullptr;
    std::array<QLabel *, 4> PositionLabels{}; // wa0..wa3
    std::array<QLabel *, 4> ByteLabels{};     // Data_A..Data_D
    QPushButton *Write = nullptr;
    QPushButton *Detail = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *LED_R0 = nullptr, *LED_R1 = nullptr, *LED_B0 = nullptr, *LED_B1 = nullptr,
           *LED_Y0 = nullptr, *LED_Y1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // After a detail dialog's longer text, the first key brings back the
    // selected register's typing limit, keeping its own (rightmost) digits.
    void restoreTypingLimit();
    void onDataInChanged(const QString &text);
    bool hexInput() const;
    // What the selected register takes, for a decimal value it cannot hold.
    QString rangeText(int index) const;
    std::array<QString, 4> byteLabelTexts() const;

    LinkService &link_;
    // Data_IN's tooltip for the selected register: its base and digit limit.
    QString inputTip_;
};
