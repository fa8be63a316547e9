/*
 * Serves the window's requests to the module on each timer tick, and runs the connection steps
 * that bring the link up: opening a bridge, searching for the chip and reading the version.
 * Windows write request codes and values into the ServiceRequests held here. tick() checks them in
 * a fixed order, sets ServiceBusy around each exchange and resets the code it served. While LinkUp
 * is 1, it then reads all registers into RegisterImage and has the host refresh its views. A
 * nonzero LinkFault while LinkUp is 1 ends in handleLostLink. watchdogTick drops codes that no
 * tick will serve, and postRequestAndWait posts a code and pumps events until a tick changes it.
 */
#include "service/hardware_service.h"

#include "service/bridge_choice.h"
#include "service/link_failure_text.h"

#include "base/app_info.h"
#include "i18n/message_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>

namespace {

// Marked with QT_TRANSLATE_NOOP so it is collected for translation in the "HardwareService"
// context; handleLostLink translates it with that same context when it shows it.
const char *const kNoResponseText =
    QT_TRANSLATE_NOOP("HardwareService", "There is no response from USB.   Please reconnect by [Tool]\u2192[Initial].");

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinities give 0
// instead of reaching the cast.
int64_t truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int64_t>(std::trunc(v));
}

constexpr int64_t kMsyBit = 0x1000; // RMD bit 12, cleared when the AI toggle is on

// Starts from a zeroed struct, so any field the call does not fill reads as zero or empty.
LinkBridgeFailure lastLinkFailure()
{
    LinkBridgeFailure failure{};
    LinkBridgeLastFailure(&failure);
    return failure;
}

} // namespace

// Keeps the window thread busy for ms milliseconds while handling events for up to 5 ms at a time,
// with 1 ms sleeps between, so timers keep running; 0 or less returns at once.
void waitPumpingEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// versionText_ holds the program's version alone until readCpuVersion appends the module's.
HardwareService::HardwareService(DeviceLink &device, ServiceHost &host)
    : waitMs(waitPumpingEvents), device_(device), host_(host),
      versionText_(QString::fromLatin1(appinfo::kPcVersion))
{
}

void HardwareService::tick()
{
    // The request steps run only while no step holds ServiceBusy, so a tick reached while the flag
    // is set does not start a second exchange.
    if (req_.ServiceBusy == 0) {
        // State 16 clears bit 19 of RENV1, and state 17 sets it.
        if (req_.ServiceState == 16 || req_.ServiceState == 17)
            serveRenv1Bit19(req_.ServiceState == 17);
        if (req_.ServiceState == 20)
            serveRiopWrite();
        // The code 999 asks the host to write the register selected in its editor; the request is
        // cleared before the write, so it is served once.
        if (req_.RegisterWriteRequest == 999) {
            req_.ServiceBusy = 1;
            req_.RegisterWriteRequest = 0;
            host_.writeSelectedRegister();
            req_.ServiceBusy = 0;
        }
        if (req_.ServiceState == 1)
            serveOperationFromDesign();
        if (req_.ServiceState == 2)
            serveRegisterSetWrite();
        // The read comes after this tick's writes, so the panel shows values that include them.
        if (req_.LinkUp == 1) {
            req_.ServiceBusy = 1;
            readAllRegisters();
            host_.refreshRegisterPanel();
            host_.refreshMonitors();
            req_.ServiceBusy = 0;
        }
        // The code is cleared before sending, so a command goes out once even if the send fails.
        // Only the low 8 bits are sent: 0x1A5 sends 0xA5.
        if (req_.PendingCommand != 0 && req_.LinkUp == 1) {
            req_.ServiceBusy = 1;
            const auto code = static_cast<uint8_t>(req_.PendingCommand);
            req_.PendingCommand = 0;
            device_.SetComVal(code);
            req_.ServiceBusy = 0;
        }
        // -1 means no pattern write, since 0 is a valid pattern number. A nonzero host result
        // becomes LinkFault, which is reported at the end of this same tick.
        if (req_.PendingPatternWrite != -1 && req_.LinkUp == 1) {
            req_.ServiceBusy = 1;
            const int fault = host_.writePatternToEeprom(req_.PendingPatternWrite);
            if (fault != 0)
                req_.LinkFault = fault;
            req_.ServiceBusy = 0;
            req_.PendingPatternWrite = -1;
        }
        if (req_.ServiceState == 3)
            serveModuleReset();
        if (req_.ServiceState == 97)
            serveRunPattern();
        if (req_.ServiceState == 98)
            serveRegisterClear(0x2A, 4, 0xFF); // RIST: events clear when written with ones
        if (req_.ServiceState == 60)
            serveRegisterClear(0x2E, 6, 0x00); // RCUN: the position counter back to 0
    }
    // Outside the busy check, so this is served on every tick, busy or not.
    if (req_.StopProgramTimer == 1) {
        host_.stopProgramTimer();
        req_.StopProgramTimer = 0;
    }
    // Reported once: the link is closed afterwards and LinkFault keeps its
    // value until the next chip search.
    if (req_.LinkFault != 0 && req_.LinkUp == 1)
        handleLostLink();
}

void HardwareService::serveRenv1Bit19(bool set)
{
    // Starts from RENV1 as last read from the module, so the other bits are kept. 0x80000 is bit
    // 19: with set, 0x00000012 becomes 0x00080012.
    uint32_t renv1 = static_cast<uint32_t>(req_.RegisterImage[regmap::RENV1]);
    if (set)
        renv1 |= 0x80000u;
    else
        renv1 &= ~0x80000u;
    device_.NoCsClk();
    // The four bytes go most significant first.
    device_.SetRegVal(0x08, 4, (renv1 >> 24) & 0xFF, (renv1 >> 16) & 0xFF, (renv1 >> 8) & 0xFF,
                      renv1 & 0xFF);
    host_.showCdIndicators(set);
    req_.ServiceState = 0;
}

void HardwareService::serveRiopWrite()
{
    device_.NoCsClk();
    const int64_t v = truncated(req_.RiopValue);
    // Only the low 16 bits are sent, high byte first: 300.7 truncates to 300 (0x12C), which sends
    // 0x01 then 0x2C. Bit 0 decides the excitation indicators.
    device_.SetRegVal(0x2C, 4, (v >> 8) & 0xFF, v & 0xFF, 0, 0);
    host_.showExcitationIndicators((v & 1) != 0);
    req_.ServiceState = 0;
}

void HardwareService::sendWorkingRegisters(bool withCommand)
{
    const regmap::OperationImage image = regmap::packOneBased(req_.WorkingRegisters.data());
    // Either result replaces LinkFault, so a failed send is reported as a lost link at the end of
    // the tick.
    req_.LinkFault = withCommand ? device_.AllOperation(image.data())
                                 : device_.SetFileData4Reg(image.data());
}

void HardwareService::serveOperationFromDesign()
{
    req_.ServiceBusy = 1;
    // Cleared before the send, so the request counts as served even when the send fails.
    req_.ServiceState = 0;
    const pattern::DesignRegisters &d = req_.DesignRegisters;
    auto &w = req_.WorkingRegisters;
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
    // With AI on, bit 12 is cleared after truncation: 0x1234 becomes 0x0234.
    if (req_.AiFlag == 1)
        w[regmap::RMD] &= ~kMsyBit;
    sendWorkingRegisters(true);
    req_.ServiceBusy = 0;
}

void HardwareService::serveRegisterSetWrite()
{
    req_.ServiceBusy = 1;
    req_.ServiceState = 0;
    sendWorkingRegisters(false);
    req_.ServiceBusy = 0;
}

void HardwareService::serveModuleReset()
{
    req_.ServiceBusy = 1;
    // The three commands are sent in this order, with a 1 ms pause before SRDS. Their results are
    // not kept, so a failed reset does not set LinkFault.
    device_.SetComVal(regmap::cmd::SREN);
    device_.SetComVal(regmap::cmd::SRST);
    QThread::msleep(1);
    device_.SetComVal(regmap::cmd::SRDS);
    req_.ServiceState = 0;
    req_.ServiceBusy = 0;
}

void HardwareService::serveRunPattern()
{
    // Sets bits 24 to 27 of the stored RSTS image before the send.
    req_.RegisterImage[regmap::RSTS] =
        static_cast<int32_t>(static_cast<uint32_t>(req_.RegisterImage[regmap::RSTS]) | 0x0F000000u);
    req_.ServiceBusy = 1;
    const int n = req_.RunPatternNumber;
    // Pattern numbers outside 0..31 send an all-zero pattern without asking the host.
    const std::array<int64_t, 14> words =
        (n >= 0 && n < 32) ? host_.patternWords(n) : std::array<int64_t, 14>{};
    auto &w = req_.WorkingRegisters;
    // Words 0 to 12 fill WorkingRegisters[1..13], because the working set is one-based. Word 13
    // goes to RCOM after the AI bit is cleared.
    for (int k = 0; k < 13; ++k)
        w[k + 1] = words[k];
    if (req_.AiFlag == 1)
        w[regmap::RMD] &= ~kMsyBit;
    w[regmap::RCOM] = words[13];
    sendWorkingRegisters(true);
    req_.RunPatternNumber = 0;
    req_.ServiceState = 0;
    req_.ServiceBusy = 0;
}

void HardwareService::serveRegisterClear(uint8_t address, uint16_t count, uint8_t fill)
{
    req_.ServiceBusy = 1;
    // As with every register write here, NoCsClk comes first. Neither result is kept.
    device_.NoCsClk();
    device_.SetRegVal(address, count, fill, fill, 0, 0);
    req_.ServiceState = 0;
    req_.ServiceBusy = 0;
}

void HardwareService::handleLostLink()
{
    // Stop polling before the message: its modal loop would run more ticks.
    host_.setPollTimerPeriod(0);
    // LinkUp is set to 0 in this method, and tick calls it only while LinkUp is 1. LinkFault
    // itself is left set.
    req_.PollInterval = 0;
    ShowMessage(QCoreApplication::translate("HardwareService", kNoResponseText));
    req_.LinkUp = 0;
    host_.disableHardwareGroup();
    // The hardware group is disabled and the message box hidden before the bridge is closed.
    MessageService::instance().HideBox();
    device_.CloseUsb();
}

void HardwareService::watchdogTick()
{
    // Does nothing while the inching window is enabled, or while polling runs and RiFlag is set.
    if (host_.inchingWindowEnabled())
        return;
    const bool polling = host_.pollTimerPeriod() != 0;
    if (polling && req_.RiFlag != 0)
        return;
    // While polling runs, the next tick serves every code it knows and
    // clears it; only codes that no step serves are dropped here, so a
    // request posted just before this tick is not lost.
    if (polling) {
        switch (req_.ServiceState) {
        case 1: case 2: case 3: case 16: case 17: case 20: case 60: case 97: case 98:
            return;
        default:
            break;
        }
    }
    // With polling stopped, any pending code is dropped: a 97 posted after a lost link becomes 0,
    // which also ends a postRequestAndWait that posted it.
    req_.ServiceState = 0;
}

bool HardwareService::postRequestAndWait(int &field, int code, int timeoutMs)
{
    // The wait ends as soon as anything changes field, not only when it becomes 0.
    field = code;
    QElapsedTimer clock;
    clock.start();
    while (field == code) {
        if (clock.elapsed() >= timeoutMs) {
            // After timeoutMs with no change, the field is reset so a late tick does not serve the
            // request.
            field = 0;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Checked right after processEvents, so a change made by a tick during that call ends the
        // wait without another 1 ms sleep.
        if (field != code)
            break;
        QThread::msleep(1);
    }
    return true;
}

void HardwareService::usbSearch(bool startup)
{
    bool progressShown = false;
    for (int attempt = 0;; ++attempt) {
        QString reason;
        bool stop = false, notChosen = false;
        // Each attempt calls openBridge once. On success, any progress box is hidden, LinkUp is
        // set and the host is told.
        if (openBridge(&reason, &stop, &notChosen)) {
            if (progressShown)
                HideProgress();
            req_.LinkUp = 1;
            host_.usbFound();
            return;
        }
        req_.LinkUp = 0;
        // The search stops at the first failure outside start-up, when openBridge says retrying is
        // useless, or after attempt 11, the twelfth.
        if (!startup || stop || attempt >= kStartupAttempts - 1) {
            if (progressShown)
                HideProgress();
            // One box: the reason, where there is one, under the message it explains.
            // Modules were found when none was chosen: not-found would be untrue.
            QString text = notChosen ? QCoreApplication::translate(
                                           "HardwareService",
                                           "No module was chosen: the program is not connected.\n"
                                           "Tool > Search USB target shows the modules again.")
                                     : QCoreApplication::translate("HardwareService", "M0017 : USB device is not found.");
            if (!reason.isEmpty())
                text += QLatin1Char('\n') + reason;
            ShowMessage(text);
            req_.PollInterval = 0;
            host_.usbNotFound();
            return;
        }
        // The progress box appears only after the first failure, so an immediate success never
        // shows it.
        if (attempt == 0) {
            ShowProgress(QCoreApplication::translate("HardwareService", "M0016 : Search of USB device...   wait a moment"));
            progressShown = true;
        }
        QCoreApplication::processEvents();
        // The wait is 1000 ms after attempt 0, 500 ms after attempts 1 and 2, and 300 ms after
        // each later one. That totals 1000 + 2·500 + 8·300 = 4400 ms before the last attempt.
        waitMs(attempt == 0 ? 1000 : attempt <= 2 ? 500 : 300);
    }
}

bool HardwareService::openBridge(QString *reason, bool *stop, bool *notChosen)
{
    // Cleared first, so a failed attempt leaves it empty.
    connectedModule.clear();
    std::vector<LinkBridgeInfo> listing;
    std::string listingFailure;
    // Without a listing the module is still opened by its description.
    if (!device_.listBridges(&listing, &listingFailure) && requestedBridge.empty())
        return device_.InitUsb(kBridgeDescription) >= 0;
    // If the listing failed but a selector was requested, this step is still reached with whatever
    // listing was returned.
    bridgechoice::Choice choice = bridgechoice::chooseBridge(listing, requestedBridge, rememberedBridge);
    if (choice.kind == bridgechoice::Choice::MustChoose) {
        // The user's pick becomes remembered, and the choice is redone with the pick as the
        // requested selector.
        const std::string picked = host_.pickBridge(choice.candidates);
        // An empty pick means the chooser was closed. *stop and *notChosen keep usbSearch from
        // retrying and from reporting not-found.
        if (picked.empty()) {
            *stop = true;
            *notChosen = true;
            return false;
        }
        rememberedBridge = picked;
        choice = bridgechoice::chooseBridge(listing, picked);
    }
    switch (choice.kind) {
    case bridgechoice::Choice::ByDescription:
        return device_.InitUsb(kBridgeDescription) >= 0;
    case bridgechoice::Choice::BySelector:
        if (device_.InitUsbBySelector(choice.selector.c_str()) >= 0) {
            // The status line is given a name only when more than one module was a candidate.
            if (choice.candidates.size() > 1)
                connectedModule = choice.selector;
            return true;
        }
        *reason = QCoreApplication::translate("HardwareService", "The module %1 cannot be opened: %2")
                      .arg(QString::fromStdString(choice.selector), linkFailureText(lastLinkFailure()));
        return false;
    default:
        // The wrong selector will not become right by waiting.
        *stop = choice.kind == bridgechoice::Choice::UnknownSelector;
        *reason = QCoreApplication::translate("HardwareService", "The module %1 cannot be opened: %2")
                      .arg(QString::fromStdString(requestedBridge), linkFailureText(choice.failure));
        return false;
    }
}

void HardwareService::chipSearch()
{
    // Called with -1 before the search begins.
    host_.checkAddressItem(-1);
    int found = -1;
    // Addresses 0 to 3 are tried in order, and the first whose SPI status equals PresentChipStatus
    // is taken. LinkFault ends with the unsent count of the last address tried.
    for (int a = 0; a < 4; ++a) {
        device_.SetDevAdd(a);
        req_.LinkFault = device_.NoCsClk();
        req_.LinkFault = device_.SetWEN(1);
        int unsent = 0;
        const int status = device_.SpiStatusRead(&unsent);
        req_.LinkFault = unsent;
        if (status == regmap::spi::PresentChipStatus) {
            found = a;
            break;
        }
    }
    if (found >= 0) {
        req_.ChipAddress = found;
        host_.checkAddressItem(found);
    } else {
        ShowMessage(QCoreApplication::translate("HardwareService", "M0018 : HXM5847 is not found."));
        req_.ChipAddress = -1;
    }
    // With no chip, polling stays off and chip search stays offered. With a chip, polling starts
    // at 100 ms and the hardware group is enabled.
    if (req_.ChipAddress == -1) {
        host_.setChipSearchOffered(true);
        req_.PollInterval = 0;
    } else {
        host_.setChipSearchOffered(false);
        req_.PollInterval = kPollPeriodMs;
        host_.enableHardwareGroup();
    }
}

void HardwareService::readCpuVersion()
{
    uint8_t cpu = 0;
    const QString base = QString::fromLatin1(appinfo::kPcVersion);
    // A failed read delivers no byte: keep the program's version alone
    // rather than show digits that did not come from the module.
    if (device_.ReadFromRom(0x0910, 1, &cpu) != 0) {
        versionText_ = base;
        return;
    }
    // The byte is shown as two upper-case hex digits (5 gives "05"), and the whole text is cut to
    // 51 characters.
    versionText_ = QStringLiteral("%1 / CPUver %2")
                       .arg(base)
                       .arg(QStringLiteral("%1").arg(cpu, 2, 16, QChar(u'0')).toUpper())
                       .left(51);
}

void HardwareService::selectAddress(int address)
{
    // Recorded before SetDevAdd, whose result is not checked.
    req_.ChipAddress = address;
    device_.SetDevAdd(address);
    host_.checkAddressItem(address);
}

void HardwareService::writeRegister(const regedit::RegisterWrite &w)
{
    // LinkFault ends with SetRegVal's result.
    req_.LinkFault = device_.NoCsClk();
    req_.LinkFault = device_.SetRegVal(w.address, w.count, w.bytes[0], w.bytes[1], w.bytes[2],
                                       w.bytes[3]);
}

void HardwareService::readAllRegisters()
{
    // Indexed from 1, like the image.
    int values[regmap::kRegisterCount + 1] = {};
    req_.LinkFault = device_.NoCsClk();
    req_.LinkFault = device_.AllRegRead(values);
    // The image changes only when the read returns 0. A failed read keeps the old values, and its
    // nonzero LinkFault leads tick to handleLostLink.
    if (req_.LinkFault == 0)
        for (int i = 1; i <= regmap::kRegisterCount; ++i)
            req_.RegisterImage[i] = values[i];
}
