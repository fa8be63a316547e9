/*
 * Reads the link options shared by the module commands into LinkOptions and opens the chosen
 * module through liblinkbridge. If a simulated module is asked for, openModuleLink selects it
 * first. It then lists the bridges and lets bridgechoice choose. While the choice is held by
 * another program, it lists again every 200 ms until --wait runs out or an interruption is
 * flagged. Finally it opens by selector or by the module description, and maps each failure to
 * exit status 1 or 2 with a message on stderr. reportLinkFault tells afterwards whether the
 * library recorded a fault on the link.
 */
#include "module_link.h"
#include "interruption.h"

#include "service/bridge_choice.h"
#include "linkbridge/linkbridge.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstring>

const char *const kLinkOptionsHelp =
    "  --simulate[=ADDRESS]  use the simulated module (chip at ADDRESS 1..3, default\n"
    "                        1), its EEPROM kept in simulated-module.eeprom in the\n"
    "                        current folder; without it the USB bridge\n"
    "  --bridge SELECTOR     the module whose serial number or USB port path is\n"
    "                        SELECTOR (as `seqtool list` shows them); needed when\n"
    "                        several modules are attached\n"
    "  --wait SECONDS        when the module is in use by another program, wait up\n"
    "                        to SECONDS for it to be let go (default: refuse at once)\n";

namespace {

// 24 * 3600 = 86400 seconds, the upper bound that the --wait message states.
constexpr double kMaxWaitSeconds = 24 * 3600;
// The poll interval while waiting. A --wait of 1 second lists the bridges again about five times.
constexpr int kWaitPollMs = 200;

// The listing and the choice it gives; false with the message printed.
bool choose(const char *command, const LinkOptions &options, bridgechoice::Choice *choice)
{
    std::vector<LinkBridgeInfo> listing;
    std::string reason;
    // A failed listing ends the command only when --bridge was given. Without it, chooseBridge
    // still decides from the listing as it stands.
    if (!bridgechoice::listBridges(&listing, &reason) && !options.bridge.empty()) {
        std::fprintf(stderr, "seqtool %s: %s\n", command, reason.c_str());
        return false;
    }
    *choice = bridgechoice::chooseBridge(listing, options.bridge);
    return true;
}

// Whether the chosen module is held by another program: the one --bridge
// names, or every module when one is opened by its description.
bool busy(const bridgechoice::Choice &choice)
{
    // InUse means the module named by --bridge is held by another program.
    if (choice.kind == bridgechoice::Choice::InUse)
        return true;
    // For ByDescription the choice counts as busy only when every candidate is in use. Two
    // candidates with one free are not busy, and an empty candidate list is never busy.
    if (choice.kind != bridgechoice::Choice::ByDescription || choice.candidates.empty())
        return false;
    for (const LinkBridgeInfo &b : choice.candidates)
        if (!b.in_use)
            return false;
    return true;
}

} // namespace

// --simulate and --simulate=N are taken even when allowBridge is false. --wait and --bridge are
// taken only when it is true. When the value is the next argument, i is moved onto it, so the
// caller's loop continues after the value.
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
        // The value must be exactly one character from 1 to 3. "--simulate=12", "--simulate=0" and
        // an empty "--simulate=" are all refused.
        if (std::strlen(v) != 1 || v[0] < '1' || v[0] > '3') {
            std::fprintf(stderr, "seqtool %s: --simulate takes a chip address 1, 2 or 3, not '%s' (try --help)\n",
                         command, v);
            return LinkOptionResult::UsageError;
        }
        // The digit's character code minus '0' gives the address, so '2' gives 2.
        options.simulate = v[0] - '0';
        return LinkOptionResult::Taken;
    }
    if (!allowBridge)
        return LinkOptionResult::NotLinkOption;
    if (!std::strcmp(arg, "--wait") || !std::strncmp(arg, "--wait=", 7)) {
        // arg[6] is the character just after "--wait": '=' for the inline form and '\0' for the
        // bare option. A bare --wait at the end of argv yields "", which fails the number check
        // below.
        const char *text = arg[6] == '=' ? arg + 7 : (i + 1 < argc ? argv[++i] : "");
        bool ok = false;
        const double seconds = QString::fromLocal8Bit(text).toDouble(&ok);
        // Refuses text that is not a number, NaN or infinity, negative values and anything above
        // 86400. For example, "1e5" means 100000 and is refused.
        if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxWaitSeconds) {
            std::fprintf(stderr, "seqtool %s: --wait takes a number of seconds from 0 to 86400, not '%s' (try --help)\n",
                         command, text);
            return LinkOptionResult::UsageError;
        }
        options.waitSeconds = seconds;
        // The text is kept exactly as typed, so the note after a failed open reads "(waited 2.5
        // s)" rather than a reformatted number.
        options.waitText = QString::fromLocal8Bit(text);
        return LinkOptionResult::Taken;
    }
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
    // An empty selector is refused in both forms, as "--bridge=" and as "--bridge" followed by an
    // empty argument.
    if (!*value) {
        std::fprintf(stderr, "seqtool %s: --bridge needs a serial number or USB port (try --help)\n", command);
        return LinkOptionResult::UsageError;
    }
    options.bridge = value;
    return LinkOptionResult::Taken;
}

// Address 0 means the USB bridge, so nothing is selected and 0 is returned. The EEPROM file path
// is built from the current folder and passed in the local 8-bit encoding.
int selectSimulatedModule(const char *command, int simulate)
{
    if (simulate == 0)
        return 0;
    const QByteArray file = QDir::current().filePath(QStringLiteral("simulated-module.eeprom")).toLocal8Bit();
    if (UseSimulatedModule(simulate, file.constData()) != 0) {
        std::fprintf(stderr, "seqtool %s: %s\n", command, LinkBridgeLastError());
        return 2;
    }
    return 0;
}

int openModuleLink(const char *command, const LinkOptions &options)
{
    // The simulated module is selected before the listing, so the choice below is made among the
    // simulated modules.
    if (const int status = selectSimulatedModule(command, options.simulate))
        return status;
    bridgechoice::Choice choice;
    if (!choose(command, options, &choice))
        return 1;
    // A module another program holds: wait for it, listing again now and then.
    QElapsedTimer waited;
    waited.start();
    // A waitSeconds of 0 makes the time limit 0 ms, so the loop never runs and a busy module is
    // refused at once. With --wait 1 the limit is 1000 ms. An interruption request also ends the
    // wait early.
    while (busy(choice) && waited.elapsed() < qint64(options.waitSeconds * 1000) && !interruptionFlag().load()) {
        QThread::msleep(kWaitPollMs);
        if (!choose(command, options, &choice))
            return 1;
    }
    // The note is added only when a wait was asked for and the module is still held after it.
    const QByteArray waitNote =
        options.waitSeconds > 0 && busy(choice) ? QByteArray(" (waited ") + options.waitText.toLocal8Bit() + " s)" : QByteArray();
    switch (choice.kind) {
    // Several modules were attached and no --bridge was given. Each candidate is printed with the
    // selector that would pick it, and the status is 2, as for bad usage.
    case bridgechoice::Choice::MustChoose:
        std::fprintf(stderr,
                     "seqtool %s: %zu modules are attached; choose one with --bridge SELECTOR, its serial\n"
                     "number or USB port:\n",
                     command, choice.candidates.size());
        for (const LinkBridgeInfo &b : choice.candidates)
            std::fprintf(stderr, "  --bridge %-12s (serial \"%s\", port %s%s)\n", bridgechoice::selectorOf(b, choice.candidates).c_str(),
                         b.serial, b.port, b.in_use ? ", in use" : "");
        return 2;
    // The selector matched no attached module. The reason comes from the choice, and the status is
    // 1.
    case bridgechoice::Choice::UnknownSelector:
        std::fprintf(stderr, "seqtool %s: %s\n", command, choice.reason.c_str());
        return 1;
    case bridgechoice::Choice::InUse:
    case bridgechoice::Choice::BySelector:
        // The library's refusal of a module in use names the holder where it can.
        if (InitUsbBySelector(choice.kind == bridgechoice::Choice::InUse ? options.bridge.c_str()
                                                                         : choice.selector.c_str()) != LINKBRIDGE_OPENED) {
            std::fprintf(stderr, "seqtool %s: %s%s\n", command, LinkBridgeLastError(), waitNote.constData());
            return 1;
        }
        return 0;
    case bridgechoice::Choice::ByDescription:
        break;
    }
    // ByDescription reaches here and leaves the library to open a channel by the module
    // description.
    if (InitUsb(bridgechoice::ModuleDescription) != LINKBRIDGE_OPENED) {
        // The program's own words for "nothing attached"; the library's
        // reason for anything else. Either once.
        if (LinkBridgeLastFailure(nullptr) == LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED || !*LinkBridgeLastError())
            std::fprintf(stderr, "seqtool %s: M0017 : USB device is not found.\n", command);
        else
            std::fprintf(stderr, "seqtool %s: %s%s\n", command, LinkBridgeLastError(), waitNote.constData());
        return 1;
    }
    return 0;
}

bool reportLinkFault(const char *command)
{
    // With the link reported as OK, nothing is printed and false is returned.
    if (LinkBridgeLinkFault() == LINKBRIDGE_LINK_OK)
        return false;
    std::fprintf(stderr, "seqtool %s: the link to the module failed: %s\n", command, LinkBridgeLastError());
    return true;
}
