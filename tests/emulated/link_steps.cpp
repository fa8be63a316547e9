// Runs steps on liblinkbridge through the real driver and prints each one's
// result on a line of its own, so that a run on the emulated bridge (which
// records it) and a replay of that recording can be compared line by line.
// Stops at the first step that fails, with its reason, and exit status 1.
//
//   link_steps STEP...
//     list                  ListBridges: description, serial, port, in use
//     open                  InitUsb("Dual RS232 A")
//     device A              SetDevAdd(A) and the status byte of that address
//     registers             NoCsClk and AllRegRead: every register by name
//     poll                  the idle poll, NoCsClkAllRegRead (both frames in one
//                           USB frame): every register by name
//     write NAME VALUE      the register NAME (RMG, ...) written with VALUE
//     eeprom ADDRESS LENGTH ReadFromRom: LENGTH (1..61) bytes of the serial EEPROM
//     close                 CloseUsb
//     fault VERB K          on the emulated bridge, the request "VERB K" ("stall-in 1")
//                           to its control socket; in a replay the recording holds
//                           its effect

#include "linkbridge/linkbridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The register index (1..20) whose name is `name`, or 0.
int registerNamed(const std::string &name, int &address, int &width)
{
    for (int i = 1; i <= LINKBRIDGE_REGISTER_COUNT; ++i) {
        const char *n = nullptr;
        if (GetRegisterInfo(i, &n, &address, &width) == 0 && n && name == n)
            return i;
    }
    return 0;
}

bool number(const char *text, long &value)
{
    char *end = nullptr;
    value = std::strtol(text, &end, 0);
    return end && end != text && *end == '\0';
}

// The failing step's line: the result and the library's reason.
int failed(const std::string &step, int result)
{
    std::printf("%s: failed %d (%s)\n", step.c_str(), result, LinkBridgeLastError());
    return 1;
}

// A request to the emulated bridge's control socket, answered "ok".
bool askBridge(const std::string &request, std::string &answer)
{
    const char *fd = std::getenv("EMULATED_BRIDGE_CONTROL");
    if (!fd) {
        answer = "ok"; // a replay: the recording holds what the fault did
        return true;
    }
    const int socket = std::atoi(fd);
    const std::string line = request + "\n";
    if (write(socket, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return false;
    answer.clear();
    char c = 0;
    while (read(socket, &c, 1) == 1 && c != '\n')
        answer += c;
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: link_steps list|open|device A|registers|poll|write NAME VALUE|"
                         "eeprom ADDRESS LENGTH|fault VERB K|close ...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "list") {
            std::vector<LinkBridgeInfo> bridges(8);
            const int n = ListBridges(bridges.data(), static_cast<int>(bridges.size()));
            if (n < 0)
                return failed(step, n);
            std::string line = "list:";
            for (int k = 0; k < n && k < static_cast<int>(bridges.size()); ++k) {
                const LinkBridgeInfo &b = bridges[static_cast<size_t>(k)];
                line += std::string(k ? " |" : "") + " \"" + b.description + "\" " + b.serial + " " + b.port
                    + (b.in_use ? " in use" : " free");
            }
            std::printf("%s\n", line.c_str());
        } else if (step == "open") {
            const int r = InitUsb("Dual RS232 A");
            if (r != LINKBRIDGE_OPENED)
                return failed(step, r);
            std::printf("open: %d\n", r);
        } else if (step == "device" && i + 1 < argc) {
            long address = 0;
            if (!number(argv[++i], address))
                return usage();
            SetDevAdd(static_cast<int>(address));
            NoCsClk();
            int unsent = 0;
            const int status = SpiStatusRead(&unsent);
            if (unsent != 0)
                return failed(step, unsent);
            std::printf("device %ld: status %s\n", address, hex(static_cast<unsigned>(status), 2).c_str());
        } else if (step == "registers" || step == "poll") {
            int values[LINKBRIDGE_REGISTER_COUNT + 1] = {};
            int clockUnsent = 0;
            int r = 0;
            if (step == "poll") {
                r = NoCsClkAllRegRead(values, &clockUnsent);
            } else {
                NoCsClk();
                r = AllRegRead(values);
            }
            if (r != 0 || clockUnsent != 0)
                return failed(step, r != 0 ? r : clockUnsent);
            std::string line = step + ":";
            for (int k = 1; k <= LINKBRIDGE_REGISTER_COUNT; ++k) {
                const char *name = nullptr;
                int address = 0, width = 0;
                GetRegisterInfo(k, &name, &address, &width);
                line += std::string(" ") + name + "=" + hex(static_cast<unsigned>(values[k]), 2 * width);
            }
            std::printf("%s\n", line.c_str());
        } else if (step == "write" && i + 2 < argc) {
            const std::string name = argv[++i];
            long value = 0;
            int address = 0, width = 0;
            if (!registerNamed(name, address, width) || !number(argv[++i], value))
                return usage();
            unsigned char b[4] = {};
            for (int k = 0; k < width; ++k)
                b[k] = static_cast<unsigned char>(value >> (8 * (width - 1 - k)));
            NoCsClk();
            const int r = SetRegVal(static_cast<unsigned char>(address), static_cast<unsigned short>(width + 2), b[0],
                                    b[1], b[2], b[3]);
            if (r != 0)
                return failed(step, r);
            std::printf("write %s %s: %d\n", name.c_str(), hex(static_cast<unsigned>(value), 2 * width).c_str(), r);
        } else if (step == "eeprom" && i + 2 < argc) {
            long address = 0, length = 0;
            if (!number(argv[++i], address) || !number(argv[++i], length) || length < 1 || length > 61)
                return usage();
            std::vector<unsigned char> bytes(static_cast<size_t>(length));
            const int r = ReadFromRom(static_cast<unsigned short>(address), static_cast<unsigned char>(length),
                                      bytes.data());
            if (r != 0)
                return failed(step, r);
            std::string line = "eeprom " + hex(static_cast<unsigned>(address), 4) + ":";
            for (unsigned char b : bytes) {
                char two[4];
                std::snprintf(two, sizeof two, " %02X", b);
                line += two;
            }
            std::printf("%s\n", line.c_str());
        } else if (step == "fault" && i + 2 < argc) {
            std::string request = argv[++i];
            request += std::string(" ") + argv[++i];
            std::string answer;
            if (!askBridge(request, answer) || answer != "ok") {
                std::printf("fault %s: %s\n", request.c_str(), answer.c_str());
                return 1;
            }
            std::printf("fault %s\n", request.c_str());
        } else if (step == "close") {
            std::printf("close: %d\n", CloseUsb());
        } else {
            return usage();
        }
    }
    return 0;
}
