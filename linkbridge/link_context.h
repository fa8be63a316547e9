#pragma once
// One open link to a module: everything the device operations need and
// nothing another link shares.
//
//   - frame assembly: the transmit buffer and its index;
//   - the batch: the frames submitted without waiting, each with its bytes
//     and, once it ended, its outcome;
//   - one sticky fault: why the last frame that failed since the open did so;
//   - the device address, the open flag, the listed descriptions, the
//     register copy and the receive image;
//   - the driver (libftdi1 or the simulated module) that carries transfers.
//
// Every frame of a batch ends in completeBatch(), the one completion point;
// the rule "a frame that only makes sense after the frames before it is
// withdrawn when one of them failed" is written there and nowhere else.
// Drivers only submit, complete and read; they decide nothing about frames.
//
// The process's own link (the 23 exports, D2xxunit and Dsspi) is one
// context whose state lives in those units' exported variables; each handle
// of the handle API is a context with state of its own. A context is used by
// one thread at a time.

#include "linkbridge/drivers/usb_driver.h"
#include "linkbridge/last_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace linkbridge {

// What becomes of a frame when a frame before it in the same batch failed.
enum class AfterFailure {
    Send,     // it goes out all the same, as if written and waited for on its own
    Withdraw, // it is not sent: it only makes sense after the frames before it
};

// Where a context keeps its state: references, so that the process's own
// link can keep it in the exported variables of D2xxunit and Dsspi.
struct LinkStore {
    uint8_t *out;          // transmit buffer of OutSize bytes
    uint32_t outSize;
    int32_t &outIndex;     // bytes assembled; after a send, bytes not accepted
    uint8_t *readBuffer;   // the driver's reads land here
    uint32_t readSize;
    uint8_t *image;        // receive image: the first 64 bytes of an answer
    UsbStatus &ioStatus;   // driver status of the last transfer
    uint32_t &queueBytes;  // bytes waiting, from the last queue status
    bool &portOpen;
    uint16_t &speed;       // MPSSE clock divisor sent at set-up
    bool &mayHoldStale;    // the link may hold bytes no frame waits for
    int32_t &submittedUnsent; // first failed submitted frame's unsent count
    int &waitLimitMs;
    int &deviceAddress;
    int &openFlag;
    std::string *deviceList; // 21 entries, 1..20 used
    int32_t *registerCopy;   // 21 entries, 1..20 used
};

// The state of a link that is not the process's own.
struct OwnedLinkState {
    static constexpr uint32_t OutSize = 32768;
    static constexpr uint32_t ReadSize = 65536;
    std::vector<uint8_t> out = std::vector<uint8_t>(OutSize);
    std::vector<uint8_t> readBuffer = std::vector<uint8_t>(ReadSize);
    uint8_t image[64] = {};
    int32_t outIndex = 0;
    UsbStatus ioStatus = usb_status::Ok;
    uint32_t queueBytes = 0;
    bool portOpen = false;
    uint16_t speed = 3;
    bool mayHoldStale = false;
    int32_t submittedUnsent = 0;
    int deviceAddress = 0;
    int openFlag = 0;
    std::string deviceList[21];
    int32_t registerCopy[21] = {};
    LinkStore store(int &waitLimitMs);
};

class LinkContext {
public:
    // Receives why an open or a listing failed (`onlyIfFirst`: unless a
    // failure is already recorded), or nullptr when an open starts afresh.
    using OpenFailures = std::function<void(const last_error::Failure *, bool onlyIfFirst)>;
    // `driver` gives the driver each call goes to (the process's link follows
    // D2xxunit::UseDriver); `traceTag` starts its wire-trace lines ("" for the
    // process's link).
    LinkContext(LinkStore store, std::function<UsbDriver &()> driver, std::string traceTag,
                OpenFailures openFailures);
    LinkContext(const LinkContext &) = delete;
    LinkContext &operator=(const LinkContext &) = delete;

    UsbDriver &driver() { return driver_(); }
    LinkStore &store() { return s_; }
    const std::string &traceTag() const { return tag_; }

    // Frame assembly.
    void begin() { s_.outIndex = 0; }
    void add(uint8_t value)
    {
        if (s_.outIndex >= 0 && static_cast<uint32_t>(s_.outIndex) < s_.outSize)
            s_.out[s_.outIndex++] = value;
    }
    // Starts a frame whose answer is read: drops what an earlier frame left.
    void beginAnswer()
    {
        dropWaitingBytes();
        begin();
    }

    // Sending the first `count` assembled bytes as one frame.
    // Waited for: outIndex becomes the bytes not accepted, also returned.
    // Frames submitted before it go in the same USB frame, whatever became
    // of them.
    int send(int32_t count);
    // The same for a frame that only makes sense after the frames before it:
    // withdrawn unsent (all bytes counted unsent) when one of them failed.
    int sendAfterSubmitted(int32_t count, bool &withdrawn);
    // Not waited for: the next waited frame, read or purge completes it.
    void submit(int32_t count);
    // Completes the batch; the unsent count of its first failed frame.
    int completeSubmitted();

    // Collects ceil(bits/8) answer bytes into the receive image; the number
    // still missing when the wait gave up (missing bytes read as 0xFF).
    int readAnswer(uint16_t bits);
    // Before a frame whose answer is read: purges when stale bytes may wait.
    void dropWaitingBytes();

    // Opening and closing.
    bool openByDescription(const std::string &description); // every channel with it, in turn
    bool openAt(uint32_t index);
    void close();
    bool synchronise();

    void openFailed(const last_error::Failure &f, bool onlyIfFirst = false) { openFailures_(&f, onlyIfFirst); }
    void clearOpenFailure() { openFailures_(nullptr, false); }

    // The sticky fault: LINKBRIDGE_LINK_* and why, in English.
    int fault() const { return fault_; }
    const std::string &faultText() const { return faultText_; }
    void clearFault()
    {
        fault_ = LINKBRIDGE_LINK_OK;
        faultText_.clear();
    }
    // Called with every fault recorded (the process's link shows it as
    // LinkBridgeLastError).
    void onFault(std::function<void(const std::string &)> hook) { faultHook_ = std::move(hook); }

    // Wire trace of this link.
    void traceSent(const uint8_t *data, uint32_t count, uint32_t accepted);
    void traceReceived(const uint8_t *data, uint32_t count);
    void traceNote(const std::string &text);

private:
    struct Frame {
        std::vector<uint8_t> bytes;
        AfterFailure rule = AfterFailure::Send;
        bool ended = false; // written and waited for at once: `outcome` holds
        WriteOutcome outcome;
    };

    bool submitting();
    int64_t deadline() const;
    void waitForBytes(int64_t end);
    void recordFault(int code, const std::string &why);
    void transferFault(UsbStatus s, const std::string &otherwise);
    bool takeOpenHandle();
    bool setUpEngine();
    // Appends the assembled frame to the batch and returns it.
    Frame &enqueue(int32_t count, AfterFailure rule);
    // Writes `count` bytes from `data` and waits; the outcome.
    WriteOutcome writeNow(const uint8_t *data, uint32_t count);
    // The one completion point (see the top of this file). `own` (when not
    // null) receives the outcome of the batch's last frame, the caller's.
    int completeBatch(WriteOutcome *own);
    // Whether a frame the driver took back (or that was never written) after
    // an earlier failure is withdrawn rather than written on its own.
    static bool withdrawsAfterFailure(const Frame &frame, const WriteOutcome &o, bool earlierFailed);

    LinkStore s_;
    std::function<UsbDriver &()> driver_;
    std::string tag_;
    OpenFailures openFailures_;
    std::function<void(const std::string &)> faultHook_;
    std::vector<Frame> batch_;
    int fault_ = LINKBRIDGE_LINK_OK;
    std::string faultText_;
};

// The process's own link, the one the 23 exports drive on a thread that did
// not make a handle's link current (LinkBridgeMakeCurrent).
LinkContext &processContext();
// The calling thread's current link.
LinkContext &currentContext();
void makeCurrent(LinkContext *context); // for the calling thread; nullptr: the process's own again

} // namespace linkbridge
