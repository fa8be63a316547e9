#pragma once
// The link to a module, shared by every seqtool command that talks to one:
// the options --simulate[=ADDRESS] and --bridge SELECTOR, and the open that
// picks the module (several attached without --bridge: exit 2 with the list;
// an unknown selector or a module in use: exit 1 with the reason).

#include <string>

struct LinkOptions {
    int simulate = 0;   // chip address of the simulated module, 0 = USB
    std::string bridge; // serial number or USB port path, "" = not given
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
// one file per module).
void selectSimulatedModule(int simulate);

// Opens the link to the chosen module. 0 when open; otherwise the message is
// printed and the exit status returned: 2 several modules and no --bridge,
// 1 no module, an unknown selector, a module in use or a failed open.
int openModuleLink(const char *command, const LinkOptions &options);
