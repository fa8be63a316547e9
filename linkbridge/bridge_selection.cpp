// Choosing among several bridges: the listing with serial numbers, port
// paths and who holds what, the open by serial number or port path, and the
// reason for the last failure.

#include "linkbridge/linkbridge.h"

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/last_error.h"
#include "linkbridge/library_state.h"
#include "linkbridge/wire_trace.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace linkbridge {
namespace {

void copyText(char (&to)[LINKBRIDGE_TEXT_SIZE], const std::string &from)
{
    const size_t n = std::min(from.size(), sizeof to - 1);
    std::memcpy(to, from.data(), n);
    std::memset(to + n, 0, sizeof to - n);
}

bool list(std::vector<ChannelListing> &channels)
{
    if (D2xxunit::Driver().listChannels(channels) != usb_status::Ok) {
        last_error::set("the USB bridges could not be listed");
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

std::string named(const ChannelListing &c)
{
    std::string text = "\"" + c.description + "\"";
    if (!c.serialNumber.empty())
        text += " " + c.serialNumber;
    if (!c.port.empty())
        text += " on USB port " + c.port;
    return text;
}

} // namespace
} // namespace linkbridge

using namespace linkbridge;

extern "C" {

int ListBridges(LinkBridgeInfo *out, int capacity)
{
    last_error::clear();
    std::vector<ChannelListing> channels;
    if (!list(channels))
        return -1;
    const int room = out ? std::max(capacity, 0) : 0;
    for (size_t i = 0; i < channels.size() && static_cast<int>(i) < room; ++i) {
        copyText(out[i].description, channels[i].description);
        copyText(out[i].serial, channels[i].serialNumber);
        copyText(out[i].port, channels[i].port);
        out[i].in_use = channels[i].inUse ? 1 : 0;
    }
    return static_cast<int>(channels.size());
}

int InitUsbBySelector(const char *selector)
{
    wire_trace::configure();
    last_error::clear();
    if (OpenFlag == 1 || Dsspi::PortAIsOpen) {
        Dsspi::ClosePort();
        OpenFlag = 0;
    }
    const std::string wanted = selector ? selector : "";
    std::vector<ChannelListing> channels;
    if (!list(channels))
        return -1;
    const int index = findSelected(channels, wanted);
    if (index < 0) {
        last_error::set("no USB bridge has the serial number or port \"" + wanted + "\"");
        return -10;
    }
    const ChannelListing chosen = channels[static_cast<size_t>(index)];
    if (chosen.inUse) {
        last_error::set(named(chosen) + " is in use by another program");
        return -11;
    }
    for (auto &entry : DeviceList)
        entry.clear();
    for (size_t i = 0; i < channels.size() && i < 20; ++i)
        DeviceList[i + 1] = channels[i].description;
    Dsspi::speed = 3;
    if (!Dsspi::Init_Controller_At(static_cast<uint32_t>(index))) {
        // Taken by another program between the listing and the open?
        std::vector<ChannelListing> again;
        if (D2xxunit::Driver().listChannels(again) == usb_status::Ok) {
            const int now = findSelected(again, wanted);
            if (now >= 0 && again[static_cast<size_t>(now)].inUse) {
                last_error::set(named(chosen) + " is in use by another program");
                return -11;
            }
        }
        last_error::setIfEmpty(named(chosen) + " could not be opened");
        return -1;
    }
    OpenFlag = 1;
    last_error::clear();
    return 20;
}

const char *LinkBridgeLastError(void)
{
    return last_error::text().c_str();
}

} // extern "C"
