/*
 * Drives one headless run. The constructor wires a LinkService ticked by the caller, a Simulator
 * on the run's clock and a RunRecorder, and forwards the simulator's signals into the recorder.
 * connect opens the link and finds the chip. run resets the simulator, serves one tick and loops,
 * playing the program window's run and pattern timers, while pumpEvents idles the clock and
 * serviceIfDue ticks the service at its poll period. Interrupts, the deadline or a lost link set
 * ending_ through endFromOutside; run then names the end, stops the chip when needed and gathers
 * the result.
 */
#include "program/program_run.h"

#include "i18n/message_service.h"

#include <QElapsedTimer>
#include <QThread>

namespace seqprog {

// Keeps the last text the service shows (the lost link, a chip not found)
// while a run or a connection has no window to show it in.
class RunMessageView : public MessageView {
public:
    void showMessage(const QString &text) override { last = text; }
    // Questions are answered 0, and their text is kept like any message.
    int askYesNo(const QString &text) override
    {
        last = text;
        return 0;
    }
    int askExecuteCancel(const QString &text) override
    {
        last = text;
        return 0;
    }
    void showProgress(const QString &) override {}
    void hideProgress() override {}
    void hideBox() override {}
    QString last;
};

namespace {

constexpr uint8_t kHaltByte = 0xFF;

// Installs the view for one call and takes it away again.
class ViewScope {
public:
    explicit ViewScope(RunMessageView &view)
    {
        // Cleared so that the text read afterwards comes from this call only.
        view.last.clear();
        MessageService::instance().setView(&view);
    }
    // The view is removed on every return path of connect and run.
    ~ViewScope() { MessageService::instance().setView(nullptr); }
};

QString lastMessage(const RunMessageView &view)
{
    return view.last;
}

} // namespace

const char *runEndName(RunEnd end)
{
    switch (end) {
    case RunEnd::Halt: return "halt";
    case RunEnd::EndOfImage: return "end-of-image";
    case RunEnd::Timeout: return "timeout";
    case RunEnd::DeviceFailure: return "device-failure";
    case RunEnd::Interrupted: return "interrupted";
    }
    // Reached only for a value outside the enumerators.
    return "halt";
}

RunClock RunClock::steady()
{
    // Shared so that every copy of the now function reads the one timer started here.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return {[timer] { return timer->elapsed(); }, [] { QThread::msleep(1); }};
}

ProgramRun::ProgramRun(DeviceLink &device, const pattern::PatternTable &patterns, RunClock clock)
    : device_(device), patterns_(patterns), clock_(std::move(clock)),
      service_(device, linkNeeds(), LinkService::Ticks::ByCaller), sim_(service_, simulatorNeeds()),
      recorder_(patterns, [this] { return clock_.now(); }),
      messages_(std::make_unique<RunMessageView>())
{
    followSimulator();
    // A stop request from the service stops the simulator's run timer.
    QObject::connect(&service_, &LinkService::programTimerStopRequested, &sim_, &Simulator::stopRunTimer);
}

LinkServiceNeeds ProgramRun::linkNeeds()
{
    auto patternWords = [this](int n) {
        std::array<int64_t, 14> words{};
        for (size_t k = 0; k < words.size(); ++k)
            words[k] = patterns_[size_t(n)].words[k];
        return words;
    };
    // The start-up's pauses between attempts pass on the run's clock.
    auto waitMs = [this](int ms) {
        // Waiting on clock_ lets a virtual clock advance through idle().
        const int64_t end = clock_.now() + ms;
        while (clock_.now() < end)
            clock_.idle();
    };
    return LinkServiceNeeds::withoutWindows(patternWords, waitMs);
}

SimulatorNeeds ProgramRun::simulatorNeeds()
{
    SimulatorNeeds needs;
    needs.pumpEvents = [this] { pumpEvents(); };
    needs.clockMs = [this] { return clock_.now(); };
    // Nobody is there to answer: the chip-busy question is answered no.
    needs.askYesNo = [](int) { return 0; };
    // Read on every call, so setInterruptChecked takes effect during a run.
    needs.interruptChecked = [this] { return intOn_; };
    return needs;
}

void ProgramRun::followSimulator()
{
    QObject::connect(&sim_, &Simulator::message, [this](int text) { showMessage(text); });
    // Mirrors the simulator's run timer; at 0 or less the run loop dispatches nothing.
    QObject::connect(&sim_, &Simulator::runTimerChanged, [this](int ms) { runTimerMs_ = ms; });
    QObject::connect(&sim_, &Simulator::patternPosted,
                     [this](int pattern, int line) { recorder_.patternPosted(pattern, line); });
    QObject::connect(&sim_, &Simulator::timedWaitBegan, [this](int ms, int line) { recorder_.waitBegan(ms, line); });
    QObject::connect(&sim_, &Simulator::timedWaitEnded, [this] { recorder_.waitEnded(); });
}

ProgramRun::~ProgramRun() = default;

bool ProgramRun::connect(QString *message, bool linkAlreadyOpen)
{
    ViewScope scope(*messages_);
    if (linkAlreadyOpen)
        service_.markLinkOpen();
    else
        service_.usbSearch(false);
    if (!service_.linkUp()) {
        *message = lastMessage(*messages_);
        return false;
    }
    service_.chipSearch();
    if (service_.chipAddress() < 0) {
        *message = lastMessage(*messages_);
        return false;
    }
    // serviceIfDue ticks nothing while the poll period is 0 or less.
    service_.setPollPeriod(service_.pollInterval());
    return true;
}

RunResult ProgramRun::run(const ProgramImage &image, const AddressLineMap &lines, int64_t timeoutMs)
{
    ViewScope scope(*messages_);
    recorder_.start();
    ending_ = false;
    failure_.clear();
    interrupted_.store(false);
    nextServiceMs_ = clock_.now();
    // For example, a start at 5000 with a 60000 ms time-out ends at 65000.
    deadlineMs_ = nextServiceMs_ + timeoutMs;

    sim_.setMode(SimulationMode::Real);
    sim_.setProgram(image, lines);
    sim_.setAssembled(true);
    sim_.prepareAssembly();
    sim_.afterAssembly();
    sim_.state().started = true;
    sim_.reset();
    // One tick first, so that the program starts on fresh registers.
    serviceIfDue();
    sim_.go();

    // The program window's two timers: the run timer dispatches the next
    // instruction, the pattern timer finishes a completed pattern.
    int64_t nextRun = clock_.now() + sim_.state().runInterval;
    // The pattern timer first fires kRunIntervalMs after the start, the run timer after the
    // simulator's run interval.
    int64_t nextPattern = clock_.now() + kRunIntervalMs;
    while (!ending_ && sim_.runTimerActive() && !sim_.restingOnHalt()) {
        pumpEvents();
        const int64_t now = clock_.now();
        if (now >= nextPattern) {
            nextPattern = now + kRunIntervalMs;
            sim_.patternTimerTick();
        }
        // ending_ is checked again so that no instruction is dispatched after an outside end set
        // during the pattern tick.
        if (!ending_ && runTimerMs_ > 0 && clock_.now() >= nextRun) {
            nextRun = clock_.now() + runTimerMs_;
            sim_.runTimerTick(true);
        }
    }

    RunResult result;
    if (ending_) {
        result.end = outsideEnd_;
        if (result.end != RunEnd::DeviceFailure)
            stopChip();
    } else {
        const int pc = sim_.state().pc;
        // A pc outside 0..length counts as the end marker; only the halt byte at pc makes the end
        // Halt.
        const uint8_t byte = pc >= 0 && pc <= image.length ? image.bytes[size_t(pc)] : kEndMarker;
        result.end = byte == kHaltByte ? RunEnd::Halt : RunEnd::EndOfImage;
        sim_.stopRunTimer();
        // A halt needs no STOP; running off the image does.
        if (result.end == RunEnd::EndOfImage)
            stopChip();
    }
    // A device failure without its own text takes the view's last message.
    if (failure_.isEmpty() && result.end == RunEnd::DeviceFailure)
        failure_ = lastMessage(*messages_);
    result.message = failure_;
    result.durationMs = recorder_.elapsedMs();
    recorder_.stop();
    result.position = service_.registerValue(regmap::RCUN);
    result.steps = sim_.executedCount();
    return result;
}

void ProgramRun::pumpEvents()
{
    clock_.idle();
    serviceIfDue();
}

void ProgramRun::serviceIfDue()
{
    if (ending_)
        return;
    const int64_t now = clock_.now();
    // Checked before the deadline, so an interrupt at the deadline reports Interrupted.
    if (interrupted_.load()) {
        endFromOutside(RunEnd::Interrupted);
        return;
    }
    // Reaching the deadline exactly counts as a time-out.
    if (now - deadlineMs_ >= 0) {
        endFromOutside(RunEnd::Timeout);
        return;
    }
    const int pollPeriod = service_.pollPeriod();
    if (pollPeriod <= 0 || now < nextServiceMs_)
        return;
    // Ticks that fell behind are not made up: the service timer does not
    // queue them either.
    nextServiceMs_ = std::max(nextServiceMs_ + pollPeriod, now);
    service_.tick();
    // A link lost during the tick ends the run before anything is recorded.
    if (!service_.linkUp()) {
        failure_ = lastMessage(*messages_);
        endFromOutside(RunEnd::DeviceFailure);
        return;
    }
    recorder_.serviceTick(service_.registers(), sim_.state().currentLine);
    // Once samples reach kMaxSamples, the callback keeps receiving the last kept sample.
    if (sampled && !trace().samples().empty())
        sampled(trace().samples().back());
}

void ProgramRun::endFromOutside(RunEnd end)
{
    ending_ = true;
    outsideEnd_ = end;
    // The simulator's waits look at these: a timed wait at the stop request,
    // a wait for the chip at its counter, a service request at its time-out.
    sim_.state().stopRequest = true;
    sim_.state().chipWaitCounter = 0;
}

void ProgramRun::stopChip()
{
    if (!service_.linkUp())
        return;
    // The pending request is withdrawn first, then one tick sends STOP, and the final registers
    // are recorded while the link lasts.
    service_.withdrawRequest();
    service_.sendCommand(kChipStopCommand);
    service_.tick();
    if (service_.linkUp())
        recorder_.serviceTick(service_.registers(), sim_.state().currentLine);
}

void ProgramRun::showMessage(int languageText)
{
    // Only these two time-outs become the failure text; a later one replaces an earlier one.
    if (languageText == kMsgExcitationTimeout || languageText == kMsgInterruptTimeout)
        failure_ = QStringLiteral("the service did not answer (message %1)").arg(languageText);
}

} // namespace seqprog
