/*
 * Serves the program's link to the module: windows post requests into single-value slots, and each
 * poll tick runs the pending slots in a fixed order, reads all registers into the image and ends a
 * lost link. A busy flag stops re-entrant ticks from serving while an action may run events. A
 * one-second watchdog withdraws a request that no tick will serve. The connection steps open the
 * USB bridge (by description or by selector, with a module chooser), find the chip's address and
 * read the module's version. All state lives in the service and is touched only on the thread that
 * runs the ticks.
 */
#include "service/link_service.h"

#include "service/bridge_choice.h"
#include "service/link_failure_text.h"

#include "base/app_info.h"
#include "i18n/message_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <stdexcept>

namespace {

// The fixed English texts of the link, the same in every language.
const QString kNoResponseText =
    QStringLiteral("There is no response from USB.   Please reconnect by [Tool]\u2192[Initial].");

// Non-finite values (NaN, infinity) become 0; others lose their fraction toward zero, so 3.9 gives
// 3 and -3.9 gives -3.
int64_t truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int64_t>(std::trunc(v));
}

constexpr int64_t kMsyBit = 0x1000; // RMD bit 12, cleared when the AI toggle is on

// Asks the library for the details of its last failed open, starting from a zeroed record.
LinkBridgeFailure lastLinkFailure()
{
    LinkBridgeFailure failure{};
    LinkBridgeLastFailure(&failure);
    return failure;
}

} // namespace

// Returns at once for ms <= 0; otherwise each pass lets events run for up to 5 ms and then sleeps
// 1 ms, so the timers keep firing during the wait.
void waitPumpingEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// The stubbed pattern write returns 0, so servePatternWrite never sets a fault. The empty choice
// ends a search that must choose as if no module were chosen.
LinkServiceNeeds LinkServiceNeeds::withoutWindows(std::function<std::array<int64_t, 14>(int n)> patternWords,
                                                 std::function<void(int ms)> waitMs)
{
    LinkServiceNeeds needs;
    needs.patternWords = std::move(patternWords);
    needs.writePatternToEeprom = [](int) { return 0; };
    needs.writeSelectedRegister = [] {};
    needs.chooseModule = [](const std::vector<LinkBridgeInfo> &) { return std::string(); };
    needs.inchingWindowOpen = [] { return false; };
    needs.waitMs = std::move(waitMs);
    return needs;
}

// The watchdog starts here at one second, but the poll timer only starts through setPollPeriod.
// With ByCaller no timer is connected and the caller drives tick().
LinkService::LinkService(DeviceLink &device, LinkServiceNeeds needs, Ticks ticks, QObject *parent)
    : QObject(parent), device_(device), needs_(std::move(needs)), ticks_(ticks),
      versionText_(QString::fromLatin1(appinfo::kPcVersion))
{
    // Every need is called without a check later, so an empty one is refused here rather than
    // failing at its first use.
    if (!needs_.patternWords || !needs_.writePatternToEeprom || !needs_.writeSelectedRegister ||
        !needs_.chooseModule || !needs_.inchingWindowOpen || !needs_.waitMs)
        throw std::invalid_argument("LinkService: every need must be given");
    if (ticks_ == Ticks::OwnTimers) {
        connect(&pollTimer_, &QTimer::timeout, this, &LinkService::tick);
        connect(&watchdogTimer_, &QTimer::timeout, this, &LinkService::watchdogTick);
        watchdogTimer_.start(1000);
    }
}

// The period is kept even with ByCaller, since pollPeriod() is what tells such a caller whether to
// tick; 0 or a negative period stops the own timer.
void LinkService::setPollPeriod(int ms)
{
    pollPeriod_ = ms;
    if (ticks_ == Ticks::OwnTimers) {
        if (ms > 0)
            pollTimer_.start(ms);
        else
            pollTimer_.stop();
    }
    emit pollPeriodChanged(ms);
}

// The steps run in this order; the order is what posting windows rely on:
// a request posted before a tick is served before the register read, except
// the command byte, the pattern write and the module reset, pattern run,
// event clear and position clear, which follow it.
void LinkService::tick()
{
    // While an action that may run events is in progress, a nested tick serves nothing. It still
    // passes on a program-timer stop and checks the link fault below.
    if (!busy_) {
        if (request_ == ServiceRequest::ClearErcl || request_ == ServiceRequest::SetErcl)
            serveErcl(request_ == ServiceRequest::SetErcl);
        if (request_ == ServiceRequest::RiopWrite)
            serveRiopWrite();
        if (registerWrite_ == RegisterWriteRequest::SelectedRegister)
            serveSelectedRegisterWrite();
        if (request_ == ServiceRequest::DesignOperation)
            serveDesignOperation();
        if (request_ == ServiceRequest::RegisterSetWrite)
            serveRegisterSetWrite();
        if (linkUp_)
            serveRegisterRead();
        if (pendingCommand_ != 0 && linkUp_)
            serveCommand();
        if (pendingPatternWrite_ != -1 && linkUp_)
            servePatternWrite();
        if (request_ == ServiceRequest::ModuleReset)
            serveModuleReset();
        if (request_ == ServiceRequest::RunPattern)
            serveRunPattern();
        if (request_ == ServiceRequest::ClearEvents)
            serveRegisterClear(0x2A, 4, 0xFF); // RIST: events clear when written with ones
        if (request_ == ServiceRequest::ClearPosition)
            serveRegisterClear(0x2E, 6, 0x00); // RCUN: the position counter back to 0
    }
    // The stop request is passed on even while busy, and its flag is cleared so the signal goes
    // out once per request.
    if (stopProgramTimer_) {
        emit programTimerStopRequested();
        stopProgramTimer_ = false;
    }
    // Reported once: the link is closed afterwards and the fault keeps its
    // value until the next chip search.
    if (linkFault_ != 0 && linkUp_)
        handleLostLink();
}

// Bit 19 of the image's RENV1 is set or cleared and the whole value is written back: 0x00012345
// with set gives 0x00092345, sent as bytes 00 09 23 45.
void LinkService::serveErcl(bool set)
{
    uint32_t renv1 = static_cast<uint32_t>(image_[regmap::RENV1]);
    if (set)
        renv1 |= 0x80000u;
    else
        renv1 &= ~0x80000u;
    device_.NoCsClk();
    device_.SetRegVal(0x08, 4, (renv1 >> 24) & 0xFF, (renv1 >> 16) & 0xFF, (renv1 >> 8) & 0xFF,
                      renv1 & 0xFF);
    emit erclOutputShown(set);
    request_ = ServiceRequest::None;
}

// Only the low 16 bits are sent, high byte first: 5.7 truncates to 5, sent as 00 05, and bit 0
// being 1 shows the excitation as on.
void LinkService::serveRiopWrite()
{
    device_.NoCsClk();
    const int64_t v = truncated(riopValue_);
    device_.SetRegVal(0x2C, 4, (v >> 8) & 0xFF, v & 0xFF, 0, 0);
    emit excitationShown((v & 1) != 0);
    request_ = ServiceRequest::None;
}

// The slot is cleared before the callback, so a write requested while it runs is kept for the next
// tick.
void LinkService::serveSelectedRegisterWrite()
{
    busy_ = true;
    registerWrite_ = RegisterWriteRequest::None;
    needs_.writeSelectedRegister();
    busy_ = false;
}

// The register set is packed from working_ (entries 1..14). The return value of the send becomes
// the link fault, so a nonzero result ends the link at the end of this tick.
void LinkService::sendWorkingRegisters(bool withCommand)
{
    const regmap::OperationImage image = regmap::packOneBased(working_.data());
    linkFault_ = withCommand ? device_.AllOperation(image.data()) : device_.SetFileData4Reg(image.data());
}

void LinkService::fillFromDesign()
{
    const pattern::DesignRegisters &d = design_;
    auto &w = working_;
    w[regmap::RENV2] = truncated(d.RENV2);
    w[regmap::RENV1] = truncated(d.RENV1);
    w[regmap::RDS] = truncated(d.RDS);
    w[regmap::RUS] = truncated(d.RUS);
    w[regmap::RDR] = truncated(d.RDR);
    w[regmap::RUR] = truncated(d.RUR);
    w[regmap::RMG] = truncated(d.RMG);
    w[regmap::RDP] = truncated(d.RDP);
    w[regmap::RFL] = truncated(d.RFL);
    w[regmap::RFH1] = truncated(d.RFH1);
    // The chip's second high speed register follows the ramp-down point.
    w[regmap::RFH2] = truncated(d.RDP);
    w[regmap::RMV] = truncated(d.RMV);
    w[regmap::RMD] = truncated(d.RMD);
    w[regmap::RCOM] = truncated(d.RCOM);
    // Applied after the copy so the design's own bit 12 does not reach the chip while the AI
    // toggle is on: an RMD of 0x1041 is sent as 0x0041.
    if (aiFlag_)
        w[regmap::RMD] &= ~kMsyBit;
}

// Fills the working set from the designer's values and sends it with the start command; a later
// writeRegisterSet replaces what it sent.
void LinkService::serveDesignOperation()
{
    busy_ = true;
    request_ = ServiceRequest::None;
    fillFromDesign();
    sendWorkingRegisters(true);
    busy_ = false;
}

void LinkService::serveRegisterSetWrite()
{
    busy_ = true;
    request_ = ServiceRequest::None;
    sendWorkingRegisters(false);
    busy_ = false;
}

// Runs only while the link is up, after the requests above and before the command, pattern write
// and clears below.
void LinkService::serveRegisterRead()
{
    busy_ = true;
    readAllRegisters();
    emit registersRead();
    busy_ = false;
}

// The code is taken and the slot emptied before the send; since 0 marks an empty slot, a command
// code 0 is never sent.
void LinkService::serveCommand()
{
    busy_ = true;
    const uint8_t code = pendingCommand_;
    pendingCommand_ = 0;
    device_.SetComVal(code);
    busy_ = false;
}

void LinkService::servePatternWrite()
{
    busy_ = true;
    const int fault = needs_.writePatternToEeprom(pendingPatternWrite_);
    // Only a nonzero result is stored, so this write cannot clear a fault an earlier step of the
    // tick set.
    if (fault != 0)
        linkFault_ = fault;
    busy_ = false;
    pendingPatternWrite_ = -1;
}

// Three commands in a fixed order, with a 1 ms pause before the last one; the send results are not
// kept in the link fault.
void LinkService::serveModuleReset()
{
    busy_ = true;
    device_.SetComVal(regmap::cmd::SREN);
    device_.SetComVal(regmap::cmd::SRST);
    QThread::msleep(1);
    device_.SetComVal(regmap::cmd::SRDS);
    request_ = ServiceRequest::None;
    busy_ = false;
}

void LinkService::serveRunPattern()
{
    // SCM reads 15 until the next register read replaces the value.
    image_[regmap::RSTS] = static_cast<int32_t>(static_cast<uint32_t>(image_[regmap::RSTS]) | 0x0F000000u);
    busy_ = true;
    const int n = runPatternNumber_;
    // A pattern number outside 0..kPatternCount-1 sends an all-zero set instead of calling the
    // pattern source.
    const std::array<int64_t, 14> words =
        (n >= 0 && n < pattern::kPatternCount) ? needs_.patternWords(n) : std::array<int64_t, 14>{};
    auto &w = working_;
    // Pattern words 0..12 go to working entries 1..13, and word 13 goes to RCOM after the AI bit
    // is cleared.
    for (int k = 0; k < 13; ++k)
        w[size_t(k + 1)] = words[size_t(k)];
    if (aiFlag_)
        w[regmap::RMD] &= ~kMsyBit;
    w[regmap::RCOM] = words[13];
    sendWorkingRegisters(true);
    // The pattern number is reset after the send, so a RunPattern posted without runPattern()
    // starts pattern 0.
    runPatternNumber_ = 0;
    request_ = ServiceRequest::None;
    busy_ = false;
}

// For the event clear (count 4, fill 0xFF) the bytes sent are FF FF 00 00; the position clear
// sends zeros throughout.
void LinkService::serveRegisterClear(uint8_t address, uint16_t count, uint8_t fill)
{
    busy_ = true;
    device_.NoCsClk();
    device_.SetRegVal(address, count, fill, fill, 0, 0);
    request_ = ServiceRequest::None;
    busy_ = false;
}

void LinkService::handleLostLink()
{
    // The library's reason, taken before the link is closed.
    lostLinkReason_ = linkFaultText(device_.linkFault());
    // Stop polling before the message: its modal loop would run more ticks.
    setPollPeriod(0);
    // Without a poll interval, a PollingPause that ends later does not restart polling on the
    // closed link.
    pollInterval_ = 0;
    ShowMessage(kNoResponseText);
    linkUp_ = false;
    emit hardwareGroupChanged(false);
    MessageService::instance().HideBox();
    device_.CloseUsb();
}

// Requests left alone here stay posted until a tick serves them or the caller withdraws them; only
// the general request slot is ever dropped, never the command, pattern write or register-write
// slots.
void LinkService::watchdogTick()
{
    if (needs_.inchingWindowOpen())
        return;
    // While polling runs, the next tick serves every request there is and
    // clears it, so a request posted just before this tick is not dropped
    // here; without polling nothing would serve it.
    if (pollPeriod_ != 0)
        return;
    request_ = ServiceRequest::None;
}

void LinkService::post(ServiceRequest request) { request_ = request; }

// Returns true as soon as the slot differs from the posted value: served and cleared by a tick,
// replaced by another post, or withdrawn by the watchdog. Only a time-out returns false.
bool LinkService::postAndWait(ServiceRequest request, int timeoutMs)
{
    request_ = request;
    QElapsedTimer clock;
    clock.start();
    while (request_ == request) {
        if (clock.elapsed() >= timeoutMs) {
            request_ = ServiceRequest::None;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Checked again after the events run, so a request served during them does not cost
        // another millisecond of sleep.
        if (request_ != request)
            break;
        QThread::msleep(1);
    }
    return true;
}

void LinkService::writeRiop(double value)
{
    riopValue_ = value;
    post(ServiceRequest::RiopWrite);
}

void LinkService::writeRegisterSet(const std::array<int64_t, 15> &working)
{
    working_ = working;
    post(ServiceRequest::RegisterSetWrite);
}

void LinkService::runPattern(int n)
{
    runPatternNumber_ = n;
    post(ServiceRequest::RunPattern);
}

// Unlike a lost link, no message is shown and no lost reason is recorded; the connected module's
// selector is forgotten.
void LinkService::closeLink()
{
    if (!linkUp_)
        return;
    setPollPeriod(0);
    pollInterval_ = 0;
    linkUp_ = false;
    emit hardwareGroupChanged(false);
    device_.CloseUsb();
    connectedModule.clear();
}

// Without startup there is one attempt. At start-up the waits after attempts 0..10 are 1000, 500,
// 500 and then 300 ms eight times, 4400 ms in all before the twelfth and last attempt.
void LinkService::usbSearch(bool startup, bool askForModule)
{
    bool progressShown = false;
    for (int attempt = 0;; ++attempt) {
        QString reason;
        bool stop = false, notChosen = false;
        if (openBridge(&reason, &stop, &notChosen, askForModule)) {
            if (progressShown)
                HideProgress();
            linkUp_ = true;
            lostLinkReason_.clear();
            emit moduleFound();
            return;
        }
        linkUp_ = false;
        // The search ends on the first attempt outside start-up, when openBridge says waiting is
        // useless, or after the last start-up attempt.
        if (!startup || stop || attempt >= kStartupAttempts - 1) {
            if (progressShown)
                HideProgress();
            // One box: the reason, where there is one, under the message it explains.
            // Modules were found when none was chosen: not-found would be untrue.
            QString text = notChosen ? QCoreApplication::translate(
                                           "LinkService",
                                           "No module was chosen: the program is not connected.\n"
                                           "Tool > Search USB target shows the modules again.")
                                     : QStringLiteral("M0017 : USB device is not found.");
            if (!reason.isEmpty())
                text += QLatin1Char('\n') + reason;
            // Not connected by the user's own choice: the reason the old link
            // was lost no longer describes the program's state.
            if (notChosen)
                lostLinkReason_.clear();
            ShowMessage(text);
            pollInterval_ = 0;
            emit moduleNotFound();
            return;
        }
        if (attempt == 0) {
            ShowProgress(QStringLiteral("M0016 : Search of USB device...   wait a moment"));
            progressShown = true;
        }
        QCoreApplication::processEvents();
        // The progress box appears only once, after the first failed attempt, and is hidden on
        // either way out.
        needs_.waitMs(attempt == 0 ? 1000 : attempt <= 2 ? 500 : 300);
    }
}

// Clears the connected module first, so it stays empty unless this attempt opens a module by its
// selector.
bool LinkService::openBridge(QString *reason, bool *stop, bool *notChosen, bool askForModule)
{
    connectedModule.clear();
    std::vector<LinkBridgeInfo> listing;
    std::string listingFailure;
    // Without a listing the module is still opened by its description.
    if (!device_.listBridges(&listing, &listingFailure) && requestedBridge.empty())
        return device_.InitUsb(kBridgeDescription) >= 0;
    bridgechoice::Choice choice = bridgechoice::chooseBridge(listing, requestedBridge, rememberedBridge);
    // Asking for the module shows the chooser even for a single attached module or a remembered
    // one, but not when --bridge named a module.
    if (askForModule && requestedBridge.empty() && !choice.candidates.empty())
        choice.kind = bridgechoice::Choice::MustChoose;
    if (choice.kind == bridgechoice::Choice::MustChoose) {
        const std::string picked = needs_.chooseModule(choice.candidates);
        if (picked.empty()) {
            *stop = true;
            *notChosen = true;
            return false;
        }
        rememberedBridge = picked;
        // The pick is looked up again as if requested, without the remembered module, so the
        // result is opened by the chosen selector or fails with its reason.
        choice = bridgechoice::chooseBridge(listing, picked);
    }
    switch (choice.kind) {
    case bridgechoice::Choice::ByDescription:
        return device_.InitUsb(kBridgeDescription) >= 0;
    case bridgechoice::Choice::BySelector:
        if (device_.InitUsbBySelector(choice.selector.c_str()) >= 0) {
            connectedModule = choice.selector;
            return true;
        }
        *reason = QCoreApplication::translate("LinkService", "The module %1 cannot be opened: %2")
                      .arg(QString::fromStdString(choice.selector), linkFailureText(lastLinkFailure()));
        return false;
    default:
        // The wrong selector will not become right by waiting.
        *stop = choice.kind == bridgechoice::Choice::UnknownSelector;
        *reason = QCoreApplication::translate("LinkService", "The module %1 cannot be opened: %2")
                      .arg(QString::fromStdString(requestedBridge), linkFailureText(choice.failure));
        return false;
    }
}

// Tries addresses 0 to 3 and keeps the first whose SPI status read returns the present-chip
// status; the link fault ends as the unsent count of the last read.
void LinkService::chipSearch()
{
    // Reports no address while the search runs, so a failed search leaves the status at none.
    emit chipAddressChanged(-1);
    int found = -1;
    for (int a = 0; a < 4; ++a) {
        device_.SetDevAdd(a);
        linkFault_ = device_.NoCsClk();
        linkFault_ = device_.SetWEN(1);
        int unsent = 0;
        const int status = device_.SpiStatusRead(&unsent);
        linkFault_ = unsent;
        if (status == regmap::spi::PresentChipStatus) {
            found = a;
            break;
        }
    }
    if (found >= 0) {
        chipAddress_ = found;
        emit chipAddressChanged(found);
    } else {
        ShowMessage(QStringLiteral("M0018 : HXM5847 is not found."));
        chipAddress_ = -1;
    }
    // A found chip sets the poll interval to kPollPeriodMs but does not start the poll timer;
    // setPollPeriod does that. Without a chip the interval is 0, so a PollingPause restores no
    // polling.
    if (chipAddress_ == -1) {
        emit chipSearchOffered(true);
        pollInterval_ = 0;
    } else {
        emit chipSearchOffered(false);
        pollInterval_ = kPollPeriodMs;
        emit hardwareGroupChanged(true);
    }
}

// Reads one byte from the module's ROM; a value of 0x0a shows as "<program version> / CPUver 0A",
// and the whole text is cut to 51 characters.
void LinkService::readCpuVersion()
{
    uint8_t cpu = 0;
    const QString base = QString::fromLatin1(appinfo::kPcVersion);
    // A failed read delivers no byte: keep the program's version alone
    // rather than show digits that did not come from the module.
    if (device_.ReadFromRom(0x0910, 1, &cpu) != 0) {
        versionText_ = base;
        return;
    }
    versionText_ = QStringLiteral("%1 / CPUver %2")
                       .arg(base)
                       .arg(QStringLiteral("%1").arg(cpu, 2, 16, QChar(u'0')).toUpper())
                       .left(51);
}

void LinkService::selectAddress(int address)
{
    chipAddress_ = address;
    device_.SetDevAdd(address);
    emit chipAddressChanged(address);
}

void LinkService::writeRegister(const regedit::RegisterWrite &w)
{
    linkFault_ = device_.NoCsClk();
    linkFault_ = device_.SetRegVal(w.address, w.count, w.bytes[0], w.bytes[1], w.bytes[2],
                                       w.bytes[3]);
}

// The values buffer is one-based like the image, so entry 0 is never used.
void LinkService::readAllRegisters()
{
    int values[regmap::kRegisterCount + 1] = {};
    // The link fault is AllRegRead's, which is sent whatever NoCsClk gave.
    int clockUnsent = 0;
    linkFault_ = device_.NoCsClkAllRegRead(values, &clockUnsent);
    // A failed read leaves the whole previous image in place rather than a half-filled one; the
    // fault then ends the link at the end of the tick.
    if (linkFault_ == 0)
        for (int i = 1; i <= regmap::kRegisterCount; ++i)
            image_[i] = values[i];
}
