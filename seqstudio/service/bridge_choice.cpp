/*
 * Decides which USB bridge to open from the bridge listing. An explicit request comes first. Next
 * comes the remembered selector, but only if it still names one of the module candidates.
 * Otherwise the caller either takes the module by description or must ask the user. A selector is
 * a serial number or a port name, and failures are packed into fixed-size LinkBridgeFailure
 * records.
 */
#include "service/bridge_choice.h"

#include <algorithm>
#include <cstring>

namespace bridgechoice {

namespace {

// An empty selector never names a bridge, even one whose serial or port is empty.
bool names(const LinkBridgeInfo &bridge, const std::string &selector)
{
    return !selector.empty() && (selector == bridge.serial || selector == bridge.port);
}

const LinkBridgeInfo *firstNamed(const std::vector<LinkBridgeInfo> &bridges, const std::string &selector)
{
    for (const LinkBridgeInfo &b : bridges)
        if (names(b, selector))
            return &b;
    return nullptr;
}

std::string describe(const LinkBridgeInfo &b)
{
    std::string text = std::string("\"") + b.description + "\"";
    if (b.serial[0])
        text += std::string(" serial ") + b.serial;
    if (b.port[0])
        text += std::string(" port ") + b.port;
    return text;
}

// Copies at most Size - 1 characters and zero-fills the rest, so the result is always terminated;
// for example, a 20-character string copied into char[16] keeps 15 characters.
template <size_t Size>
void copyText(char (&to)[Size], const std::string &from)
{
    const size_t n = std::min(from.size(), Size - 1);
    std::memcpy(to, from.data(), n);
    std::memset(to + n, 0, Size - n);
}

LinkBridgeFailure unknownSelector(const std::string &selector)
{
    LinkBridgeFailure f{};
    f.code = LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR;
    f.channel = -1;
    copyText(f.selector, selector);
    return f;
}

LinkBridgeFailure inUse(const LinkBridgeInfo &b)
{
    LinkBridgeFailure f{};
    f.code = LINKBRIDGE_FAILURE_IN_USE;
    f.channel = -1;
    copyText(f.description, b.description);
    copyText(f.serial, b.serial);
    copyText(f.port, b.port);
    return f;
}

} // namespace

// Uses the serial when it is non-empty and no more than one module has it, and the port otherwise;
// two modules that share a serial both get their port.
std::string selectorOf(const LinkBridgeInfo &bridge, const std::vector<LinkBridgeInfo> &modules)
{
    const std::string serial = bridge.serial;
    const auto sameSerial = [&serial](const LinkBridgeInfo &other) { return serial == other.serial; };
    const bool unique = std::count_if(modules.begin(), modules.end(), sameSerial) <= 1;
    return !serial.empty() && unique ? serial : std::string(bridge.port);
}

Choice chooseBridge(const std::vector<LinkBridgeInfo> &listing, const std::string &requested,
                    const std::string &remembered)
{
    Choice choice;
    for (const LinkBridgeInfo &b : listing)
        if (std::string(b.description) == ModuleDescription)
            choice.candidates.push_back(b);

    if (!requested.empty()) {
        // A request is matched against the whole listing, not only the candidates, so a bridge
        // with another description can still be named.
        const LinkBridgeInfo *named = firstNamed(listing, requested);
        if (!named) {
            choice.kind = Choice::UnknownSelector;
            choice.reason = "no bridge has the serial number or USB port \"" + requested + "\"";
            choice.failure = unknownSelector(requested);
        } else if (named->in_use) {
            choice.kind = Choice::InUse;
            choice.reason = describe(*named) + " is in use by another program";
            choice.failure = inUse(*named);
        } else {
            choice.kind = Choice::BySelector;
            choice.selector = requested;
        }
        return choice;
    }
    // The remembered selector counts only if it names one of the candidates.
    if (firstNamed(choice.candidates, remembered)) {
        choice.kind = Choice::BySelector;
        choice.selector = remembered;
        return choice;
    }
    // The remembered module is gone: another one is not taken silently in
    // its place (the next write would go into the module not chosen).
    const bool rememberedGone = !remembered.empty() && !choice.candidates.empty();
    // Example: with one candidate and nothing remembered the result is ByDescription, but if "X"
    // was remembered and is not present the result is MustChoose. With no candidates at all the
    // result is ByDescription.
    choice.kind = choice.candidates.size() > 1 || rememberedGone ? Choice::MustChoose : Choice::ByDescription;
    return choice;
}

// The listing is read in two passes, first the count and then the entries. A failure at either
// pass clears the output and stores the library's last error in `reason`.
bool listBridges(std::vector<LinkBridgeInfo> *listing, std::string *reason)
{
    listing->clear();
    const int count = ListBridges(nullptr, 0);
    if (count >= 0) {
        listing->resize(static_cast<size_t>(count));
        const int again = ListBridges(listing->data(), count);
        if (again >= 0) {
            // Plugged in or out between the two calls: keep what was filled.
            listing->resize(static_cast<size_t>(std::min(again, count)));
            return true;
        }
    }
    if (reason)
        *reason = LinkBridgeLastError();
    listing->clear();
    return false;
}

} // namespace bridgechoice
