#include "pattern_windows/measured_run.h"

#include "common/bit_fields.h"
#include "core/app_state.h"
#include "base/text_file.h"
#include "pattern/designer_rules.h"
#include "pattern/speed_profile.h"

#include <QCoreApplication>

namespace {

// Keeps a run's samples bounded: about 28 hours of 100 ms ticks.
constexpr size_t kMaxSamples = 1000000;

} // namespace

MeasuredRun::MeasuredRun(AppState &app, std::function<int64_t()> clock, QObject *parent)
    : QObject(parent), app_(app), clock_(std::move(clock))
{
    setObjectName(QStringLiteral("measuredRun"));
    connect(&app_, &AppState::registersRefreshed, this, &MeasuredRun::onRegistersRefreshed);
}

void MeasuredRun::start(int64_t positionAtExecute, double rmg, const QString &clockText)
{
    statusTicks_ = pattern::kStatusTicksAfterExecute;
    clear();
    phase_ = Phase::WaitingForMotion;
    positionAtExecute_ = positionAtExecute;
    runRmg_ = int64_t(regmap::registerFromDouble(rmg));
    runClock_ = pattern::parseDecimalText(clockText);
}

std::optional<QString> MeasuredRun::nextStatus()
{
    if (statusTicks_ == 0) {
        phase_ = Phase::Idle;
        statusHint_.clear();
        return std::nullopt;
    }
    const uint32_t rsts = uint32_t(app_.link().registerValue(regmap::RSTS));
    const uint32_t code = regmap::scmCode(rsts);
    const pattern::StatusLine line = pattern::statusLine(code, statusTicks_);
    statusTicks_ = line.ticksLeft;
    // Waiting for STA names the way out beside the text: the AI switch
    // starts without it.
    statusHint_ = code == pattern::kScmWaitingForSta
                      ? QCoreApplication::translate("PatternDesignerWindow",
                                                    "To start without STA: STOP, switch AI on, execute again")
                      : QString();
    return app_.languageText(line.text);
}

void MeasuredRun::abandon()
{
    statusTicks_ = 0;
    phase_ = Phase::Idle;
}

void MeasuredRun::clear()
{
    phase_ = Phase::Idle;
    if (samples_.empty())
        return;
    samples_.clear();
    emit samplesChanged(samples_);
}

bool MeasuredRun::saveCsv(const QString &path, QString *error) const
{
    return textfile::writeAtomically(path, pattern::formatSamplesCsv(samples_), error);
}

void MeasuredRun::onRegistersRefreshed()
{
    if (phase_ == Phase::Idle)
        return;
    const LinkService &link = app_.link();
    const int64_t position = link.registerValue(regmap::RCUN); // signed counter
    const int64_t rsdp = uint32_t(link.registerValue(regmap::RSDP)) & 0xFFFF;
    if (phase_ != Phase::Sampling) {
        if (link.isPending(ServiceRequest::DesignOperation))
            return;
        // A chip that waits (for STA, or for its start) has nothing to record yet.
        const uint32_t code = regmap::scmCode(uint32_t(link.registerValue(regmap::RSTS)));
        if (!pattern::motionBegun(code, position, positionAtExecute_, rsdp)) {
            // The motion begins after this poll: its time is the start.
            startMs_ = clock_();
            phase_ = Phase::MotionAfterStillPoll;
            return;
        }
        if (phase_ == Phase::WaitingForMotion)
            startMs_ = clock_();
        phase_ = Phase::Sampling;
    }
    if (samples_.size() >= kMaxSamples)
        return;
    samples_.push_back({double(clock_() - startMs_), position,
                        pattern::measuredSpeedPps(rsdp, runRmg_, runClock_)});
    emit samplesChanged(samples_);
    // The first stopped sample after the start ends the run's record.
    const uint32_t scm = regmap::scmCode(uint32_t(link.registerValue(regmap::RSTS)));
    if (samples_.size() > 1 && scm == 0 && rsdp == 0)
        phase_ = Phase::Idle;
}
