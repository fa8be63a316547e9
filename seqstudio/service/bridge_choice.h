#pragma once
// Which module to connect to when several may be attached: from the bridge
// listing, the selector the user gave (a serial number or a USB port path,
// matched exactly) and the choice remembered from last time. No window: the
// command line reports a MustChoose as an error, the window program shows
// the candidates in a list and remembers what the user picks.

#include "linkbridge/linkbridge.h"

#include <string>
#include <vector>

namespace bridgechoice {

// The description of a module's channel; other FTDI channels are listed but
// are never candidates.
inline constexpr const char *ModuleDescription = "Dual RS232 A";

struct Choice {
    enum Kind {
        ByDescription,   // no or one module: InitUsb(ModuleDescription) as always
        BySelector,      // InitUsbBySelector(selector)
        MustChoose,      // several modules and nothing chosen: ask (candidates)
        UnknownSelector, // the given selector matches no listed bridge (reason, failure)
        InUse,           // the given selector's bridge is held by another program (reason, failure)
    } kind = ByDescription;
    std::string selector;
    std::string reason;        // in English, as the command line says it
    LinkBridgeFailure failure{}; // the same with the library's failure codes, for the window

    std::vector<LinkBridgeInfo> candidates; // the modules, in listing order
};

// The selector that names this module among `modules`: its serial number, or
// its port path when it has none or another module carries the same one
// (adapters without their own serial often share one).
std::string selectorOf(const LinkBridgeInfo &bridge, const std::vector<LinkBridgeInfo> &modules);

// `requested` (e.g. --bridge) wins and must match; otherwise a `remembered`
// selector that still names a listed module is taken; otherwise one module or
// none is opened by its description and several must be chosen from; when a
// module was remembered but is gone, even a single other one must be chosen.
Choice chooseBridge(const std::vector<LinkBridgeInfo> &listing, const std::string &requested,
                    const std::string &remembered = {});

// The listing through ListBridges; false with LinkBridgeLastError's reason.
bool listBridges(std::vector<LinkBridgeInfo> *listing, std::string *reason);

} // namespace bridgechoice
