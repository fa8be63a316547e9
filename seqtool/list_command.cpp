// seqtool list: every bridge channel attached, as a JSON array, so that a
// script can pick a module for --bridge.

#include "commands.h"
#include "command_line.h"
#include "module_link.h"

#include "service/bridge_choice.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Writes the help text to the stream it is given: stdout when --help is asked for.
void printUsage(FILE *out)
{
    std::fputs("Usage: seqtool list [--simulate]\n"
               "Lists every USB bridge channel as a JSON array of objects with the keys\n"
               "description, serial, port (USB bus and port chain, e.g. \"1-4.2\") and in_use\n"
               "(true when another program holds it). A module is a channel described as\n"
               "\"Dual RS232 A\"; its serial or port is what --bridge takes.\n\n"
               "Options:\n"
               "  --simulate   list the simulated modules (LINKBRIDGE_SIM_MODULES=N lists N,\n"
               "               1 to 32)\n"
               "  --help       show this text\n\n"
               "Exit status: 0 listed, 1 the listing failed, 2 bad usage or a\n"
               "LINKBRIDGE_SIM_MODULES that is not a whole number from 1 to 32.\n",
               out);
}

} // namespace

// Lists the bridge channels without opening any of them. The only link option it turns on is
// --simulate, because .bridge is false. On success it prints a JSON array on stdout and returns 0.
// A failed listing prints its reason on stderr and returns 1.
int runListCommand(int argc, char **argv)
{
    LinkOptions options;
    bool help = false;
    if (const auto status = parseCommandLine({.command = "list",
                                              .link = &options,
                                              .bridge = false,
                                              .unknownOption = "unknown argument",
                                              .helpAnswersAtOnce = true},
                                             argc, argv, &help))
        return *status;
    if (help) {
        printUsage(stdout);
        return 0;
    }
    // The simulated module is selected before the listing, so the listing shows the simulated
    // modules. A refused LINKBRIDGE_SIM_MODULES returns 2 with the message already printed.
    if (const int status = selectSimulatedModule("list", options.simulate))
        return status;
    std::vector<LinkBridgeInfo> listing;
    std::string reason;
    // On failure nothing has been written to stdout, so a script never reads a partial array.
    if (!bridgechoice::listBridges(&listing, &reason)) {
        std::fprintf(stderr, "seqtool list: %s\n", reason.c_str());
        return 1;
    }
    std::fputs("[", stdout);
    for (size_t i = 0; i < listing.size(); ++i) {
        const LinkBridgeInfo &b = listing[i];
        const QJsonObject entry{{"description", QString::fromUtf8(b.description)},
                                {"serial", QString::fromUtf8(b.serial)},
                                {"port", QString::fromUtf8(b.port)},
                                {"in_use", b.in_use != 0}};
        // Puts each object on its own line and a comma before every one but the first. With two
        // channels the output is "[\n  {...},\n  {...}\n]\n".
        std::printf("%s\n  %s", i == 0 ? "" : ",", QJsonDocument(entry).toJson(QJsonDocument::Compact).constData());
    }
    // An empty listing closes the array on the same line, giving "[]\n". Otherwise the "]" goes on
    // a line of its own after the last entry.
    std::fputs(listing.empty() ? "]\n" : "\n]\n", stdout);
    return 0;
}
