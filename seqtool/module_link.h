#pragma once
// The link to a module, shared by every seqtool command that talks to one:
// the options --simulate[=ADDRESS], --bridge SELECTOR and --wait SECONDS, and
// the open that picks the module (several attached without --bridge: exit 2
// with the list; an unknown selector or a module in use: exit 1 with the
// reason; a LINKBRIDGE_SIM_MODULES out of its range: exit 2).

#include <QString>

#include <string>

struct LinkOptions {
    int simulate = 0;   // chip address of the simulated module, 0 = USB
    std::string bridge; // serial number or USB port path, "" = not given
    double waitSeconds = 0; // how long a module another program holds is waited for
    QString waitText;       // --wait as given, passed on to the processes of --every-module
};

enum class LinkOptionResult {
    NotLinkOption, // argv[i] is none of them
    Taken,         // taken (with its value: i moved past it)
    UsageError,    // message printed; exit status 2
};

// Looks at argv[i]; `command` names the command in messages ("eeprom").
// With allowBridge false, --bridge is not one of this command's options.
LinkOptionResult takeLinkOption(const char *command, int argc, char **argv, int &i, LinkOptions &options,
                                bool allowBridge = true);

// Help text for the two options, for a command's --help.
extern const char *const kLinkOptionsHelp;

// Selects the simulated module when asked (its EEPROM in
// simulated-module.eeprom in the current folder, with LINKBRIDGE_SIM_MODULES
// one file per module). 0, or 2 with the message printed when the library
// refuses (LINKBRIDGE_SIM_MODULES not a whole number 1..32).
int selectSimulatedModule(const char *command, int simulate);

// Opens the link to the chosen module. 0 when open; otherwise the message is
// printed and the exit status returned: 2 several modules and no --bridge
// or a refused LINKBRIDGE_SIM_MODULES, 1 no module, an unknown selector, a
// module in use (after --wait) or a failed open.
int openModuleLink(const char *command, const LinkOptions &options);

// When a frame of the open (or just closed) link failed: prints
// "seqtool COMMAND: the link to the module failed: REASON", the reason naming
// the fault as the library gives it ("the USB bridge was unplugged", "the
// bridge did not answer ..."). Returns whether it printed.
bool reportLinkFault(const char *command);
