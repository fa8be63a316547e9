#pragma once
// FT2232 bridges emulated at the usbfs boundary with umockdev: each bridge is
// a USB device in a UMockdevTestbed (sysfs attributes with its descriptors,
// bus 1 port k) whose device node answers the usbfs ioctls libusb makes
// (capabilities, claim and release, URB submit, reap and discard, clear
// halt), so that libusb and libftdi1 run unmodified against it.
//
// Once a testbed exists, /sys and /dev are redirected for the whole process
// (under libumockdev-preload): use it in its own executable or in a child
// process. The ioctl handler runs on umockdev's own thread; every call here
// takes the same lock as the handler.

#include "emulated/ft2232_bridge.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emulated {

class EmulatedUsb {
public:
    // Creates the testbed. False from available() when umockdev cannot run
    // here (no preload): reason() says why.
    EmulatedUsb();
    ~EmulatedUsb();
    EmulatedUsb(const EmulatedUsb &) = delete;
    EmulatedUsb &operator=(const EmulatedUsb &) = delete;

    bool available() const { return testbed_ != nullptr; }
    const std::string &reason() const { return reason_; }

    // Plugs a bridge into the next root-hub port ("1-1", "1-2", ...); returns its number (0-based).
    size_t addBridge(BridgeSetup setup);
    size_t bridgeCount() const;
    std::string port(size_t bridge) const;

    // Every bridge keeps USB time (see Ft2232Bridge).
    void setUsbTiming(bool on);

    // Faults.
    // The bridge leaves the bus: its device leaves sysfs, its open handles
    // fail with ENODEV (a transfer in flight ends so). Replug brings it back
    // at the same port with a new device number.
    void unplug(size_t bridge);
    void replug(size_t bridge);
    bool plugged(size_t bridge) const;
    // Endpoint 0x81 (IN) or 0x02 (OUT) of channel A halts at its next
    // transfer, until the host clears the halt.
    void stallIn(size_t bridge);
    void stallOut(size_t bridge);
    // The OUT endpoint stalls at every transfer, clearing its halt does not
    // help, until `on` is false.
    void stallOutAlways(size_t bridge, bool on);
    // The next answer of channel A comes `bytes` bytes short.
    void shortAnswer(size_t bridge, int bytes);
    // Channel A answers nothing at all (its IN endpoint never completes).
    void setSilent(size_t bridge, bool on);
    // Another program holds this interface (0 = A, 1 = B): a claim fails EBUSY.
    void setClaimedElsewhere(size_t bridge, int interface, bool on);
    // Another program tests whether this interface is free at the instant of
    // the next `claims` claims: each of them fails EBUSY.
    void claimBusyFor(size_t bridge, int interface, int claims);

    // Runs `f` on a bridge under the handler's lock (its module, counters).
    void withBridge(size_t bridge, const std::function<void(Ft2232Bridge &)> &f);
    // From now on every transfer that crosses the bridges' USB side, as usbmon
    // would show it on bus 1, goes into a pcapng file (see usbmon_recording.h).
    bool record(const std::string &path, std::string &error);
    // Ends the recording; false when it could not be written whole.
    bool endRecording(std::string &error);
    // The root hub and the plugged bridges as umockdev-record describes
    // devices (what `umockdev-run -d` loads for a replay).
    std::string description() const;

    // Counters of the usbfs traffic since the start.
    struct Counters {
        uint64_t submits = 0, reaps = 0, emptyReaps = 0, clearHalts = 0;
    };
    Counters counters() const;

    struct Impl;

private:
    void plug(size_t bridge);

    void *testbed_ = nullptr; // UMockdevTestbed
    std::string reason_;
    std::unique_ptr<Impl> impl_;
};

// The preload list a child (or this process, re-executed) needs for
// umockdev: the sanitizer runtime this process carries, if any, must come
// first, then libumockdev-preload.so.0, then what LD_PRELOAD held.
std::string preloadList();
// Re-executes this program under the preload unless it runs under it
// already. Returns only when already preloaded (true) or when the re-exec
// failed (false).
bool ensurePreloaded(char **argv);

} // namespace emulated
