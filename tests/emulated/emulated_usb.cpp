/*
 * Emulates FT2232 USB bridges for libusb by answering the usbdevfs ioctls that umockdev's preload
 * library hands to a handler, so the real driver in this process opens them as devices.
 * EmulatedUsb adds each bridge and plugs it as a device record on a umockdev testbed, with the
 * shared handler attached to its node first; Impl keeps, under one mutex, per-bridge plug state,
 * interface owners, injected claim refusals and a queue of submitted URBs. A submit only queues
 * the URB; a reap completes the client's first URB whose due time has passed by running it on the
 * bridge model and writing status, length and data back into the client's memory. Unplug marks
 * queued URBs so that they reap with -ESHUTDOWN, and an optional recorder writes each submit and
 * completion as usbmon events. ensurePreloaded re-executes the program with the preload library in
 * LD_PRELOAD.
 */
#include "emulated/emulated_usb.h"
#include "emulated/usbmon_recording.h"

#include <umockdev.h>

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

namespace emulated {

namespace {

// Lower-case hex digits of each byte with no separators, as a device record's descriptors line
// wants them; {0x12, 0x01} gives "1201".
std::string hex(const std::vector<uint8_t> &bytes)
{
    std::string text;
    // Two digits plus the terminating NUL that snprintf always writes.
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// A root hub, so that libusb finds the parent of every bridge.
const char *RootHub = "P: /devices/usb1\n"
                      "N: bus/usb/001/001\n"
                      "E: SUBSYSTEM=usb\n"
                      "E: DEVTYPE=usb_device\n"
                      "E: DRIVER=usb\n"
                      "E: BUSNUM=001\n"
                      "E: DEVNUM=001\n"
                      "E: DEVNAME=/dev/bus/usb/001/001\n"
                      "A: busnum=1\\n\n"
                      "A: devnum=1\\n\n"
                      "A: bConfigurationValue=1\\n\n"
                      "A: speed=480\\n\n"
                      "A: idVendor=1d6b\\n\n"
                      "A: idProduct=0002\\n\n"
                      "H: descriptors=12010002090001406b1d020006060302010109021900010100e0000904000001090000000705810304000c\n";

} // namespace

// State shared by the public methods and the ioctl and vanished callbacks; each of them locks m
// before touching it.
struct EmulatedUsb::Impl {
    // A URB submitted and not yet reaped. It holds the references that umockdev_ioctl_data_resolve
    // gave for the client's urb struct and its buffer until release drops them.
    struct Flying {
        UMockdevIoctlData *urb = nullptr;
        UMockdevIoctlData *buffer = nullptr;
        UMockdevIoctlClient *client = nullptr;
        size_t bridge = 0;
        uint8_t type = 0, endpoint = 0;
        int length = 0;
        int64_t submitted = 0;
        uint64_t recordId = 0; // its usbmon id in the recording
        bool discarded = false;
        bool gone = false; // its bridge was unplugged while it was in flight
    };
    // A device node's bridge and the plug it belongs to, so that a node left from an earlier plug
    // no longer reaches the bridge.
    struct Node {
        size_t bridge;
        int generation;
    };

    std::mutex m;
    std::vector<std::unique_ptr<Ft2232Bridge>> bridges;
    // The per-bridge vectors from here to records are indexed by bridge number and grown together
    // in addBridge.
    std::vector<bool> plugged;
    std::vector<int> generation;
    std::vector<int> devnum;
    // Per interface (0 and 1): held by a program outside, the number of next claims to refuse with
    // EBUSY, and the client holding the claim.
    std::vector<std::array<bool, 2>> elsewhere;
    std::vector<std::array<int, 2>> busyClaims;
    std::vector<std::array<UMockdevIoctlClient *, 2>> owner;
    std::vector<std::string> records; // each bridge's device description at its last plug
    std::map<std::string, Node> nodes; // device node -> bridge and plug generation
    // Submission order. reap completes the first due URB of a client, which may pass over an
    // earlier one of that client that is not yet due.
    std::deque<Flying> flying;
    Counters counters;
    UMockdevIoctlBase *handler = nullptr;
    // Device 1 is the root hub; each plug takes the next number and none is reused, so a replugged
    // bridge appears on a new node.
    int nextDevnum = 2;
    // When set, control and OUT URBs are due at the next frame boundary instead of at once; the
    // bridges get the same setting.
    bool timing = false;
    usbmon::Writer recorder;
    // Record ids start at 1, so a Flying with recordId 0 was never recorded and recordCompletion
    // skips it.
    uint64_t lastRecordId = 0;

    // A usbmon event of the bridge's current device, stamped with the wall clock.
    usbmon::Event event(size_t bridge, char type, uint8_t transferType) const
    {
        usbmon::Event e;
        e.type = type;
        e.transferType = transferType;
        e.bus = 1;
        e.device = static_cast<uint8_t>(devnum[bridge]);
        // Microseconds since the epoch split in two; t = 5'000'123 gives 5 seconds and 123
        // microseconds.
        const auto t = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        e.seconds = t / 1'000'000;
        e.microseconds = static_cast<int32_t>(t % 1'000'000);
        return e;
    }

    // The submission of a URB as usbmon shows it: a control transfer's setup
    // packet apart from its data stage, OUT data captured, IN data not yet.
    void recordSubmit(Flying &f)
    {
        const uint8_t *data = f.buffer ? f.buffer->data : nullptr;
        if (!recorder.isOpen() || (f.type == USBDEVFS_URB_TYPE_CONTROL && (!data || f.length < 8)))
            return; // a control transfer without its setup packet never reaches the device
        // The completion reuses this id so the two events pair up in the recording.
        f.recordId = ++lastRecordId;
        usbmon::Event e = event(f.bridge, 'S', f.type);
        e.id = f.recordId;
        e.status = -EINPROGRESS;
        if (f.type == USBDEVFS_URB_TYPE_CONTROL) {
            // A control URB's buffer starts with the 8-byte setup packet; bit 7 of its first byte
            // gives the direction, and the length recorded is the data stage alone, so a 72-byte
            // buffer records 64.
            std::copy_n(data, 8, e.setup.begin());
            e.setupFlag = 0;
            e.endpoint = data[0] & 0x80;
            data += 8;
            e.length = static_cast<uint32_t>(f.length - 8);
        } else {
            e.endpoint = f.endpoint;
            e.length = static_cast<uint32_t>(f.length);
        }
        // IN data is unknown until completion, so only its direction flag goes out now; OUT data
        // is copied for the whole length.
        if (e.in()) {
            e.dataFlag = '<';
            e.flags = 0x200; // URB_DIR_IN
        } else if (data) {
            e.data.assign(data, data + e.length);
        }
        recorder.write(e);
    }

    // Its completion: the result, the length done and the IN data.
    void recordCompletion(const Flying &f, int result)
    {
        // A completion whose submit was not recorded (recorder opened later, or a control URB
        // without setup) is left out, so the log never holds a completion without its submit.
        if (!recorder.isOpen() || f.recordId == 0)
            return;
        usbmon::Event e = event(f.bridge, 'C', f.type);
        e.id = f.recordId;
        const uint8_t *data = f.buffer ? f.buffer->data : nullptr;
        if (f.type == USBDEVFS_URB_TYPE_CONTROL) {
            e.endpoint = data ? (data[0] & 0x80) : 0;
            data = data ? data + 8 : nullptr;
        } else {
            e.endpoint = f.endpoint;
        }
        // A negative result is the status with nothing done; otherwise status 0 and the count of
        // bytes done.
        e.status = result < 0 ? result : 0;
        e.length = result < 0 ? 0 : static_cast<uint32_t>(result);
        if (e.in()) {
            e.flags = 0x200;
            // IN data is captured only for bytes actually delivered; for control it starts after
            // the setup packet.
            if (data && result > 0)
                e.data.assign(data, data + result);
        } else {
            e.dataFlag = '>';
        }
        recorder.write(e);
    }

    // A standard request the kernel makes on the host's behalf (clear halt),
    // submitted and completed at once.
    void recordKernelRequest(size_t bridge, std::array<uint8_t, 8> setup)
    {
        if (!recorder.isOpen())
            return;
        usbmon::Event e = event(bridge, 'S', USBDEVFS_URB_TYPE_CONTROL);
        e.id = ++lastRecordId;
        e.status = -EINPROGRESS;
        e.setupFlag = 0;
        e.setup = setup;
        // Written twice under one id: the submit with the setup packet, then a completion with
        // status 0, no setup and no data.
        recorder.write(e);
        e.type = 'C';
        e.status = 0;
        e.setupFlag = '-';
        e.setup = {};
        e.dataFlag = '>';
        recorder.write(e);
    }

    // Drops both references and nulls the pointers, so a second release of the same Flying does
    // nothing; reap, vanished and the destructor each use it.
    static void release(Flying &f)
    {
        if (f.buffer)
            g_object_unref(f.buffer);
        if (f.urb)
            g_object_unref(f.urb);
        f.buffer = f.urb = nullptr;
    }

    // The bridge behind a client's node, or -1 when it was unplugged since.
    long bridgeOf(UMockdevIoctlClient *client)
    {
        // Looks up the node path the client opened; entries are never erased, so the plug and
        // generation checks below decide whether it is current.
        const auto it = nodes.find(umockdev_ioctl_client_get_devnode(client));
        if (it == nodes.end())
            return -1;
        const Node &n = it->second;
        // The node is stale when its bridge is unplugged or has been plugged again since the node
        // was made.
        if (!plugged[n.bridge] || generation[n.bridge] != n.generation)
            return -1;
        return static_cast<long>(n.bridge);
    }

    // The time from which reap may complete the URB; reap treats a negative value as not yet due,
    // so inDue can hold an IN back.
    int64_t due(const Flying &f) const
    {
        // A discarded or disconnected URB is due at once, so the next reap ends it.
        if (f.discarded || f.gone)
            return f.submitted;
        if (f.type == USBDEVFS_URB_TYPE_BULK && (f.endpoint & 0x80))
            return bridges[f.bridge]->inDue(f.endpoint, f.submitted);
        return timing ? nextFrame(f.submitted) : f.submitted;
    }

    // Carries the URB out on the bridge and writes its result into it.
    void finish(Flying &f, int64_t time)
    {
        auto *urb = reinterpret_cast<usbdevfs_urb *>(f.urb->data);
        int result = 0;
        uint8_t *data = f.buffer ? f.buffer->data : nullptr;
        Ft2232Bridge &bridge = *bridges[f.bridge];
        // The disconnect is checked before the discard, so a discarded URB on an unplugged bridge
        // still ends with -ESHUTDOWN.
        if (f.gone) {
            result = -ESHUTDOWN; // as the kernel ends what was in flight at a disconnect
        } else if (f.discarded) {
            result = -ENOENT;
        } else if (f.type == USBDEVFS_URB_TYPE_CONTROL) {
            // The bridge gets the setup packet and the data stage apart; a buffer too short for a
            // setup packet ends with -EPIPE.
            result = f.length >= 8 && data ? bridge.control(data, data + 8, f.length - 8) : -EPIPE;
        } else if (f.type == USBDEVFS_URB_TYPE_BULK && (f.endpoint & 0x80)) {
            result = bridge.bulkIn(f.endpoint, data, f.length, time);
        } else if (f.type == USBDEVFS_URB_TYPE_BULK) {
            // With timing on, the OUT data reaches the bridge stamped with its frame boundary
            // rather than with the reap's time.
            result = bridge.bulkOut(f.endpoint, data, f.length, timing ? due(f) : time);
        } else {
            result = -EINVAL;
        }
        // Status and actual_length go into the copy of the client's urb struct; the updates below
        // write buffer and struct back into the client's memory.
        urb->status = result < 0 ? result : 0;
        urb->actual_length = result < 0 ? 0 : result;
        recordCompletion(f, result);
        if (f.buffer)
            umockdev_ioctl_data_update(f.buffer, 0, f.buffer->data, f.buffer->data_len);
        umockdev_ioctl_data_update(f.urb, 0, f.urb->data, f.urb->data_len);
    }

    // Answers one usbdevfs request; TRUE when handled, FALSE for any request it does not know.
    gboolean ioctl(UMockdevIoctlClient *client);
    // Completes the client's first finished URB; false (with EAGAIN or, for
    // a gone device, ENODEV) when there is none.
    void reap(UMockdevIoctlClient *client, UMockdevIoctlData *arg, bool wait, std::unique_lock<std::mutex> &lock,
              bool deviceGone = false);
    void vanished(UMockdevIoctlClient *client);
};

namespace {

// Signal trampolines; impl is the Impl pointer given as user data when the handlers were
// connected.
gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer impl)
{
    return static_cast<EmulatedUsb::Impl *>(impl)->ioctl(client);
}

void onVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer impl)
{
    static_cast<EmulatedUsb::Impl *>(impl)->vanished(client);
}

// Reads a 32-bit argument from the client's memory; gives 0 when it cannot be resolved.
uint32_t readUint(UMockdevIoctlData *arg)
{
    UMockdevIoctlData *d = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
    uint32_t value = 0;
    if (d) {
        std::memcpy(&value, d->data, sizeof value);
        g_object_unref(d);
    }
    return value;
}

} // namespace

// The whole request runs under m; only reap's wait lets it go.
gboolean EmulatedUsb::Impl::ioctl(UMockdevIoctlClient *client)
{
    std::unique_lock<std::mutex> lock(m);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    const long b = bridgeOf(client);
    if (b < 0) {
        // Unplugged: what was in flight is reaped once, ended by the
        // disconnect; every other request fails as on a gone device.
        if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY)
            reap(client, arg, false, lock, true);
        else
            umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    const auto bridge = static_cast<size_t>(b);

    switch (request) {
    // Reports bulk continuation and no packet size limit, which libusb consults when deciding how
    // to split large bulk transfers into URBs.
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData *d = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
        const uint32_t caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        if (d) {
            // The update takes a non-const pointer; caps is only read from.
            umockdev_ioctl_data_update(d, 0, reinterpret_cast<guint8 *>(const_cast<uint32_t *>(&caps)),
                                       sizeof caps);
            g_object_unref(d);
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Checks in order: an interface past 1 is EINVAL; a pending busy count refuses one claim and
    // is used up, so claimBusyFor(b, 0, 2) refuses two claims and lets the third through; then a
    // claim held outside or by another client is EBUSY. A client claiming what it already owns
    // succeeds.
    case USBDEVFS_CLAIMINTERFACE: {
        const uint32_t interface = readUint(arg);
        if (interface > 1) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
        } else if (busyClaims[bridge][interface] > 0) {
            --busyClaims[bridge][interface];
            umockdev_ioctl_client_complete(client, -1, EBUSY);
        } else if (elsewhere[bridge][interface]
                   || (owner[bridge][interface] && owner[bridge][interface] != client)) {
            umockdev_ioctl_client_complete(client, -1, EBUSY);
        } else {
            owner[bridge][interface] = client;
            umockdev_ioctl_client_complete(client, 0, 0);
        }
        return TRUE;
    }
    // Only the owner's release clears the claim; every release reports success.
    case USBDEVFS_RELEASEINTERFACE: {
        const uint32_t interface = readUint(arg);
        if (interface <= 1 && owner[bridge][interface] == client)
            owner[bridge][interface] = nullptr;
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Clears the halt on the model, counts it, and records the standard request the kernel would
    // send, with the endpoint in wIndex.
    case USBDEVFS_CLEAR_HALT: {
        const uint32_t endpoint = readUint(arg);
        bridges[bridge]->clearHalt(static_cast<uint8_t>(endpoint));
        ++counters.clearHalts;
        // CLEAR_FEATURE(ENDPOINT_HALT) to the endpoint
        recordKernelRequest(bridge, {0x02, 0x01, 0x00, 0x00, static_cast<uint8_t>(endpoint), 0x00, 0x00, 0x00});
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Accepted and done with no effect on the model.
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver is bound to either interface.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return TRUE;
    // Copies type, endpoint and length from the client's urb; the buffer is resolved through the
    // struct's buffer pointer field, so umockdev follows it into the client's memory. Submit
    // succeeds once the struct is readable; the transfer's result only comes at the reap.
    case USBDEVFS_SUBMITURB: {
        UMockdevIoctlData *urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!urbData) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        const auto *urb = reinterpret_cast<const usbdevfs_urb *>(urbData->data);
        Flying f;
        f.type = urb->type;
        f.endpoint = urb->endpoint;
        f.length = urb->buffer_length;
        f.bridge = bridge;
        f.client = client;
        f.submitted = now();
        // With length 0 there is no buffer, so a control URB of that length ends with -EPIPE in
        // finish.
        if (f.length > 0)
            f.buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                   static_cast<gsize>(f.length), nullptr);
        f.urb = urbData; // the references resolve gave are kept until the reap
        recordSubmit(f);
        flying.push_back(f);
        ++counters.submits;
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // The argument holds the client's address of its URB, compared with each queued URB's
    // client_addr. A match stays queued, marked discarded, and reaps at once with -ENOENT; an
    // unknown or already discarded URB is EINVAL.
    case USBDEVFS_DISCARDURB: {
        gulong address = 0;
        std::memcpy(&address, arg->data, std::min<size_t>(sizeof address, static_cast<size_t>(arg->data_len)));
        for (Flying &f : flying)
            if (f.client == client && f.urb->client_addr == address && !f.discarded) {
                f.discarded = true;
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        // Both reap requests may wait, so REAPURBNDELAY can also be held up to a millisecond.
        reap(client, arg, true, lock);
        return TRUE;
    default:
        return FALSE;
    }
}

// Two passes: the first completes a due URB if there is one; otherwise, when waiting and the
// client has URBs queued, it sleeps unlocked until the earliest due time or one millisecond,
// whichever comes first, and looks once more. Times are in now()'s units: with t = 0 and the
// earliest due at 300 µs, it sleeps 300 µs.
void EmulatedUsb::Impl::reap(UMockdevIoctlClient *client, UMockdevIoctlData *arg, bool wait,
                             std::unique_lock<std::mutex> &lock, bool deviceGone)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int64_t t = now();
        int64_t earliest = -1;
        bool pending = false;
        for (auto it = flying.begin(); it != flying.end(); ++it) {
            if (it->client != client)
                continue;
            pending = true;
            const int64_t d = due(*it);
            if (d >= 0 && t >= d) {
                // Copied before the erase, which invalidates the iterator; the copy carries the
                // references on to release.
                Flying f = *it;
                flying.erase(it);
                finish(f, t);
                // Writes the client's own pointer to the finished urb into the reap's argument, so
                // libusb learns which of its URBs completed.
                UMockdevIoctlData *pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void *), nullptr);
                if (pointer) {
                    umockdev_ioctl_data_set_ptr(pointer, 0, f.urb);
                    g_object_unref(pointer);
                }
                ++counters.reaps;
                umockdev_ioctl_client_complete(client, 0, 0);
                release(f);
                return;
            }
            if (d >= 0 && (earliest < 0 || d < earliest))
                earliest = d;
        }
        // Gives up when not waiting (the unplugged path), when the client has nothing queued, or
        // after the second pass.
        if (!wait || !pending || pass == 1)
            break;
        // libusb polls a device node that umockdev always reports ready, so
        // it asks again at once: hold an empty answer up to a millisecond
        // (or until the next transfer is due) instead of letting it spin.
        const int64_t until = std::min(t + Millisecond, earliest >= 0 ? earliest : t + Millisecond);
        if (until > t) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::nanoseconds(until - t));
            lock.lock();
        }
    }
    ++counters.emptyReaps;
    // EAGAIN tells libusb nothing is ready yet; ENODEV tells it the device is gone once its
    // in-flight URBs have been reaped.
    umockdev_ioctl_client_complete(client, -1, deviceGone ? ENODEV : EAGAIN);
}

// A client that closed its node loses its claims, and its queued URBs are dropped without
// completion.
void EmulatedUsb::Impl::vanished(UMockdevIoctlClient *client)
{
    std::lock_guard<std::mutex> lock(m);
    for (auto &interfaces : owner)
        for (auto &o : interfaces)
            if (o == client)
                o = nullptr;
    for (auto it = flying.begin(); it != flying.end();) {
        if (it->client == client) {
            release(*it);
            it = flying.erase(it);
        } else {
            ++it;
        }
    }
}

// When no testbed can be made, reason_ says so and testbed_ stays null, which makes plug do
// nothing. One handler serves every bridge node.
EmulatedUsb::EmulatedUsb() : impl_(std::make_unique<Impl>())
{
    UMockdevTestbed *testbed = umockdev_testbed_new();
    if (!testbed) {
        reason_ = "umockdev could not make a testbed";
        return;
    }
    testbed_ = testbed;
    impl_->handler = umockdev_ioctl_base_new();
    g_signal_connect(impl_->handler, "handle-ioctl", G_CALLBACK(onIoctl), impl_.get());
    g_signal_connect(impl_->handler, "client-vanished", G_CALLBACK(onVanished), impl_.get());
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, RootHub, &error)) {
        reason_ = std::string("umockdev refused the root hub: ") + (error ? error->message : "?");
        g_clear_error(&error);
    }
}

// URBs still queued at teardown have their references dropped here.
EmulatedUsb::~EmulatedUsb()
{
    if (testbed_)
        g_object_unref(static_cast<UMockdevTestbed *>(testbed_));
    if (impl_->handler)
        g_object_unref(impl_->handler);
    for (auto &f : impl_->flying)
        Impl::release(f);
}

// Grows every per-bridge vector under the lock, then plugs outside it, since plug takes the same
// non-recursive mutex. Returns the new bridge's index.
size_t EmulatedUsb::addBridge(BridgeSetup setup)
{
    size_t k;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->bridges.push_back(std::make_unique<Ft2232Bridge>(std::move(setup)));
        impl_->bridges.back()->setUsbTiming(impl_->timing);
        impl_->plugged.push_back(false);
        impl_->generation.push_back(0);
        impl_->devnum.push_back(0);
        impl_->elsewhere.push_back({false, false});
        impl_->busyClaims.push_back({0, 0});
        impl_->owner.push_back({nullptr, nullptr});
        impl_->records.emplace_back();
        k = impl_->bridges.size() - 1;
    }
    plug(k);
    return k;
}

size_t EmulatedUsb::bridgeCount() const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->bridges.size();
}

// Bridge 0 is "1-1"; the same text names the sysfs path that unplug removes.
std::string EmulatedUsb::port(size_t bridge) const
{
    return "1-" + std::to_string(bridge + 1);
}

// Each plug takes a new device number and generation, maps the new node to the bridge and clears
// the interface owners, so claims from an earlier plug do not carry over. Device number 3 gives
// node /dev/bus/usb/001/003; the serial line is left out when the setup has none.
void EmulatedUsb::plug(size_t k)
{
    if (!testbed_)
        return;
    auto *testbed = static_cast<UMockdevTestbed *>(testbed_);
    std::string record;
    std::string node;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        const int devnum = impl_->nextDevnum++;
        impl_->devnum[k] = devnum;
        ++impl_->generation[k];
        char number[8];
        std::snprintf(number, sizeof number, "%03d", devnum);
        node = std::string("/dev/bus/usb/001/") + number;
        impl_->nodes[node] = {k, impl_->generation[k]};
        impl_->owner[k] = {nullptr, nullptr};
        const Ft2232Bridge &b = *impl_->bridges[k];
        const BridgeSetup &s = b.setup();
        record = "P: /devices/usb1/" + port(k) + "\n" + "N: bus/usb/001/" + number + "\n"
            + "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\n" + "E: DEVNUM=" + number
            + "\n" + "E: DEVNAME=" + node + "\n" + "E: PRODUCT=403/6010/500\n" + "A: busnum=1\\n\n" + "A: devnum="
            + std::to_string(devnum) + "\\n\n" + "A: bConfigurationValue=1\\n\n" + "A: speed=12\\n\n"
            + "A: idVendor=0403\\n\n" + "A: idProduct=6010\\n\n" + "A: manufacturer=" + s.manufacturer + "\\n\n"
            + "A: product=" + s.product + "\\n\n" + (s.serial.empty() ? "" : "A: serial=" + s.serial + "\\n\n")
            + "H: descriptors=" + hex(b.descriptors()) + "\n";
        // Kept for description.
        impl_->records[k] = record;
    }
    // The handler goes on the node before the device appears, so that no
    // program can open the node without it.
    GError *error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, node.c_str(), impl_->handler, &error)) {
        reason_ = std::string("umockdev could not attach to ") + node + ": " + (error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
        reason_ = std::string("umockdev refused a bridge: ") + (error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    // Marked plugged only after both umockdev steps succeed; on failure reason_ holds the cause
    // and the bridge stays unplugged.
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->plugged[k] = true;
}

// Does nothing for an unknown or already unplugged bridge. Queued URBs are marked before the
// device goes, so a client waiting in reap gets -ESHUTDOWN for each, then ENODEV.
void EmulatedUsb::unplug(size_t k)
{
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        if (k >= impl_->bridges.size() || !impl_->plugged[k])
            return;
        impl_->plugged[k] = false;
        // What was in flight ends with the device (libusb learns of the
        // disconnect from these, as it would from the kernel).
        for (Impl::Flying &f : impl_->flying)
            if (f.bridge == k)
                f.gone = true;
    }
    auto *testbed = static_cast<UMockdevTestbed *>(testbed_);
    const std::string path = "/sys/devices/usb1/" + port(k);
    // Removing the device sends its "remove" uevent too.
    umockdev_testbed_remove_device(testbed, path.c_str());
}

// Only an unplugged bridge is plugged again, on a new node number.
void EmulatedUsb::replug(size_t k)
{
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        if (k >= impl_->bridges.size() || impl_->plugged[k])
            return;
    }
    plug(k);
}

bool EmulatedUsb::plugged(size_t k) const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return k < impl_->plugged.size() && impl_->plugged[k];
}

void EmulatedUsb::setUsbTiming(bool on)
{
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->timing = on;
    for (auto &b : impl_->bridges)
        b->setUsbTiming(on);
}

// One halt at the next transfer on that endpoint; stallOutAlways keeps halting 0x02 until it is
// turned off.
void EmulatedUsb::stallIn(size_t k)
{
    withBridge(k, [](Ft2232Bridge &b) { b.haltAtNextTransfer(0x81); });
}

void EmulatedUsb::stallOut(size_t k)
{
    withBridge(k, [](Ft2232Bridge &b) { b.haltAtNextTransfer(0x02); });
}

void EmulatedUsb::stallOutAlways(size_t k, bool on)
{
    withBridge(k, [on](Ft2232Bridge &b) {
        if (on)
            b.haltAtNextTransfer(0x02, true);
        else
            b.stopHalting(0x02);
    });
}

void EmulatedUsb::shortAnswer(size_t k, int bytes)
{
    withBridge(k, [bytes](Ft2232Bridge &b) { b.shortenNextAnswer(bytes); });
}

void EmulatedUsb::setSilent(size_t k, bool on)
{
    withBridge(k, [on](Ft2232Bridge &b) { b.setSilent(on); });
}

// An interface other than 0 or 1, or an unknown bridge, is ignored.
void EmulatedUsb::setClaimedElsewhere(size_t k, int interface, bool on)
{
    std::lock_guard<std::mutex> lock(impl_->m);
    if (k < impl_->elsewhere.size() && interface >= 0 && interface <= 1)
        impl_->elsewhere[k][static_cast<size_t>(interface)] = on;
}

// The number of next claims refused with EBUSY; 0 ends the refusals.
void EmulatedUsb::claimBusyFor(size_t k, int interface, int claims)
{
    std::lock_guard<std::mutex> lock(impl_->m);
    if (k < impl_->busyClaims.size() && interface >= 0 && interface <= 1)
        impl_->busyClaims[k][static_cast<size_t>(interface)] = claims;
}

// f runs under m, so it must not call EmulatedUsb methods that lock m again, which would deadlock
// on the non-recursive mutex.
void EmulatedUsb::withBridge(size_t k, const std::function<void(Ft2232Bridge &)> &f)
{
    std::lock_guard<std::mutex> lock(impl_->m);
    if (k < impl_->bridges.size())
        f(*impl_->bridges[k]);
}

// Submits and completions are written to path from here on, until endRecording.
bool EmulatedUsb::record(const std::string &path, std::string &error)
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->recorder.open(path, 1, error);
}

bool EmulatedUsb::endRecording(std::string &error)
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->recorder.close(error);
}

// The root hub's record and the records of the bridges plugged now, separated by blank lines.
std::string EmulatedUsb::description() const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    std::string text = RootHub;
    for (size_t k = 0; k < impl_->records.size(); ++k)
        if (impl_->plugged[k])
            text += "\n" + impl_->records[k];
    return text;
}

EmulatedUsb::Counters EmulatedUsb::counters() const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->counters;
}

std::string preloadList()
{
    std::string list;
    // A sanitizer runtime must be the first library of a process.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // A maps line's path starts at its first slash; anonymous mappings have none and are
        // passed over.
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        if (path.find("/libasan.so") != std::string::npos) {
            list = path;
            break;
        }
    }
    list += (list.empty() ? "" : ":") + std::string(UMOCKDEV_PRELOAD);
    if (const char *old = std::getenv("LD_PRELOAD"); old && *old) {
        std::string rest = old;
        if (rest.find("libumockdev-preload") == std::string::npos)
            list += ":" + rest;
    }
    return list;
}

// True when already running under the preload; false when the library cannot be read. Otherwise
// re-executes this program with the same arguments and the new LD_PRELOAD; execv returns only on
// failure, and then the answer is false.
bool ensurePreloaded(char **argv)
{
    if (const char *p = std::getenv("LD_PRELOAD"); p && std::strstr(p, "libumockdev-preload"))
        return true;
    if (access(UMOCKDEV_PRELOAD, R_OK) != 0)
        return false;
    const std::string list = preloadList();
    setenv("LD_PRELOAD", list.c_str(), 1);
    execv("/proc/self/exe", argv);
    return false;
}

} // namespace emulated
