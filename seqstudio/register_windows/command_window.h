#pragma once
// CommandWindow, the command select window: one button per chip command, each with
// its description, in groups. A click only leaves the command's code in
// PendingCommand; the service tick sends it.

#include <QWidget>

#include <map>

class QPushButton;
class AppState;

class CommandWindow : public QWidget {
    Q_OBJECT
public:
    CommandWindow(AppState &state, QWidget *parent);

    // Command buttons by name ("STAFL").
    std::map<QString, QPushButton *> buttons;
    QPushButton *Close = nullptr;

protected:
    bool event(QEvent *e) override;

private:
    AppState &state_;
    bool activated_ = false;
};
