#pragma once
// The designer's run of its pattern on the chip, as the user follows it:
// the status line's ticks after an execute, and the chip's measured
// position and speed sampled from the first poll that sees it move, laid
// over the planned curve and saved as CSV.

#include "pattern/profile_chart.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppState;

class MeasuredRun : public QObject {
    Q_OBJECT
public:
    // `clock` gives the milliseconds the samples are stamped with.
    MeasuredRun(AppState &app, std::function<int64_t()> clock, QObject *parent);

    // An execute has been posted: status ticks from now, samples from the
    // poll that sees the chip move away from `positionAtExecute`. `rmg` and
    // `clockText` are the run's magnification register and clock field, to
    // turn RSDP into pps.
    void start(int64_t positionAtExecute, double rmg, const QString &clockText);
    // The next status text, or none when the status has said all it had to
    // (which also ends the sampling).
    std::optional<QString> nextStatus();
    // A hint beside the last status text (its tooltip): while the chip waits
    // for STA, how to start without it; otherwise empty.
    const QString &statusHint() const { return statusHint_; }
    // The run can no longer be followed (the link is lost).
    void abandon();
    // A measured record belongs to the plan it was run with: any change of
    // the plan, the pattern number or the project drops it.
    void clear();

    // Time since the start, RCUN, RSDP in pps.
    const std::vector<pattern::MeasuredSample> &samples() const { return samples_; }
    bool saveCsv(const QString &path, QString *error = nullptr) const;

signals:
    void samplesChanged(const std::vector<pattern::MeasuredSample> &samples);

private:
    enum class Phase {
        Idle,                // nothing to record
        WaitingForMotion,    // executed; the chip has not been seen moving
        MotionAfterStillPoll, // a poll saw it still: the motion began after that poll
        Sampling,            // the chip moves: every poll adds a sample
    };
    void onRegistersRefreshed();

    AppState &app_;
    std::function<int64_t()> clock_;
    Phase phase_ = Phase::Idle;
    int statusTicks_ = 0; // stopped ticks the status line still shows
    QString statusHint_;
    int64_t positionAtExecute_ = 0;
    int64_t startMs_ = 0;
    int64_t runRmg_ = 0;
    double runClock_ = 0;
    std::vector<pattern::MeasuredSample> samples_;
};
