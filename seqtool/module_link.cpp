#include "module_link.h"

#include "service/bridge_choice.h"
#include "linkbridge/linkbridge.h"

#include <QByteArray>
#include <QDir>

#include <cstdio>
#include <cstring>

const char *const kLinkOptionsHelp =
    "  --simulate[=ADDRESS]  use the simulated module (chip at ADDRESS 1..3, default\n"
    "                        1), its EEPROM kept in simulated-module.eeprom in the\n"
    "                        current folder; without it the USB bridge\n"
    "  --bridge SELECTOR     the module whose serial number or USB port path is\n"
    "                        SELECTOR (as `seqtool list` shows them); needed when\n"
    "                        several modules are attached\n";

LinkOptionResult takeLinkOption(const char *command, int argc, char **argv, int &i, LinkOptions &options,
                                bool allowBridge)
{
    const char *arg = argv[i];
    if (!std::strcmp(arg, "--simulate")) {
        options.simulate = 1;
        return LinkOptionResult::Taken;
    }
    if (!std::strncmp(arg, "--simulate=", 11)) {
        const char *v = arg + 11;
        if (std::strlen(v) != 1 || v[0] < '1' || v[0] > '3') {
            std::fprintf(stderr, "seqtool %s: --simulate takes a chip address 1, 2 or 3, not '%s' (try --help)\n",
                         command, v);
            return LinkOptionResult::UsageError;
        }
        options.simulate = v[0] - '0';
        return LinkOptionResult::Taken;
    }
    if (!allowBridge)
        return LinkOptionResult::NotLinkOption;
    const char *value = nullptr;
    if (!std::strcmp(arg, "--bridge")) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "seqtool %s: --bridge needs a serial number or USB port (try --help)\n", command);
            return LinkOptionResult::UsageError;
        }
        value = argv[++i];
    } else if (!std::strncmp(arg, "--bridge=", 9)) {
        value = arg + 9;
    } else {
        return LinkOptionResult::NotLinkOption;
    }
    if (!*value) {
        std::fprintf(stderr, "seqtool %s: --bridge needs a serial number or USB port (try --help)\n", command);
        return LinkOptionResult::UsageError;
    }
    options.bridge = value;
    return LinkOptionResult::Taken;
}

void selectSimulatedModule(int simulate)
{
    if (simulate == 0)
        return;
    const QByteArray file = QDir::current().filePath(QStringLiteral("simulated-module.eeprom")).toLocal8Bit();
    UseSimulatedModule(simulate, file.constData());
}

int openModuleLink(const char *command, const LinkOptions &options)
{
    selectSimulatedModule(options.simulate);
    std::vector<LinkBridgeInfo> listing;
    std::string reason;
    if (!bridgechoice::listBridges(&listing, &reason) && !options.bridge.empty()) {
        std::fprintf(stderr, "seqtool %s: %s\n", command, reason.c_str());
        return 1;
    }
    const bridgechoice::Choice choice = bridgechoice::chooseBridge(listing, options.bridge);
    switch (choice.kind) {
    case bridgechoice::Choice::MustChoose:
        std::fprintf(stderr,
                     "seqtool %s: %zu modules are attached; choose one with --bridge SELECTOR, its serial\n"
                     "number or USB port:\n",
                     command, choice.candidates.size());
        for (const LinkBridgeInfo &b : choice.candidates)
            std::fprintf(stderr, "  --bridge %-12s (serial \"%s\", port %s%s)\n", bridgechoice::selectorOf(b, choice.candidates).c_str(),
                         b.serial, b.port, b.in_use ? ", in use" : "");
        return 2;
    case bridgechoice::Choice::UnknownSelector:
    case bridgechoice::Choice::InUse:
        std::fprintf(stderr, "seqtool %s: %s\n", command, choice.reason.c_str());
        return 1;
    case bridgechoice::Choice::BySelector:
        if (InitUsbBySelector(choice.selector.c_str()) != LINKBRIDGE_OPENED) {
            std::fprintf(stderr, "seqtool %s: %s\n", command, LinkBridgeLastError());
            return 1;
        }
        return 0;
    case bridgechoice::Choice::ByDescription:
        break;
    }
    if (InitUsb(bridgechoice::ModuleDescription) != LINKBRIDGE_OPENED) {
        std::fputs("M0017 : USB device is not found.\n", stderr);
        if (*LinkBridgeLastError())
            std::fprintf(stderr, "seqtool %s: %s\n", command, LinkBridgeLastError());
        return 1;
    }
    return 0;
}
