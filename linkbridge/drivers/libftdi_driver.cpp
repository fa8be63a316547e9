#include "linkbridge/drivers/libftdi_driver.h"

#include "linkbridge/drivers/try_briefly.h"
#include "linkbridge/wire_trace.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace linkbridge {

namespace status = usb_status;

std::vector<UsbBridgeInfo> readBridges(BridgeStringSource &usb)
{
    std::vector<UsbBridgeInfo> infos;
    std::vector<std::string> notes;
    for (size_t b = 0; b < usb.count(); ++b) {
        UsbBridgeInfo info;
        std::string error;
        info.stringsReadable = usb.product(b, info.product, error);
        if (!info.stringsReadable) {
            info.product.clear();
            notes.push_back("USB bridge " + usb.name(b) + ": product string unreadable, bridge skipped: " + error);
        } else if (!usb.serialNumber(b, info.serialNumber, error)) {
            info.serialNumber.clear();
            notes.push_back("USB bridge " + usb.name(b) + " \"" + info.product
                            + "\": no serial number string, taken as empty: " + error);
        }
        info.channels = usb.channels(b);
        info.port = usb.port(b);
        infos.push_back(std::move(info));
    }
    // A connection attempt lists several times; say it once while it stays so.
    static std::mutex lock; // links on several threads list at once
    static std::vector<std::string> lastNotes;
    const std::lock_guard<std::mutex> hold(lock);
    if (!wire_trace::on()) {
        lastNotes.clear();
    } else if (notes != lastNotes) {
        for (const std::string &note : notes)
            wire_trace::note(note.c_str());
        lastNotes = std::move(notes);
    }
    return infos;
}

std::vector<ChannelEntry> channelEntries(const std::vector<UsbBridgeInfo> &bridges)
{
    std::vector<ChannelEntry> entries;
    for (size_t b = 0; b < bridges.size(); ++b) {
        const UsbBridgeInfo &bridge = bridges[b];
        const int channels = std::clamp(bridge.channels, 1, 4);
        for (int c = 0; c < channels; ++c) {
            ChannelEntry e;
            e.bridge = b;
            e.channel = c;
            e.readable = bridge.stringsReadable;
            e.port = bridge.port;
            if (channels == 1) {
                e.description = bridge.product;
                e.serialNumber = bridge.serialNumber;
            } else {
                const char letter = static_cast<char>('A' + c);
                e.description = bridge.product + ' ' + letter;
                e.serialNumber = bridge.serialNumber + letter;
            }
            if (!e.readable) {
                e.description.clear();
                e.serialNumber.clear();
            }
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

namespace {

// "1-4.2": bus 1, port 4 of the root hub, port 2 of the hub behind it.
std::string portPath(libusb_device *device)
{
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string path = std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < depth; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

// libusb's name for why this channel cannot be taken ("LIBUSB_ERROR_ACCESS",
// "LIBUSB_ERROR_BUSY"), "" when it could be: libftdi1's own error text does
// not say. A channel is held when its interface is claimed; the kernel's
// serial driver does not count, libftdi1 detaches it.
std::string libusbReason(libusb_device *device, int interface)
{
    libusb_device_handle *handle = nullptr;
    if (const int result = libusb_open(device, &handle); result != 0)
        return libusb_error_name(result);
    std::string reason;
    if (libusb_kernel_driver_active(handle, interface) != 1) {
        const int result = tryBriefly(
            kClaimTries, kClaimPause, [&] { return libusb_claim_interface(handle, interface); },
            [](int r) { return r == LIBUSB_ERROR_BUSY; });
        if (result == 0)
            libusb_release_interface(handle, interface);
        else
            reason = libusb_error_name(result);
    }
    libusb_close(handle);
    return reason;
}

// ftdi_usb_open_dev, tried again while its claim of the channel fails (-5)
// for the instant of another program's in-use test.
int openClaimingPatiently(ftdi_context *context, libusb_device *device)
{
    constexpr int ClaimFailed = -5;
    return tryBriefly(
        kClaimTries, kClaimPause, [&] { return ftdi_usb_open_dev(context, device); },
        [](int r) { return r == ClaimFailed; });
}

// A libftdi1 context, or nullptr. Its libusb_init can fail for a moment
// (the hotplug monitor's socket is being set up by another process starting
// at the same time): try again briefly before USB counts as unreachable.
ftdi_context *newContext()
{
    return tryBriefly(
        3, std::chrono::milliseconds(20), [] { return ftdi_new(); }, [](ftdi_context *c) { return c == nullptr; });
}

// The attached FTDI bridges with a reference on each libusb device. The
// devices belong to the libusb context of `context`: a device opened from
// this list must be opened through that same context, which must then outlive
// the open handle (freeing a context closes its libusb session under any
// handle still open on it).
struct BridgeList {
    ftdi_context *context;
    bool ownsContext;
    ftdi_device_list *list = nullptr;
    std::vector<libusb_device *> devices;
    std::vector<UsbBridgeInfo> infos;
    bool ok = false;

    // Lists through `shared` when given (the caller keeps it), else through a
    // context of its own.
    explicit BridgeList(ftdi_context *shared = nullptr)
        : context(shared ? shared : newContext()), ownsContext(shared == nullptr)
    {
        if (!context)
            return;
        // Vendor and product 0 make libftdi1 look for FTDI's own ids only
        // (0403:6001, 6010, 6011, 6014, 6015): a bridge whose EEPROM gives it
        // another vendor or product id is not listed. Among those, the
        // description alone picks the module's channel, as with the vendor
        // driver.
        if (ftdi_usb_find_all(context, &list, 0, 0) < 0)
            return;
        ok = true;
        for (ftdi_device_list *d = list; d; d = d->next)
            devices.push_back(d->dev);
        Strings strings(*this);
        infos = readBridges(strings);
    }
    ~BridgeList()
    {
        if (list)
            ftdi_list_free(&list);
        if (context && ownsContext)
            ftdi_free(context);
    }
    BridgeList(const BridgeList &) = delete;
    BridgeList &operator=(const BridgeList &) = delete;

private:
    // The strings as libftdi1 reads them, one string per call: asking for the
    // serial number in the same call would fail the product string with it.
    struct Strings : BridgeStringSource {
        BridgeList &list;
        explicit Strings(BridgeList &l) : list(l) {}
        size_t count() const override { return list.devices.size(); }
        std::string name(size_t b) const override
        {
            libusb_device_descriptor descriptor{};
            libusb_get_device_descriptor(list.devices[b], &descriptor);
            char text[64];
            std::snprintf(text, sizeof text, "%04x:%04x on bus %u address %u", descriptor.idVendor,
                          descriptor.idProduct, libusb_get_bus_number(list.devices[b]),
                          libusb_get_device_address(list.devices[b]));
            return text;
        }
        bool product(size_t b, std::string &text, std::string &error) override
        {
            char buffer[128] = {};
            if (ftdi_usb_get_strings(list.context, list.devices[b], nullptr, 0, buffer, sizeof buffer, nullptr, 0)
                == 0) {
                text = buffer;
                return true;
            }
            error = ftdi_get_error_string(list.context);
            // libftdi1 only says that the open failed; libusb says why (no
            // permission: LIBUSB_ERROR_ACCESS; in use: LIBUSB_ERROR_BUSY).
            libusb_device_handle *handle = nullptr;
            if (const int result = libusb_open(list.devices[b], &handle); result != 0)
                error += std::string(" (") + libusb_error_name(result) + ")";
            else
                libusb_close(handle);
            return false;
        }
        bool serialNumber(size_t b, std::string &text, std::string &error) override
        {
            char buffer[128] = {};
            if (ftdi_usb_get_strings(list.context, list.devices[b], nullptr, 0, nullptr, 0, buffer, sizeof buffer)
                == 0) {
                text = buffer;
                return true;
            }
            error = ftdi_get_error_string(list.context);
            return false;
        }
        std::string port(size_t b) const override
        {
            return portPath(list.devices[b]);
        }
        int channels(size_t b) override
        {
            int interfaces = 1;
            libusb_config_descriptor *config = nullptr;
            if (libusb_get_config_descriptor(list.devices[b], 0, &config) == 0 && config) {
                interfaces = config->bNumInterfaces;
                libusb_free_config_descriptor(config);
            }
            return interfaces;
        }
    };
};

// The channels the drivers of this process hold open ("port/channel"), so
// that a listing through another driver of the process (another link) tells
// them from channels another program holds.
std::mutex heldHereLock;
std::vector<std::string> &heldHere()
{
    static std::vector<std::string> channels;
    return channels;
}
std::string channelKey(const std::string &port, int channel)
{
    return port + "/" + std::to_string(channel);
}
bool isHeldHere(const std::string &key)
{
    const std::lock_guard<std::mutex> hold(heldHereLock);
    const auto &held = heldHere();
    return std::find(held.begin(), held.end(), key) != held.end();
}
void noteHeldHere(const std::string &key, bool held)
{
    const std::lock_guard<std::mutex> hold(heldHereLock);
    auto &channels = heldHere();
    if (held)
        channels.push_back(key);
    else if (auto it = std::find(channels.begin(), channels.end(), key); it != channels.end())
        channels.erase(it);
}

// Longest wait of one USB transfer: a bridge that stops answering must not
// outlast the link's one-second wait limit (libftdi1's default is five).
constexpr int TransferTimeoutMs = 1000;

// libftdi1's control calls return codes of their own: only success counts.
UsbStatus fromResult(int result)
{
    return result < 0 ? status::IoError : status::Ok;
}

// A libusb error code as the status that names it.
UsbStatus fromLibusb(int result)
{
    switch (result) {
    case 0: return status::Ok;
    case LIBUSB_ERROR_NO_DEVICE: return status::Unplugged;
    case LIBUSB_ERROR_TIMEOUT: return status::TimedOut;
    case LIBUSB_ERROR_PIPE: return status::Stalled;
    default: return result < 0 ? status::IoError : status::Ok;
    }
}

} // namespace

LibftdiDriver::LibftdiDriver() = default;

LibftdiDriver::~LibftdiDriver()
{
    close();
}

bool LibftdiDriver::refresh()
{
    BridgeList bridges;
    if (!bridges.ok) {
        entries_.clear();
        return false;
    }
    entries_ = channelEntries(bridges.infos);
    return true;
}

UsbStatus LibftdiDriver::deviceCount(uint32_t &count)
{
    count = 0;
    if (!refresh())
        return status::OtherError;
    count = static_cast<uint32_t>(entries_.size());
    return status::Ok;
}

UsbStatus LibftdiDriver::deviceDescription(uint32_t index, std::string &description)
{
    if (index >= entries_.size())
        return status::DeviceNotFound;
    if (!entries_[index].readable)
        return status::OtherError;
    description = entries_[index].description;
    return status::Ok;
}

UsbStatus LibftdiDriver::deviceSerialNumber(uint32_t index, std::string &serial)
{
    if (index >= entries_.size())
        return status::DeviceNotFound;
    if (!entries_[index].readable)
        return status::OtherError;
    serial = entries_[index].serialNumber;
    return status::Ok;
}

UsbStatus LibftdiDriver::listChannels(std::vector<ChannelListing> &channels)
{
    channels.clear();
    BridgeList bridges;
    if (!bridges.ok) {
        entries_.clear();
        return status::OtherError;
    }
    entries_ = channelEntries(bridges.infos);
    for (const ChannelEntry &e : entries_) {
        ChannelListing c{e.description, e.serialNumber, e.port, false};
        const bool ours = handle_ && e.port == openPort_ && e.channel == openChannel_;
        if (!ours && isHeldHere(channelKey(e.port, e.channel))) {
            c.inUse = c.heldHere = true;
            c.holder = "this program";
        } else if (e.readable && !ours) {
            c.inUse = libusbReason(bridges.devices[e.bridge], e.channel) == "LIBUSB_ERROR_BUSY";
        }
        channels.push_back(std::move(c));
    }
    return status::Ok;
}

bool LibftdiDriver::dropHostBytes()
{
    if (!handle_)
        return false;
    const bool any = !pending_.empty() || handle_->readbuffer_remaining > 0;
    pending_.clear();
    handle_->readbuffer_remaining = 0;
    return any;
}

UsbStatus LibftdiDriver::openEntry(size_t entry)
{
    close();
    openError_.clear();
    ftdi_context *context = newContext();
    if (!context)
        return status::OtherError;
    const UsbStatus s = openEntryOn(context, entry);
    if (s != status::Ok) {
        ftdi_free(context);
        return s;
    }
    context->usb_read_timeout = TransferTimeoutMs;
    context->usb_write_timeout = TransferTimeoutMs;
    handle_ = context;
    pending_.clear();
    openPort_ = entries_[entry].port;
    openChannel_ = entries_[entry].channel;
    noteHeldHere(channelKey(openPort_, openChannel_), true);
    return status::Ok;
}

UsbStatus LibftdiDriver::openEntryOn(ftdi_context *context, size_t entry)
{
    // Listed through the context that keeps the handle (see BridgeList).
    BridgeList bridges(context);
    if (!bridges.ok) {
        openError_ = std::string("USB could not be listed: ") + ftdi_get_error_string(context);
        return status::DeviceNotFound;
    }
    // The list may have changed since it was read: match again by position.
    const std::vector<ChannelEntry> now = channelEntries(bridges.infos);
    if (entry >= now.size() || entry >= entries_.size() || now[entry].description != entries_[entry].description
        || now[entry].port != entries_[entry].port) {
        openError_ = "the bridge was unplugged or replaced since it was listed";
        return status::DeviceNotFound;
    }
    // The channel is chosen before the open: it decides the USB interface
    // claimed (and the serial driver detached from it) and the endpoints.
    const auto channelInterface = static_cast<ftdi_interface>(INTERFACE_A + now[entry].channel);
    libusb_device *device = bridges.devices[now[entry].bridge];
    if (ftdi_set_interface(context, channelInterface) < 0 || openClaimingPatiently(context, device) < 0) {
        // libftdi1's text says which step failed (open, claim, reset, ...),
        // libusb's error name why (no permission, held by another program).
        openError_ = "\"" + now[entry].description + "\" on USB port " + now[entry].port + ": "
            + ftdi_get_error_string(context);
        if (const std::string reason = libusbReason(device, now[entry].channel); !reason.empty())
            openError_ += " (" + reason + ")";
        return status::DeviceNotOpened;
    }
    return status::Ok;
}

UsbStatus LibftdiDriver::openByDescription(const std::string &description)
{
    if (!refresh())
        return status::DeviceNotFound;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].readable && entries_[i].description == description)
            return openEntry(i);
    return status::DeviceNotFound;
}

UsbStatus LibftdiDriver::openBySerialNumber(const std::string &serial)
{
    if (!refresh())
        return status::DeviceNotFound;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].readable && entries_[i].serialNumber == serial)
            return openEntry(i);
    return status::DeviceNotFound;
}

UsbStatus LibftdiDriver::openByIndex(uint32_t index)
{
    if (!refresh() || index >= entries_.size()) {
        openError_ = "no channel " + std::to_string(index) + " is listed";
        return status::DeviceNotFound;
    }
    return openEntry(index);
}

UsbStatus LibftdiDriver::close()
{
    if (!handle_)
        return status::InvalidHandle;
    if (!submitted_.empty()) {
        std::vector<WriteOutcome> unused;
        completeWrites(unused);
    }
    ftdi_usb_close(handle_);
    ftdi_free(handle_);
    handle_ = nullptr;
    pending_.clear();
    noteHeldHere(channelKey(openPort_, openChannel_), false);
    openPort_.clear();
    openChannel_ = -1;
    return status::Ok;
}

UsbStatus LibftdiDriver::transferStatus(int result, unsigned char endpoint)
{
    if (result == LIBUSB_ERROR_PIPE && handle_ && handle_->usb_dev) {
        const int cleared = libusb_clear_halt(handle_->usb_dev, endpoint);
        wire_trace::note(cleared == 0 ? "endpoint stalled, halt cleared" : "endpoint stalled, halt not cleared");
        if (cleared == 0) {
            ++haltsCleared_;
            return status::Ok;
        }
        return fromLibusb(cleared == LIBUSB_ERROR_NO_DEVICE ? cleared : result);
    }
    return fromLibusb(result);
}

UsbStatus LibftdiDriver::fill(uint32_t most)
{
    if (!handle_)
        return status::InvalidHandle;
    uint8_t chunk[4096];
    // libftdi1 returns libusb's code when the transfer fails. A stall is
    // cleared and the read made once more: the answer is still in the bridge.
    for (int attempt = 0;; ++attempt) {
        const int got = ftdi_read_data(handle_, chunk, static_cast<int>(std::min<uint32_t>(most, sizeof chunk)));
        if (got >= 0) {
            pending_.insert(pending_.end(), chunk, chunk + got);
            return status::Ok;
        }
        const UsbStatus s = transferStatus(got, static_cast<unsigned char>(handle_->out_ep));
        if (s != status::Ok)
            return s;
        if (attempt == 1)
            return status::Stalled;
    }
}

UsbStatus LibftdiDriver::queueStatus(uint32_t &bytesWaiting)
{
    bytesWaiting = 0;
    // Only the opening and the synchronisation ask: they may wait a latency
    // period or two for whatever comes.
    const UsbStatus s = fill(4096);
    bytesWaiting = static_cast<uint32_t>(pending_.size());
    return s;
}

UsbStatus LibftdiDriver::read(uint8_t *buffer, uint32_t wanted, uint32_t &got)
{
    got = 0;
    if (!handle_)
        return status::InvalidHandle;
    if (pending_.size() < wanted) {
        if (const UsbStatus s = fill(static_cast<uint32_t>(wanted - pending_.size())); s != status::Ok)
            return s;
    }
    got = static_cast<uint32_t>(std::min<size_t>(wanted, pending_.size()));
    std::copy_n(pending_.begin(), got, buffer);
    pending_.erase(pending_.begin(), pending_.begin() + got);
    return status::Ok;
}

UsbStatus LibftdiDriver::write(const uint8_t *data, uint32_t count, uint32_t &accepted)
{
    accepted = 0;
    if (!handle_ || !handle_->usb_dev)
        return status::InvalidHandle;
    // libftdi1's write says only that it failed (-1), neither why nor how
    // much went out: the same bulk transfers made here keep both. (libftdi1
    // calls the endpoint towards the bridge in_ep.)
    const auto endpoint = static_cast<unsigned char>(handle_->in_ep);
    const int chunk = handle_->writebuffer_chunksize > 0 ? static_cast<int>(handle_->writebuffer_chunksize) : 4096;
    bool retried = false;
    while (accepted < count) {
        const int size = static_cast<int>(std::min<uint32_t>(count - accepted, static_cast<uint32_t>(chunk)));
        int done = 0;
        const int result = libusb_bulk_transfer(handle_->usb_dev, endpoint, const_cast<uint8_t *>(data + accepted),
                                                size, &done, handle_->usb_write_timeout);
        accepted += static_cast<uint32_t>(std::max(done, 0));
        if (result == 0)
            continue;
        const UsbStatus s = transferStatus(result, endpoint);
        if (s != status::Ok)
            return s;
        // The halt is cleared: what the bridge did not take goes once more.
        if (retried)
            return status::Stalled;
        retried = true;
    }
    return status::Ok;
}

namespace {

void LIBUSB_CALL writeDone(libusb_transfer *transfer)
{
    *static_cast<bool *>(transfer->user_data) = true;
}

int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t NsPerMs = 1'000'000;

} // namespace

void LibftdiDriver::submitWrite(const uint8_t *data, uint32_t count)
{
    auto entry = std::make_unique<Submitted>();
    entry->data.assign(data, data + count);
    // A write that cannot be one transfer, or that queues behind one that
    // could not be submitted, goes out in completeWrites, waited for there,
    // so that the order holds.
    const bool behindUnsubmitted =
        std::any_of(submitted_.begin(), submitted_.end(), [](const auto &e) { return e->transfer == nullptr; });
    const uint32_t chunk = handle_ && handle_->writebuffer_chunksize > 0 ? handle_->writebuffer_chunksize : 4096;
    if (handle_ && handle_->usb_dev && !behindUnsubmitted && count <= chunk) {
        if (libusb_transfer *t = libusb_alloc_transfer(0)) {
            // No libusb time-out: completeWrites keeps one for the batch and
            // cancels from the last transfer back, so that none starts after
            // an earlier one gave up. (libftdi1 calls the endpoint towards
            // the bridge in_ep.)
            libusb_fill_bulk_transfer(t, handle_->usb_dev, static_cast<unsigned char>(handle_->in_ep),
                                      entry->data.data(), static_cast<int>(count), writeDone, &entry->done, 0);
            if (libusb_submit_transfer(t) == 0)
                entry->transfer = t;
            else
                libusb_free_transfer(t);
        }
    }
    submitted_.push_back(std::move(entry));
}

bool LibftdiDriver::awaitDone(const Submitted &entry, int64_t end)
{
    while (!entry.done) {
        const int64_t now = steadyNow();
        if (now >= end || !handle_)
            return false;
        const int64_t wait = std::min<int64_t>(end - now, 100 * NsPerMs);
        timeval tv{static_cast<time_t>(wait / 1'000'000'000), static_cast<suseconds_t>((wait % 1'000'000'000) / 1000)};
        libusb_handle_events_timeout_completed(handle_->usb_ctx, &tv, nullptr);
    }
    return true;
}

void LibftdiDriver::takeBackFrom(size_t first)
{
    // The last first: a transfer queued behind one being cancelled must not
    // get its turn on the endpoint.
    for (size_t j = submitted_.size(); j-- > first;)
        if (submitted_[j]->transfer && !submitted_[j]->done)
            libusb_cancel_transfer(submitted_[j]->transfer);
    const int64_t grace = steadyNow() + TransferTimeoutMs * NsPerMs;
    for (size_t j = first; j < submitted_.size(); ++j)
        if (submitted_[j]->transfer)
            awaitDone(*submitted_[j], grace);
}

WriteOutcome LibftdiDriver::outcomeOf(Submitted &s)
{
    WriteOutcome o;
    o.count = static_cast<uint32_t>(s.data.size());
    if (s.transfer && !s.done) {
        o.status = status::IoError; // its cancellation never came back
        return o;
    }
    const int state = s.transfer ? s.transfer->status : -1;
    o.accepted = s.transfer ? static_cast<uint32_t>(std::max(s.transfer->actual_length, 0)) : 0;
    if (state == LIBUSB_TRANSFER_COMPLETED && o.accepted == o.count)
        return o;
    if (s.timedOut) {
        o.status = status::TimedOut;
        return o;
    }
    switch (state) {
    case LIBUSB_TRANSFER_NO_DEVICE:
        o.status = status::Unplugged;
        return o;
    case LIBUSB_TRANSFER_STALL:
        // The halt is cleared (once a batch: the transfers queued behind the
        // one that stalled met the same halt); the rest may then go again.
        if (!haltClearedInBatch_) {
            const UsbStatus cleared = transferStatus(LIBUSB_ERROR_PIPE, static_cast<unsigned char>(handle_->in_ep));
            if (cleared != status::Ok) {
                o.status = cleared;
                return o;
            }
            haltClearedInBatch_ = true;
        }
        break;
    case -1:                          // never submitted
    case LIBUSB_TRANSFER_COMPLETED:   // taken only in part
    case LIBUSB_TRANSFER_CANCELLED:   // taken back behind a failed one
        break;
    default:
        o.status = status::IoError;
        return o;
    }
    o.takenBack = true;
    return o;
}

void LibftdiDriver::completeWrites(std::vector<WriteOutcome> &outcomes)
{
    outcomes.clear();
    haltClearedInBatch_ = false;
    const int64_t end = steadyNow() + TransferTimeoutMs * NsPerMs;
    // Once one write has not gone out whole, every later one is taken back.
    bool takenBack = false;
    for (size_t i = 0; i < submitted_.size(); ++i) {
        Submitted &s = *submitted_[i];
        if (!takenBack && s.transfer && !awaitDone(s, end)) {
            s.timedOut = true;
            takeBackFrom(i);
            takenBack = true;
        }
        const bool whole = s.transfer && s.done && s.transfer->status == LIBUSB_TRANSFER_COMPLETED
                           && s.transfer->actual_length == s.transfer->length;
        if (!whole && !takenBack) {
            takeBackFrom(i + 1);
            takenBack = true;
        }
        outcomes.push_back(outcomeOf(s));
    }
    for (auto &e : submitted_) {
        if (!e->transfer)
            continue;
        if (e->done)
            libusb_free_transfer(e->transfer);
        else
            abandoned_.push_back(std::move(e)); // a late callback must still find its memory
    }
    submitted_.clear();
}

UsbStatus LibftdiDriver::setLatencyTimer(uint8_t milliseconds)
{
    return handle_ ? fromResult(ftdi_set_latency_timer(handle_, milliseconds)) : status::InvalidHandle;
}

UsbStatus LibftdiDriver::setBitMode(uint8_t mask, uint8_t mode)
{
    // The vendor's mode numbers (0 reset, 2 MPSSE, ...) are libftdi's too.
    return handle_ ? fromResult(ftdi_set_bitmode(handle_, mask, mode)) : status::InvalidHandle;
}

UsbStatus LibftdiDriver::resetDevice()
{
    return handle_ ? fromResult(ftdi_usb_reset(handle_)) : status::InvalidHandle;
}

UsbStatus LibftdiDriver::purge(uint32_t mask)
{
    if (!handle_)
        return status::InvalidHandle;
    if (mask & 1) {
        pending_.clear();
        if (ftdi_tciflush(handle_) < 0)
            return status::IoError;
    }
    if ((mask & 2) && ftdi_tcoflush(handle_) < 0)
        return status::IoError;
    return status::Ok;
}

UsbStatus LibftdiDriver::setRts(bool on)
{
    return handle_ ? fromResult(ftdi_setrts(handle_, on ? 1 : 0)) : status::InvalidHandle;
}

UsbStatus LibftdiDriver::setDtr(bool on)
{
    return handle_ ? fromResult(ftdi_setdtr(handle_, on ? 1 : 0)) : status::InvalidHandle;
}

UsbStatus LibftdiDriver::setBaudRate(uint32_t baud)
{
    return handle_ ? fromResult(ftdi_set_baudrate(handle_, static_cast<int>(baud))) : status::InvalidHandle;
}

UsbStatus LibftdiDriver::setDataCharacteristics(uint8_t bits, uint8_t stopBits, uint8_t parity)
{
    if (!handle_)
        return status::InvalidHandle;
    if ((bits != 7 && bits != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
        return status::InvalidParameter;
    return fromResult(ftdi_set_line_property(handle_, static_cast<ftdi_bits_type>(bits),
                                             stopBits == 0 ? STOP_BIT_1 : STOP_BIT_2,
                                             static_cast<ftdi_parity_type>(parity)));
}

UsbStatus LibftdiDriver::setFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff)
{
    if (!handle_)
        return status::InvalidHandle;
    if (mode == SIO_XON_XOFF_HS)
        return fromResult(ftdi_setflowctrl_xonxoff(handle_, xon, xoff));
    return fromResult(ftdi_setflowctrl(handle_, mode));
}

UsbStatus LibftdiDriver::modemStatus(uint32_t &modem)
{
    if (!handle_)
        return status::InvalidHandle;
    unsigned short value = 0;
    const int result = ftdi_poll_modem_status(handle_, &value);
    modem = value;
    return fromResult(result);
}

UsbStatus LibftdiDriver::setChars(uint8_t eventChar, bool eventOn, uint8_t errorChar, bool errorOn)
{
    if (!handle_)
        return status::InvalidHandle;
    if (ftdi_set_event_char(handle_, eventChar, eventOn) < 0)
        return status::IoError;
    return fromResult(ftdi_set_error_char(handle_, errorChar, errorOn));
}

UsbStatus LibftdiDriver::setTimeouts(uint32_t readMs, uint32_t writeMs)
{
    if (!handle_)
        return status::InvalidHandle;
    handle_->usb_read_timeout = static_cast<int>(readMs);
    handle_->usb_write_timeout = static_cast<int>(writeMs);
    return status::Ok;
}

UsbStatus LibftdiDriver::latencyTimer(uint8_t &milliseconds)
{
    if (!handle_)
        return status::InvalidHandle;
    unsigned char value = 0;
    const int result = ftdi_get_latency_timer(handle_, &value);
    milliseconds = value;
    return fromResult(result);
}

UsbStatus LibftdiDriver::bitMode(uint8_t &pins)
{
    if (!handle_)
        return status::InvalidHandle;
    unsigned char value = 0;
    const int result = ftdi_read_pins(handle_, &value);
    pins = value;
    return fromResult(result);
}

UsbStatus LibftdiDriver::setUsbParameters(uint32_t inSize, uint32_t outSize)
{
    if (!handle_)
        return status::InvalidHandle;
    if (ftdi_read_data_set_chunksize(handle_, inSize) < 0)
        return status::IoError;
    return fromResult(ftdi_write_data_set_chunksize(handle_, outSize));
}

UsbStatus LibftdiDriver::eepromRead(BridgeEepromData &data)
{
    if (!handle_)
        return status::InvalidHandle;
    if (ftdi_read_eeprom(handle_) < 0 || ftdi_eeprom_decode(handle_, 0) < 0)
        return status::IoError;
    int vendor = 0, product = 0;
    ftdi_get_eeprom_value(handle_, VENDOR_ID, &vendor);
    ftdi_get_eeprom_value(handle_, PRODUCT_ID, &product);
    data.vendorId = static_cast<uint16_t>(vendor);
    data.productId = static_cast<uint16_t>(product);
    char manufacturer[128] = {}, description[128] = {}, serial[128] = {};
    if (ftdi_eeprom_get_strings(handle_, manufacturer, sizeof manufacturer, description, sizeof description,
                                serial, sizeof serial) < 0)
        return status::IoError;
    data.manufacturer = manufacturer;
    data.description = description;
    data.serialNumber = serial;
    return status::Ok;
}

UsbStatus LibftdiDriver::eepromReadWord(uint32_t wordAddress, uint16_t &value)
{
    if (!handle_)
        return status::InvalidHandle;
    unsigned short word = 0;
    const int result = ftdi_read_eeprom_location(handle_, static_cast<int>(wordAddress), &word);
    value = word;
    return fromResult(result);
}

UsbStatus LibftdiDriver::eepromWriteWord(uint32_t wordAddress, uint16_t value)
{
    return handle_ ? fromResult(ftdi_write_eeprom_location(handle_, static_cast<int>(wordAddress), value))
                   : status::InvalidHandle;
}

UsbStatus LibftdiDriver::eepromErase()
{
    return handle_ ? fromResult(ftdi_erase_eeprom(handle_)) : status::InvalidHandle;
}

} // namespace linkbridge
