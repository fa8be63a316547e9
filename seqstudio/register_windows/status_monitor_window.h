#pragma once
// The status monitors: RstsMonitorWindow (RSTS), RistMonitorWindow (RIST) and PortMonitorWindow (PORT).
// Lamps show single bits of the register image; they are refreshed after
// every register read by the service tick, whether or not the windows are
// visible, and never talk to the device themselves. Closing a monitor only
// hides it.

#include "register_windows/register_dialog_ui.h"

#include <QWidget>

#include <array>
#include <vector>

class RegisterPanel;

// A tool window whose picture buttons show their normal face again when it
// is activated.
class MonitorWindow : public QWidget {
    Q_OBJECT
public:
    MonitorWindow(AppState &state, RegisterPanel &panel, QWidget *parent, const char *className, const char *caption);

protected:
    bool event(QEvent *e) override;
    // A lamp for bit `mask` of the register, with its label.
    struct Lamp {
        QLabel *led;
        int32_t mask;
    };
    QLabel *makeLamp(QWidget *parent, const QString &name);
    // `text` is a source text of the "MonitorWindow" context.
    regui::PictureButton *closeButton(const char *name, const char *text);
    // Tooltips on a lamp and its caption: the bit, its register and meaning.
    void explainLamp(QLabel *led, QLabel *text, const regmap::BitField &f, const char *registerName);
    void drawLamp(const Lamp &lamp, int index, int32_t previous, QChar colour);

    AppState &state_;
    RegisterPanel &panel_;
};

class RstsMonitorWindow : public MonitorWindow {
    Q_OBJECT
public:
    RstsMonitorWindow(AppState &state, RegisterPanel &panel, QWidget *parent);
    void RefreshRsts();
    int32_t previousRsts = 0;
    QLabel *led_SZC = nullptr, *led_SCM = nullptr;
    regui::PictureButton *IM_button = nullptr;
    // Lamps in refresh order: bits 0-7, 12-23, 28-31.
    std::vector<Lamp> lamps;
};

class RistMonitorWindow : public MonitorWindow {
    Q_OBJECT
public:
    RistMonitorWindow(AppState &state, RegisterPanel &panel, QWidget *parent);
    void RefreshRist();
    int32_t previousRist = 0;
    std::vector<Lamp> lamps; // bits 0-10
    regui::PictureButton *IM_button_G = nullptr, *IM_button_C = nullptr;
};

class PortMonitorWindow : public MonitorWindow {
    Q_OBJECT
public:
    PortMonitorWindow(AppState &state, RegisterPanel &panel, QWidget *parent);
    void RefreshPort();
    int32_t previousRiop = 0;
    std::array<QLabel *, 4> led_P{}, L_T{};
    regui::PictureButton *IM_button = nullptr;
};
