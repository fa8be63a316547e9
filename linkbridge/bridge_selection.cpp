// Choosing among several bridges: the listing with serial numbers, port
// paths and who holds what, the open by serial number or port path, and the
// last failure with its code and arguments.

#include "linkbridge/linkbridge.h"

#include "linkbridge/device_operations.h"
#include "linkbridge/last_error.h"
#include "linkbridge/link_context.h"
#include "linkbridge/port_holder.h"
#include "linkbridge/wire_trace.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace linkbridge {
namespace {

template <size_t Size>
void copyText(char (&to)[Size], const std::string &from)
{
    const size_t n = std::min(from.size(), sizeof to - 1);
    std::memcpy(to, from.data(), n);
    std::memset(to + n, 0, sizeof to - n);
}

// The listing; false when the driver could not list (no failure recorded).
bool listQuietly(UsbDriver &driver, std::vector<ChannelListing> &channels)
{
    if (driver.listChannels(channels) != usb_status::Ok)
        return false;
    // A driver that cannot tell who holds a USB device: ask the system.
    for (ChannelListing &c : channels)
        if (c.inUse && c.holder.empty())
            c.holder = port_holder::holderOfUsbPort(c.port);
    return true;
}

bool list(LinkContext &c, std::vector<ChannelListing> &channels)
{
    if (!listQuietly(c.driver(), channels)) {
        c.openFailed(last_error::Failure(LINKBRIDGE_FAILURE_LISTING_FAILED));
        return false;
    }
    return true;
}

// First listed channel whose serial number or port path is the selector; on
// a two-channel bridge both channels share the port, and channel A comes first.
int findSelected(const std::vector<ChannelListing> &channels, const std::string &selector)
{
    if (selector.empty())
        return -1;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].serialNumber == selector || channels[i].port == selector)
            return static_cast<int>(i);
    return -1;
}

last_error::Failure about(int code, const ChannelListing &c)
{
    return last_error::Failure(code).about(c.description, c.serialNumber, c.port);
}

// In use, and by whom when the system can tell.
last_error::Failure inUse(const ChannelListing &c)
{
    return about(LINKBRIDGE_FAILURE_IN_USE, c).saying(c.holder);
}

} // namespace

void copyFailure(const last_error::Failure &f, LinkBridgeFailure *out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out);
    out->code = f.code;
    out->channel = f.channel;
    copyText(out->description, f.description);
    copyText(out->serial, f.serial);
    copyText(out->port, f.port);
    copyText(out->selector, f.selector);
    copyText(out->detail, f.detail);
}

namespace ops {
int initUsbBySelector(LinkContext &c, const char *selector)
{
    LinkStore &s = c.store();
    wire_trace::configure();
    c.clearOpenFailure();
    c.clearFault();
    if (s.openFlag == 1 || s.portOpen) {
        c.close();
        s.openFlag = 0;
    }
    const std::string wanted = selector ? selector : "";
    std::vector<ChannelListing> channels;
    if (!list(c, channels))
        return LINKBRIDGE_NOT_OPENED;
    const int index = findSelected(channels, wanted);
    if (index < 0) {
        c.openFailed(last_error::Failure(LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR).forSelector(wanted));
        return LINKBRIDGE_NO_BRIDGE;
    }
    const ChannelListing chosen = channels[static_cast<size_t>(index)];
    if (chosen.inUse) {
        c.openFailed(inUse(chosen));
        return LINKBRIDGE_IN_USE;
    }
    for (int i = 0; i < 21; ++i)
        s.deviceList[i].clear();
    for (size_t i = 0; i < channels.size() && i < 20; ++i)
        s.deviceList[i + 1] = channels[i].description;
    s.speed = 3;
    if (!c.openAt(static_cast<uint32_t>(index))) {
        // Taken by another program between the listing and the open?
        std::vector<ChannelListing> again;
        if (listQuietly(c.driver(), again)) {
            const int now = findSelected(again, wanted);
            if (now >= 0 && again[static_cast<size_t>(now)].inUse) {
                c.openFailed(inUse(again[static_cast<size_t>(now)]));
                return LINKBRIDGE_IN_USE;
            }
        }
        c.openFailed(about(LINKBRIDGE_FAILURE_BRIDGE_NOT_OPENED, chosen), true);
        return LINKBRIDGE_NOT_OPENED;
    }
    s.openFlag = 1;
    c.clearOpenFailure();
    return LINKBRIDGE_OPENED;
}

} // namespace ops
} // namespace linkbridge

using namespace linkbridge;

extern "C" {

int ListBridges(LinkBridgeInfo *out, int capacity)
{
    last_error::clear();
    std::vector<ChannelListing> channels;
    if (!list(currentContext(), channels))
        return LINKBRIDGE_LIST_FAILED;
    const int room = out ? std::max(capacity, 0) : 0;
    for (size_t i = 0; i < channels.size() && static_cast<int>(i) < room; ++i) {
        copyText(out[i].description, channels[i].description);
        copyText(out[i].serial, channels[i].serialNumber);
        copyText(out[i].port, channels[i].port);
        // Held by this program (another of its links) is not "in use by another program".
        out[i].in_use = channels[i].inUse && !channels[i].heldHere ? 1 : 0;
    }
    return static_cast<int>(channels.size());
}

int InitUsbBySelector(const char *selector)
{
    return ops::initUsbBySelector(currentContext(), selector);
}

int LinkBridgeLastFailure(LinkBridgeFailure *out)
{
    const last_error::Failure &f = last_error::failure();
    copyFailure(f, out);
    return f.code;
}

const char *LinkBridgeLastError(void)
{
    return last_error::text().c_str();
}

} // extern "C"
