// Smoke test of liblinkbridge on a real module: the steps a reconnect, the
// service timer and an EEPROM transfer take, each checked, plus what only a
// real bridge can show (its MPSSE engine in loop-back, a time-out on a real
// USB link, the time of an idle poll). Links the shared library, as the
// program does.
//
//   LINKBRIDGE_HW=1 linkbridge_smoke             a module on USB (else exit 77: skipped)
//   LINKBRIDGE_HW_WRITE=1 ...                    also one register write, one pattern slot
//                                                (SetRom) and one program page (WritePRG),
//                                                each restored afterwards
//   linkbridge_smoke --simulate [EEPROM-FILE]    the same steps on the simulated module
//                                                (writes included)

#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Skipped = 77; // CTest's SKIP_RETURN_CODE
constexpr const char *Channel = "Dual RS232 A";
constexpr int RegisterReads = 500;
constexpr int TimedPolls = 20;        // 100 ms apart, as the service timer polls
constexpr double PollLimitMs = 8.0;   // an idle poll slower than this fails
constexpr int ProbePattern = 31;      // the last pattern slot, restored afterwards
constexpr unsigned char ProbeProgramLow = 0xE0; // program page 0x08E0, restored afterwards

int failures = 0;

bool check(bool ok, const char *step, const std::string &detail = {})
{
    std::printf("%-6s %s%s%s\n", ok ? "ok" : "FAILED", step, detail.empty() ? "" : ": ", detail.c_str());
    if (!ok)
        ++failures;
    return ok;
}

bool environmentIs(const char *name, const char *value)
{
    const char *v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A USB device 0403:6010 (the module's bridge), from sysfs.
bool bridgeAttached()
{
    DIR *dir = opendir("/sys/bus/usb/devices");
    if (!dir)
        return false;
    bool found = false;
    while (dirent *entry = readdir(dir)) {
        const std::string base = std::string("/sys/bus/usb/devices/") + entry->d_name;
        if (firstLine(base + "/idVendor") == "0403" && firstLine(base + "/idProduct") == "6010")
            found = true;
    }
    closedir(dir);
    return found;
}

void add(std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        Dsspi::AddToBuffer_X(b);
}

// A status read of the addressed device whose answer is left unread, as a
// late answer would be.
void statusFrameNotRead(int address)
{
    Dsspi::OutIndex = 0;
    add({0x80, 0x00, 0xFB, 0x35, 0x01, 0x00, static_cast<uint8_t>(address * 16 + 5), 0x00, 0x80, 0x18, 0xFB, 0x87});
    Dsspi::SendBytes_X(Dsspi::OutIndex);
}

std::vector<uint8_t> readEeprom(uint16_t address, int length, bool &ok)
{
    std::vector<uint8_t> out(static_cast<size_t>(length), 0);
    ok = ReadFromRom(address, static_cast<unsigned char>(length), out.data()) == 0;
    return out;
}

int findChip()
{
    int found = -1;
    for (int address = 0; address <= 3; ++address) {
        SetDevAdd(address);
        NoCsClk();
        int unsent = -1;
        if (SpiStatusRead(&unsent) == 0x70 && unsent == 0)
            found = found < 0 ? address : -2;
    }
    return found;
}

void writes(int chip)
{
    // RMG (0x14, two bytes): a magnification, moves nothing by itself.
    int before[21] = {}, after[21] = {};
    NoCsClk();
    bool ok = AllRegRead(before) == 0;
    const int original = before[7];
    const int probe = original == 0x1234 ? 0x4321 : 0x1234;
    NoCsClk();
    ok = ok && SetRegVal(0x14, 4, static_cast<uint8_t>(probe >> 8), static_cast<uint8_t>(probe), 0, 0) == 0;
    NoCsClk();
    ok = ok && AllRegRead(after) == 0 && after[7] == probe;
    NoCsClk();
    ok = SetRegVal(0x14, 4, static_cast<uint8_t>(original >> 8), static_cast<uint8_t>(original), 0, 0) == 0 && ok;
    NoCsClk();
    ok = AllRegRead(after) == 0 && after[7] == original && ok;
    check(ok, "register write read back and restored (RMG)");

    // A pattern slot through SetRom, read back and restored.
    const uint16_t slot = ProbePattern * 64;
    bool read = false;
    const std::vector<uint8_t> savedSlot = readEeprom(slot, LINKBRIDGE_OPERATION_IMAGE_SIZE, read);
    std::vector<uint8_t> image(LINKBRIDGE_OPERATION_IMAGE_SIZE);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(savedSlot[i] ^ (0x5A + i));
    int unsent = -1;
    bool back = false, again = false;
    const bool slotWritten = read && SetRom(ProbePattern, image.data(), &unsent) == 0 && unsent == 0
        && readEeprom(slot, LINKBRIDGE_OPERATION_IMAGE_SIZE, back) == image && back;
    const bool slotRestored = read && SetRom(ProbePattern, savedSlot.data(), &unsent) == 0
        && readEeprom(slot, LINKBRIDGE_OPERATION_IMAGE_SIZE, again) == savedSlot && again;
    check(slotWritten && slotRestored, "pattern slot 31 written with SetRom, read back and restored");

    // A program page through WritePRG, read back and restored.
    const uint16_t page = 0x0800 + ProbeProgramLow;
    const std::vector<uint8_t> savedPage = readEeprom(page, 32, read);
    std::vector<uint8_t> bytes(32);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(savedPage[i] ^ (0xA5 - i));
    const unsigned char next = static_cast<unsigned char>(ProbeProgramLow + 32);
    const bool pageWritten = read && WritePRG(bytes.data(), 32, 0, ProbeProgramLow) == next
        && readEeprom(page, 32, back) == bytes && back;
    const bool pageRestored = read && WritePRG(savedPage.data(), 32, 0, ProbeProgramLow) == next
        && readEeprom(page, 32, again) == savedPage && again;
    check(pageWritten && pageRestored, "program page 0x08E0 written with WritePRG, read back and restored");
    SetDevAdd(chip);
}

} // namespace

int main(int argc, char **argv)
{
    const bool simulate = argc > 1 && std::strcmp(argv[1], "--simulate") == 0;
    // On an emulated bridge (tests/emulated) the real stack runs, but on a
    // machine shared with other work: its poll times are shown, not bounded.
    const bool emulated = std::getenv("EMULATED_BRIDGE_CONTROL") != nullptr;
    if (simulate) {
        if (UseSimulatedModule(2, argc > 2 ? argv[2] : nullptr) != 0)
            return 1;
    } else if (!environmentIs("LINKBRIDGE_HW", "1") || !bridgeAttached()) {
        std::printf("skipped: needs LINKBRIDGE_HW=1 and a module's bridge (USB 0403:6010) attached\n");
        return Skipped;
    }

    std::vector<LinkBridgeInfo> bridges(static_cast<size_t>(std::max(ListBridges(nullptr, 0), 0)));
    const int listedCount = ListBridges(bridges.data(), static_cast<int>(bridges.size()));
    std::string names;
    std::string moduleSelector;
    for (int i = 0; i < std::min<int>(listedCount, static_cast<int>(bridges.size())); ++i) {
        const LinkBridgeInfo &b = bridges[static_cast<size_t>(i)];
        names += std::string(i > 0 ? ", " : "") + "\"" + b.description + "\" serial \"" + b.serial + "\" port "
            + b.port + (b.in_use ? " (in use)" : "");
        if (moduleSelector.empty() && std::strcmp(b.description, Channel) == 0 && !b.in_use)
            moduleSelector = b.serial[0] ? b.serial : b.port;
    }
    check(listedCount > 0 && !moduleSelector.empty(), "channels listed with serial and port",
          names.empty() ? std::string("none: ") + LinkBridgeLastError() : names);

    if (!check(InitUsb(Channel) == 20, "InitUsb(\"Dual RS232 A\")", LinkBridgeLastError()))
        return 1;
    check(InitUsb(Channel) == 20, "InitUsb while already open", LinkBridgeLastError());
    if (!moduleSelector.empty())
        check(InitUsbBySelector(moduleSelector.c_str()) == 20,
              ("InitUsbBySelector(\"" + moduleSelector + "\")").c_str(), LinkBridgeLastError());

    // Loop-back inside the bridge: what goes out comes back, chip select stays released.
    const std::vector<uint8_t> probe = {0x00, 0xFF, 0x55, 0xAA, 0x12, 0x87, 0x35, 0xFA};
    Dsspi::Drop_Waiting_Bytes();
    Dsspi::OutIndex = 0;
    add({0x84, 0x35, static_cast<uint8_t>(probe.size() - 1), 0x00});
    for (uint8_t b : probe)
        Dsspi::AddToBuffer_X(b);
    add({0x85, 0x87});
    Dsspi::SendBytes_X(Dsspi::OutIndex);
    const bool looped = Dsspi::OutIndex == 0 && Dsspi::Read_Data2(static_cast<uint16_t>(probe.size() * 8)) == 0
        && std::equal(probe.begin(), probe.end(), Dsspi::In_Buff);
    check(looped, "MPSSE engine loop-back");

    const int chip = findChip();
    if (!check(chip >= 1, "chip search", chip >= 0 ? "address " + std::to_string(chip)
                                                   : chip == -2 ? "more than one address answered" : "no answer"))
        return 1;
    SetDevAdd(chip);

    bool first = false, second = false;
    const std::vector<uint8_t> v1 = readEeprom(0x0910, 1, first), v2 = readEeprom(0x0910, 1, second);
    char version[8];
    std::snprintf(version, sizeof version, "0x%02X", v1[0]);
    check(first && second && v1 == v2, "CPU version read twice", version);

    int values[21];
    int bad = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < RegisterReads; ++i) {
        NoCsClk();
        if (AllRegRead(values) != 0)
            ++bad;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char detail[96];
    std::snprintf(detail, sizeof detail, "%d short answers, %.2f ms per idle poll", bad, ms / RegisterReads);
    check(bad == 0, "500 register reads", detail);

    // The service timer's idle poll, 100 ms apart: each one starts on a link
    // that has been quiet, as in the program.
    double sum = 0, worst = 0;
    int failedPolls = 0;
    for (int i = 0; i < TimedPolls; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto t0 = std::chrono::steady_clock::now();
        NoCsClk();
        failedPolls += AllRegRead(values) != 0;
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        sum += took;
        worst = std::max(worst, took);
    }
    // The time bound holds the real link to its promise; the simulated run
    // in every test run shares the machine with other work, so there the
    // figures are only shown.
    const bool bounded = !simulate && !emulated;
    std::snprintf(detail, sizeof detail, "mean %.2f ms, maximum %.2f ms (%s %.0f ms)", sum / TimedPolls, worst,
                  bounded ? "limit" : "not bounded when simulated or emulated; limit on a module", PollLimitMs);
    check(failedPolls == 0 && (!bounded || worst <= PollLimitMs), "20 idle polls 100 ms apart", detail);

    // An answer longer than one USB packet (64 bytes) arrives whole and in order.
    bool whole = false, low = false, high = false;
    const std::vector<uint8_t> all = readEeprom(0x0900, 61, whole);
    std::vector<uint8_t> halves = readEeprom(0x0900, 30, low);
    const std::vector<uint8_t> rest = readEeprom(0x0900 + 30, 31, high);
    halves.insert(halves.end(), rest.begin(), rest.end());
    check(whole && low && high && all == halves, "ReadFromRom of 61 bytes equals its two halves");

    // A reconnect: close, open again, read.
    const bool closed = CloseUsb() == 0;
    const bool reopened = InitUsb(Channel) == 20;
    SetDevAdd(chip);
    NoCsClk();
    check(closed && reopened && AllRegRead(values) == 0, "CloseUsb, InitUsb, then a register read",
          LinkBridgeLastError());

    // A read that times out (the frame answers 2 bytes, 4 are awaited), then
    // an answer left unread; the next status reads must get their own bytes.
    const int savedLimit = Dsspi::WaitLimitMs;
    Dsspi::WaitLimitMs = 50;
    Dsspi::Drop_Waiting_Bytes();
    statusFrameNotRead(chip);
    const int missing = Dsspi::Read_Data2(32);
    statusFrameNotRead(chip);
    const int empty = chip == 3 ? 1 : chip + 1;
    SetDevAdd(empty);
    int unsent = -1;
    const int other = SpiStatusRead(&unsent);
    SetDevAdd(chip);
    int unsent2 = -1;
    const int own = SpiStatusRead(&unsent2);
    Dsspi::WaitLimitMs = savedLimit;
    check(missing == 2 && other != 0x70 && unsent == 0 && own == 0x70 && unsent2 == 0,
          "forced time-out, then correct status reads");

    if (simulate || environmentIs("LINKBRIDGE_HW_WRITE", "1"))
        writes(chip);

    check(CloseUsb() == 0, "CloseUsb");
    std::printf("%s\n", failures == 0 ? "all steps passed" : "some steps FAILED");
    return failures == 0 ? 0 : 1;
}
