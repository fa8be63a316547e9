#include "linkbridge/link_context.h"

#include "linkbridge/link_clock.h"
#include "linkbridge/wire_trace.h"

#include <algorithm>

namespace linkbridge {

namespace status = usb_status;
namespace linkclock = link_clock;
using last_error::Failure;

LinkStore OwnedLinkState::store(int &waitLimitMs)
{
    return LinkStore{out.data(),      OutSize,    outIndex,      readBuffer.data(), ReadSize,
                     image,           ioStatus,   queueBytes,    portOpen,          speed,
                     mayHoldStale,    submittedUnsent, waitLimitMs, deviceAddress,  openFlag,
                     deviceList,      registerCopy};
}

LinkContext::LinkContext(LinkStore store, std::function<UsbDriver &()> driver, std::string traceTag,
                         OpenFailures openFailures)
    : s_(store), driver_(std::move(driver)), tag_(std::move(traceTag)), openFailures_(std::move(openFailures))
{
}

// ---------------------------------------------------------------- trace

void LinkContext::traceSent(const uint8_t *data, uint32_t count, uint32_t accepted)
{
    wire_trace::sent(tag_.c_str(), data, count, accepted);
}

void LinkContext::traceReceived(const uint8_t *data, uint32_t count)
{
    wire_trace::received(tag_.c_str(), data, count);
}

void LinkContext::traceNote(const std::string &text)
{
    wire_trace::note(tag_.c_str(), text.c_str());
}

// ---------------------------------------------------------------- faults

void LinkContext::recordFault(int code, const std::string &why)
{
    fault_ = code;
    faultText_ = why;
    traceNote(why);
    if (faultHook_)
        faultHook_(why);
}

void LinkContext::transferFault(UsbStatus s, const std::string &otherwise)
{
    switch (s) {
    case status::Unplugged:
        recordFault(LINKBRIDGE_LINK_UNPLUGGED, "the USB bridge was unplugged");
        break;
    case status::TimedOut:
        recordFault(LINKBRIDGE_LINK_NO_ANSWER, "the bridge did not answer: a USB transfer timed out");
        break;
    case status::Stalled:
        recordFault(LINKBRIDGE_LINK_STALLED, "the bridge stalled a USB endpoint and clearing its halt did not help");
        break;
    default:
        recordFault(LINKBRIDGE_LINK_TRANSFER_FAILED, otherwise);
        break;
    }
}

namespace {
std::string tookOnly(uint32_t accepted, uint32_t count)
{
    return "the bridge took " + std::to_string(accepted) + " of " + std::to_string(count) + " bytes of a frame";
}
} // namespace

// ---------------------------------------------------------------- the batch

bool LinkContext::submitting()
{
    return s_.portOpen && driver().submitsWrites();
}

LinkContext::Frame &LinkContext::enqueue(int32_t count, AfterFailure rule)
{
    Frame frame;
    frame.bytes.assign(s_.out, s_.out + count);
    frame.rule = rule;
    batch_.push_back(std::move(frame));
    return batch_.back();
}

WriteOutcome LinkContext::writeNow(const uint8_t *data, uint32_t count)
{
    WriteOutcome o;
    o.count = count;
    if (!s_.portOpen) {
        o.status = status::InvalidHandle; // a closed port accepts nothing
        return o;
    }
    o.status = driver().write(data, count, o.accepted);
    o.accepted = std::min(o.accepted, count);
    return o;
}

bool LinkContext::withdrawsAfterFailure(const Frame &frame, const WriteOutcome &o, bool earlierFailed)
{
    return earlierFailed && frame.rule == AfterFailure::Withdraw && o.accepted == 0;
}

int LinkContext::completeBatch(WriteOutcome *own)
{
    if (batch_.empty())
        return 0;
    // What the driver carried without waiting ends now, all at once.
    std::vector<WriteOutcome> carried;
    if (std::any_of(batch_.begin(), batch_.end(), [](const Frame &f) { return !f.ended; }))
        driver().completeWrites(carried);
    size_t next = 0;
    bool earlierFailed = false;
    bool faultSeen = false;
    int firstUnsent = 0;
    for (size_t i = 0; i < batch_.size(); ++i) {
        Frame &f = batch_[i];
        const auto count = static_cast<uint32_t>(f.bytes.size());
        WriteOutcome o;
        if (f.ended) {
            o = f.outcome;
        } else if (next < carried.size()) {
            o = carried[next++];
        } else {
            o.count = count;
            o.status = status::IoError; // the driver lost track of it
        }
        o.count = count;
        if (o.takenBack) {
            // Not (wholly) sent because of what went before it: it goes on
            // its own now, as a waited frame would, unless it is withdrawn.
            o.takenBack = false;
            if (withdrawsAfterFailure(f, o, earlierFailed)) {
                o.withdrawn = true;
            } else {
                const WriteOutcome rest = writeNow(f.bytes.data() + o.accepted, count - o.accepted);
                o.accepted += rest.accepted;
                o.status = rest.status;
            }
        }
        if (o.withdrawn) {
            o.accepted = 0;
            traceNote("frame of " + std::to_string(count) + " bytes not sent: a frame submitted before it failed");
        } else {
            traceSent(f.bytes.data(), count, o.accepted);
        }
        const bool ownFrame = own && i + 1 == batch_.size();
        if (ownFrame)
            *own = o;
        const bool whole = !o.withdrawn && o.accepted == o.count && o.status == status::Ok;
        if (whole)
            continue;
        earlierFailed = true;
        if (!ownFrame && s_.submittedUnsent == 0)
            s_.submittedUnsent = static_cast<int32_t>(o.count - o.accepted);
        if (!faultSeen && !o.withdrawn) {
            faultSeen = true;
            s_.ioStatus = o.status;
            // Part of a command went out: whatever the bridge makes of it may answer.
            s_.mayHoldStale = true;
            if (!s_.portOpen)
                recordFault(LINKBRIDGE_LINK_NOT_OPEN, "no bridge is open");
            else
                transferFault(o.status, tookOnly(o.accepted, o.count));
            firstUnsent = static_cast<int>(o.count - o.accepted);
        }
    }
    if (!faultSeen)
        s_.ioStatus = status::Ok;
    batch_.clear();
    return firstUnsent;
}

void LinkContext::submit(int32_t count)
{
    count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(s_.outSize));
    Frame &frame = enqueue(count, AfterFailure::Send);
    if (submitting()) {
        driver().submitWrite(frame.bytes.data(), static_cast<uint32_t>(count));
    } else {
        // A driver that cannot submit: written and waited for now; its
        // outcome still ends with its batch.
        frame.outcome = writeNow(frame.bytes.data(), static_cast<uint32_t>(count));
        frame.ended = true;
    }
    s_.outIndex = 0;
}

int LinkContext::sendAfterSubmitted(int32_t count, bool &withdrawn)
{
    count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(s_.outSize));
    const AfterFailure rule = AfterFailure::Withdraw;
    Frame &frame = enqueue(count, rule);
    if (submitting() && batch_.size() > 1) {
        // It goes in the same USB frame as those still on their way.
        driver().submitWrite(frame.bytes.data(), static_cast<uint32_t>(count));
    } else {
        // Every frame before it has ended: taken back if one of them failed
        // (the completion decides), else written now.
        const bool earlierFailed = std::any_of(batch_.begin(), batch_.end() - 1, [](const Frame &f) {
            return f.outcome.withdrawn || f.outcome.status != status::Ok || f.outcome.accepted < f.outcome.count;
        });
        frame.ended = true;
        if (earlierFailed) {
            frame.outcome.count = static_cast<uint32_t>(count);
            frame.outcome.takenBack = true;
        } else {
            frame.outcome = writeNow(frame.bytes.data(), static_cast<uint32_t>(count));
        }
    }
    WriteOutcome own;
    completeBatch(&own);
    withdrawn = own.withdrawn;
    s_.outIndex = static_cast<int32_t>(own.count - own.accepted);
    return s_.outIndex;
}

int LinkContext::send(int32_t count)
{
    count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(s_.outSize));
    Frame &frame = enqueue(count, AfterFailure::Send);
    if (submitting() && batch_.size() > 1) {
        driver().submitWrite(frame.bytes.data(), static_cast<uint32_t>(count));
    } else {
        frame.outcome = writeNow(frame.bytes.data(), static_cast<uint32_t>(count));
        frame.ended = true;
    }
    WriteOutcome own;
    completeBatch(&own);
    s_.outIndex = static_cast<int32_t>(own.count - own.accepted);
    return s_.outIndex;
}

int LinkContext::completeSubmitted()
{
    return completeBatch(nullptr);
}

// ---------------------------------------------------------------- answers

int64_t LinkContext::deadline() const
{
    return linkclock::now() + int64_t{s_.waitLimitMs} * linkclock::Millisecond;
}

void LinkContext::waitForBytes(int64_t end)
{
    constexpr int64_t ShortWhile = linkclock::Millisecond;
    const int64_t now = linkclock::now();
    const int64_t due = driver().nextArrival();
    const int64_t wake = due > now ? due : now + ShortWhile;
    linkclock::sleepUntil(std::min(wake, end));
}

void LinkContext::dropWaitingBytes()
{
    if (!s_.portOpen)
        return;
    // Bytes the driver still holds mean an answer came longer than awaited:
    // more of it may sit in the bridge.
    if (driver().dropHostBytes())
        s_.mayHoldStale = true;
    // The purge must not overtake frames still on their way.
    if (s_.mayHoldStale)
        completeBatch(nullptr);
    // The purge is a USB control request: only when something may be stale.
    // A lost link shows in the frame that follows, so its result is not needed.
    if (s_.mayHoldStale && driver().purge(1) == status::Ok)
        s_.mayHoldStale = false;
}

int LinkContext::readAnswer(uint16_t bits)
{
    const int wanted = (bits + 7) / 8;
    std::vector<uint8_t> collected;
    collected.reserve(static_cast<size_t>(wanted));
    bool failed = !s_.portOpen;
    if (failed)
        recordFault(LINKBRIDGE_LINK_NOT_OPEN, "no bridge is open");
    // The answer depends on every frame before it.
    if (!failed && completeBatch(nullptr) != 0)
        failed = true;
    const int64_t end = deadline();
    while (!failed && static_cast<int>(collected.size()) < wanted) {
        // Exactly the bytes still expected: asking a real bridge's driver for
        // more makes it wait out one more USB transfer for bytes that never come.
        const uint32_t ask = std::min<uint32_t>(static_cast<uint32_t>(wanted - static_cast<int>(collected.size())),
                                                s_.readSize);
        uint32_t got = 0;
        s_.ioStatus = driver().read(s_.readBuffer, ask, got);
        got = std::min(got, ask);
        traceReceived(s_.readBuffer, got);
        if (s_.ioStatus != status::Ok) {
            transferFault(s_.ioStatus, "a USB transfer from the bridge failed");
            failed = true;
            break;
        }
        collected.insert(collected.end(), s_.readBuffer, s_.readBuffer + got);
        if (got > 0)
            continue;
        // Checked on every idle pass, also when the driver claims bytes
        // waiting but delivers none, so a confused driver cannot hold us here.
        if (linkclock::now() >= end) {
            const std::string limit = " within " + std::to_string(s_.waitLimitMs) + " ms";
            if (collected.empty())
                recordFault(LINKBRIDGE_LINK_NO_ANSWER,
                            "the bridge did not answer" + limit + " (" + std::to_string(wanted) + " bytes awaited)");
            else
                recordFault(LINKBRIDGE_LINK_SHORT_ANSWER,
                            "the bridge's answer came " + std::to_string(wanted - static_cast<int>(collected.size()))
                                + " bytes short (" + std::to_string(collected.size()) + " of "
                                + std::to_string(wanted) + limit + ")");
            failed = true;
            break;
        }
        waitForBytes(end);
    }
    // The rest of an answer not collected whole may still come.
    if (failed)
        s_.mayHoldStale = true;
    const int have = std::min<int>(static_cast<int>(collected.size()), wanted);
    const int kept = std::min(wanted, 64);
    for (int i = 0; i < kept; ++i)
        s_.image[i] = i < have ? collected[static_cast<size_t>(i)] : 0xFF;
    return wanted - have;
}

// ---------------------------------------------------------------- open, close

bool LinkContext::takeOpenHandle()
{
    s_.queueBytes = 0;
    if (driver().queueStatus(s_.queueBytes) == status::Ok)
        s_.portOpen = true;
    else
        openFailed(Failure(LINKBRIDGE_FAILURE_NO_FIRST_ANSWER));
    return s_.portOpen;
}

bool LinkContext::openAt(uint32_t index)
{
    s_.portOpen = false;
    if (driver().openByIndex(index) != status::Ok) {
        openFailed(Failure(LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED)
                       .onChannel(static_cast<int>(index))
                       .saying(driver().lastOpenError()));
        return false;
    }
    return takeOpenHandle() && setUpEngine();
}

bool LinkContext::openByDescription(const std::string &description)
{
    s_.portOpen = false;
    uint32_t count = 0;
    if (driver().deviceCount(count) != status::Ok) {
        openFailed(Failure(LINKBRIDGE_FAILURE_LISTING_FAILED));
        return false;
    }
    // Every channel with the description is tried in listing order: another
    // adapter listed first, or a module another program holds, does not hide
    // the next one.
    bool matched = false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (driver().deviceDescription(i, text) != status::Ok || text.substr(0, 49) != description)
            continue;
        matched = true;
        s_.portOpen = false;
        if (driver().openByIndex(i) != status::Ok) {
            openFailed(Failure(LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED)
                           .onChannel(static_cast<int>(i))
                           .saying(driver().lastOpenError()));
            continue;
        }
        if (takeOpenHandle())
            return setUpEngine();
    }
    if (!matched)
        openFailed(Failure(LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION).about(description));
    return false;
}

// After the handle is open: latency timer, MPSSE mode, synchronisation, pins
// and clock. Any step that fails releases the handle, or the next attempt
// could not open the bridge.
bool LinkContext::setUpEngine()
{
    if (driver().setLatencyTimer(16) != status::Ok || driver().setBitMode(0x00, 0) != status::Ok
        || driver().setBitMode(0x00, 2) != status::Ok) {
        openFailed(Failure(LINKBRIDGE_FAILURE_MODE_REFUSED));
        close();
        return false;
    }
    if (!synchronise()) {
        close();
        return false;
    }
    begin();
    add(0x80); // low pins all high: chip select released
    add(0xFF);
    add(0x0B); // clock, data out and chip select are outputs
    add(0x82);
    add(0x0F);
    add(0x0F);
    add(0x86); // clock divisor
    add(static_cast<uint8_t>(s_.speed & 0xFF));
    add(static_cast<uint8_t>(s_.speed >> 8));
    add(0x85); // loop-back off
    if (send(s_.outIndex) != 0) {
        openFailed(Failure(LINKBRIDGE_FAILURE_PIN_SETUP_REFUSED));
        close();
        return false;
    }
    // Answers to surplus synchronisation commands may still be on their way.
    s_.mayHoldStale = true;
    return true;
}

namespace {
bool isSyncAnswer(const uint8_t *bytes, size_t count)
{
    for (size_t i = 0; i + 1 < count; ++i)
        if (bytes[i] == 0xFA && bytes[i + 1] == 0xAB)
            return true;
    return false;
}
} // namespace

bool LinkContext::synchronise()
{
    // Reads what is waiting (at most the read buffer) into the buffer.
    const auto readWaiting = [this]() -> uint32_t {
        uint32_t got = 0;
        const uint32_t ask = std::min(s_.queueBytes, s_.readSize);
        s_.ioStatus = driver().read(s_.readBuffer, ask, got);
        got = std::min(got, ask);
        traceReceived(s_.readBuffer, got);
        return got;
    };
    const auto queued = [this] {
        s_.queueBytes = 0;
        return driver().queueStatus(s_.queueBytes) == status::Ok;
    };
    if (!queued())
        return false;
    if (s_.queueBytes > 0)
        readWaiting();

    // Bogus command 0xAA until the engine answers. Each is followed by a send
    // immediate, so the answer does not wait for the latency timer.
    const int64_t end = deadline();
    for (;;) {
        begin();
        add(0xAA);
        add(0x87);
        send(s_.outIndex);
        if (!queued()) {
            openFailed(Failure(LINKBRIDGE_FAILURE_SYNC_FAILED));
            return false;
        }
        if (s_.queueBytes > 0)
            break;
        if (linkclock::now() >= end) {
            openFailed(Failure(LINKBRIDGE_FAILURE_NO_SYNC_ANSWER).saying("0xAA"));
            return false;
        }
        waitForBytes(end);
    }
    readWaiting();

    begin();
    add(0xAB);
    add(0x87);
    send(s_.outIndex);
    // Answers to further 0xAA may still come first: collect until the answer
    // to 0xAB is among the bytes.
    std::vector<uint8_t> answer;
    const int64_t abEnd = deadline();
    for (;;) {
        if (!queued())
            return false;
        const uint32_t got = s_.queueBytes > 0 ? readWaiting() : 0;
        answer.insert(answer.end(), s_.readBuffer, s_.readBuffer + got);
        if (isSyncAnswer(answer.data(), answer.size()))
            return true;
        if (got > 0)
            continue;
        if (linkclock::now() >= abEnd) {
            openFailed(Failure(LINKBRIDGE_FAILURE_NO_SYNC_ANSWER).saying("0xAB"));
            return false;
        }
        waitForBytes(abEnd);
    }
}

void LinkContext::close()
{
    if (s_.portOpen) {
        completeBatch(nullptr);
        // Out of MPSSE mode first, so the channel does not keep driving the
        // module's SPI lines after we let go of it.
        driver().setBitMode(0x00, 0);
        driver().close();
    }
    batch_.clear();
    s_.portOpen = false;
}

// ---------------------------------------------------------------- current

namespace {
// Each thread's current link; nullptr: the process's own.
thread_local LinkContext *current = nullptr;
} // namespace

LinkContext &currentContext()
{
    return current ? *current : processContext();
}

void makeCurrent(LinkContext *context)
{
    current = context;
}

} // namespace linkbridge
