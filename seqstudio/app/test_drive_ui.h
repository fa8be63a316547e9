#pragma once
// TestDrive: drives the real program through its menus, unattended, for the
// start-and-close test (SEQSTUDIO_TEST_DRIVE=all-windows with --simulate).
// It opens every window through its menu item, closes each modal window
// (message boxes, file dialogs, detail dialogs) as soon as it waits, runs
// the pattern designer's execute on the form's defaults with AI on until
// the chip has moved and stopped, and ends with File > Exit. A step that does
// not finish within its limit ends the program with a non-zero status that
// names the step. Nothing of this runs in a normal start.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class MainWindow;

class TestDrive : public QObject {
    Q_OBJECT
public:
    // The value of SEQSTUDIO_TEST_DRIVE this drive answers to.
    static constexpr const char *kAllWindows = "all-windows";
    static constexpr int kStepLimitMs = 30000;

    explicit TestDrive(MainWindow &window, QObject *parent = nullptr);

    // Starts the drive once the start-up has run (call after the first show).
    void start();
    // 0 when every step finished, otherwise 3.
    int status() const { return failedStep_.isEmpty() ? 0 : 3; }

private:
    struct Step {
        QString name;
        std::function<void()> begin;
        std::function<bool()> done; // empty: done once begun
    };
    void buildSteps();
    void runNext();
    void check();
    void fail(const QString &reason);
    // Closes the modal window that waits now, if any, and says which.
    void closeActiveModal();

    MainWindow &window_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_;
    QTimer modalCloser_;
    QElapsedTimer stepClock_;
    QString failedStep_;
    // The designer's run: the position counter at its start.
    qint64 startPosition_ = 0;
    bool moved_ = false;
};
