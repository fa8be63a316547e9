#pragma once
// TForm5, the command select window: one button per chip command, each with
// its description, in groups. A click only leaves the command's code in
// PendingCommand; the service tick sends it.

#include <QWidget>

#include <map>

class QPushButton;
class TForm1;

class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(TForm1 &main);

    // Command buttons by name ("STAFL").
    std::map<QString, QPushButton *> buttons;
    QPushButton *Close = nullptr;

protected:
    bool event(QEvent *e) override;

private:
    TForm1 &main_;
    bool activated_ = false;
};
