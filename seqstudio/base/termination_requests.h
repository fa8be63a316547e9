#pragma once
// SIGINT (Ctrl+C in the terminal that started the program), SIGTERM and SIGHUP
// reach the event loop as a Qt signal instead of ending the process where it
// stands, so the program can close as its main window's Exit does: the module
// is stopped and reset, unsaved work is offered for saving, the settings are
// written. A second such signal ends the process at once, as it would have
// without this.

#include <QObject>

class QSocketNotifier;

class TerminationRequests : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; only one instance may exist at a time.
    explicit TerminationRequests(QObject *parent = nullptr);
    // Puts the default handlers back.
    ~TerminationRequests() override;

signals:
    // From the event loop, for the first signal received: SIGINT, SIGTERM or
    // SIGHUP.
    void requested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *notifier_ = nullptr;
    bool asked_ = false;
};
