// Runs a program against emulated FT2232 bridges: makes a umockdev testbed
// with N bridges (serials EMU1..EMUN, ports 1-1..1-N, each channel A wired to
// a simulated KVR48 module), starts the program under umockdev's preload,
// and ends with its exit status.
//
//   emulated_bridge [--bridges N] [--usb-timing] [--eeprom-dir DIR]
//                   [--chip-address A] [--record FILE.pcapng]
//                   [--describe FILE.umockdev] -- PROGRAM [ARGUMENTS...]
//   emulated_bridge --help
//
// The chip of each module answers at device address A (--chip-address,
// default 2).
//
// --record writes every transfer that crosses the bridges' USB side as usbmon
// shows it (pcapng, link type 220: `tcpdump -r`, Wireshark and umockdev-run
// --pcap read it); --describe writes the root hub and the bridges as
// umockdev-record describes devices, what `umockdev-run -d` needs beside it.
//
// The program finds the descriptor of a control socket in
// EMULATED_BRIDGE_CONTROL. One line per request, answered "ok" or
// "error: ...", bridges numbered from 1:
//   unplug K | replug K | stall-in K | stall-out K | short K BYTES
//   stall-out-always K on|off (clearing the halt does not help)
//   silent K on|off | claim K INTERFACE on|off | timing on|off
// Exit status 77 (skipped) when umockdev cannot run here.

#include "emulated/emulated_usb.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Skipped = 77;

// Bad usage: the usage on standard error, status 2; --help: on standard
// output, status 0.
int usage(bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "usage: emulated_bridge [--bridges N] [--usb-timing] [--eeprom-dir DIR] "
                 "[--chip-address A] [--record FILE.pcapng] [--describe FILE.umockdev] "
                 "-- PROGRAM [ARGUMENTS...]\n"
                 "Runs PROGRAM against N emulated FT2232 bridges (1..8, default 1), each wired to a\n"
                 "simulated KVR48 module whose chip answers at device address A (1..3, default 2).\n");
    return asked ? 0 : 2;
}

std::string serve(emulated::EmulatedUsb &usb, const std::string &line)
{
    std::istringstream in(line);
    std::string verb, onOff;
    size_t k = 0;
    in >> verb;
    if (verb == "timing") {
        in >> onOff;
        usb.setUsbTiming(onOff == "on");
        return "ok";
    }
    if (!(in >> k) || k < 1 || k > usb.bridgeCount())
        return "error: no bridge number";
    const size_t b = k - 1;
    if (verb == "unplug") {
        usb.unplug(b);
    } else if (verb == "replug") {
        usb.replug(b);
    } else if (verb == "stall-in") {
        usb.stallIn(b);
    } else if (verb == "stall-out") {
        usb.stallOut(b);
    } else if (verb == "stall-out-always") {
        in >> onOff;
        usb.stallOutAlways(b, onOff == "on");
    } else if (verb == "short") {
        int bytes = 0;
        if (!(in >> bytes) || bytes < 1)
            return "error: short needs a byte count";
        usb.shortAnswer(b, bytes);
    } else if (verb == "silent") {
        in >> onOff;
        usb.setSilent(b, onOff == "on");
    } else if (verb == "claim") {
        int interface = -1;
        in >> interface >> onOff;
        if (interface < 0 || interface > 1)
            return "error: interface 0 or 1";
        usb.setClaimedElsewhere(b, interface, onOff == "on");
    } else {
        return "error: unknown request " + verb;
    }
    return "ok";
}

} // namespace

int main(int argc, char **argv)
{
    int bridges = 1;
    bool timing = false;
    int chipAddress = 2;
    std::string eepromDir, recording, description;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--help" || a == "-h")
            return usage(true);
        if (a == "--bridges" && i + 1 < argc)
            bridges = std::atoi(argv[++i]);
        else if (a == "--usb-timing")
            timing = true;
        else if (a == "--eeprom-dir" && i + 1 < argc)
            eepromDir = argv[++i];
        else if (a == "--chip-address" && i + 1 < argc)
            chipAddress = std::atoi(argv[++i]);
        else if (a == "--record" && i + 1 < argc)
            recording = argv[++i];
        else if (a == "--describe" && i + 1 < argc)
            description = argv[++i];
        else
            return usage();
    }
    if (i >= argc || bridges < 1 || bridges > 8 || chipAddress < 1 || chipAddress > 3)
        return usage();
    if (access(UMOCKDEV_PRELOAD, R_OK) != 0) {
        std::printf("skipped: umockdev's preload library %s is not installed\n", UMOCKDEV_PRELOAD);
        return Skipped;
    }

    emulated::EmulatedUsb usb;
    if (!usb.available() || !usb.reason().empty()) {
        std::printf("skipped: %s\n", usb.reason().c_str());
        return Skipped;
    }
    usb.setUsbTiming(timing);
    for (int k = 1; k <= bridges; ++k) {
        emulated::BridgeSetup setup;
        setup.serial = "EMU" + std::to_string(k);
        setup.chipAddress = chipAddress;
        if (!eepromDir.empty())
            setup.eepromFile = eepromDir + "/emulated-module-" + setup.serial + ".eeprom";
        usb.addBridge(setup);
    }
    if (!usb.reason().empty()) {
        std::printf("skipped: %s\n", usb.reason().c_str());
        return Skipped;
    }
    if (!description.empty()) {
        std::ofstream out(description, std::ios::trunc);
        out << usb.description();
        if (!out.flush()) {
            std::fprintf(stderr, "emulated_bridge: cannot write %s\n", description.c_str());
            return 1;
        }
    }
    std::string error;
    if (!recording.empty() && !usb.record(recording, error)) {
        std::fprintf(stderr, "emulated_bridge: cannot record: %s\n", error.c_str());
        return 1;
    }

    int control[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, control) != 0) {
        std::perror("socketpair");
        return 1;
    }
    // A program built with AddressSanitizer wants its runtime first in the
    // process; the shells and tools between us and it do not. umockdev's
    // preload alone, with the runtime's order check off, serves both.
    std::string preload = emulated::preloadList();
    if (const size_t colon = preload.find(':'); preload.find("/libasan.so") < colon) {
        preload.erase(0, colon + 1);
        const char *old = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string("verify_asan_link_order=0") + (old && *old ? ":" + std::string(old) : "")).c_str(), 1);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(control[0]);
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv("EMULATED_BRIDGE_CONTROL", std::to_string(control[1]).c_str(), 1);
        execvp(argv[i], argv + i);
        std::fprintf(stderr, "emulated_bridge: cannot start %s: %s\n", argv[i], std::strerror(errno));
        _exit(127);
    }
    close(control[1]);
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    // Requests from the program, one line each, until it closes its end.
    std::thread server([&usb, fd = control[0]] {
        std::string pending;
        char chunk[256];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            pending.append(chunk, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string answer = serve(usb, pending.substr(0, end)) + "\n";
                pending.erase(0, end + 1);
                if (write(fd, answer.data(), answer.size()) < 0)
                    return;
            }
        }
    });
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    shutdown(control[0], SHUT_RDWR);
    server.join();
    close(control[0]);
    if (!recording.empty() && !usb.endRecording(error)) {
        std::fprintf(stderr, "emulated_bridge: %s: %s\n", recording.c_str(), error.c_str());
        return 1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
