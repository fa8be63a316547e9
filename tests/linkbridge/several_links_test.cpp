// Several simulated modules driven from one process through the handle API,
// one thread per module at the same time: each module's wire must be exactly
// what the same steps put on it alone, and what the process's own link (the
// exports without a handle) puts on it. A fault on one link stays on it.

#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/handle_internals.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"
#include "linkbridge/wire_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Address of the chip on every simulated module: freshModules passes it to
// sim::useSimulatedModule, and benchSteps and the fault test select it before any chip frame, so
// the two uses must stay equal.
constexpr int Chip = 1;

// The chip's clock stands still: nothing on the wire depends on when.
int64_t frozenClock() { return 0; }

// The device operations through the exports (the process's current link)
// or through a handle, so that one list of steps drives either.
struct Exports {
    // Each forwarder fills the trailing arguments (zeros, nullptr) exactly as Handle's counterpart
    // does, so both structs put the same frames on the wire; AHandlePutsTheExportsFramesOnTheWire
    // fails if the two ever differ.
    int setDevAdd(int a) { return SetDevAdd(a); }
    int poll(int *v) { return NoCsClkAllRegRead(v, nullptr); }
    int setRegVal(unsigned char a, unsigned short n, unsigned char b1, unsigned char b2)
    {
        return SetRegVal(a, n, b1, b2, 0, 0);
    }
    int setComVal(unsigned char code) { return SetComVal(code); }
    int setRom(int p, const unsigned char *image, int *unsent) { return SetRom(p, image, unsent); }
    int readFromRom(unsigned short a, unsigned char n, unsigned char *out) { return ReadFromRom(a, n, out); }
    int writeToRom(unsigned short a, const unsigned char *d, int n) { return WriteToRom(a, d, n); }
    unsigned char writePRG(const unsigned char *d, int n, int header, unsigned char low)
    {
        return WritePRG(d, n, header, low);
    }
    int status(int *unsent) { return SpiStatusRead(unsent); }
};

struct Handle {
    // Borrowed, not owned: the test opens and closes it, and benchSteps takes the wrapper by
    // value, so only the pointer is copied.
    LinkBridgeHandle *h;
    int setDevAdd(int a) { return LinkBridgeSetDevAdd(h, a); }
    int poll(int *v) { return LinkBridgeNoCsClkAllRegRead(h, v, nullptr); }
    int setRegVal(unsigned char a, unsigned short n, unsigned char b1, unsigned char b2)
    {
        return LinkBridgeSetRegVal(h, a, n, b1, b2, 0, 0);
    }
    int setComVal(unsigned char code) { return LinkBridgeSetComVal(h, code); }
    int setRom(int p, const unsigned char *image, int *unsent) { return LinkBridgeSetRom(h, p, image, unsent); }
    int readFromRom(unsigned short a, unsigned char n, unsigned char *out)
    {
        return LinkBridgeReadFromRom(h, a, n, out);
    }
    int writeToRom(unsigned short a, const unsigned char *d, int n) { return LinkBridgeWriteToRom(h, a, d, n); }
    unsigned char writePRG(const unsigned char *d, int n, int header, unsigned char low)
    {
        return LinkBridgeWritePRG(h, d, n, header, low);
    }
    int status(int *unsent) { return LinkBridgeSpiStatusRead(h, unsent); }
};

// What a test bench does with module k: chip found, registers written and
// read back, a command, a pattern slot, a program page, EEPROM bytes read.
// Values depend on k, so that a module answering another's frames shows.
template <typename Api>
void benchSteps(Api api, int k)
{
    api.setDevAdd(Chip);
    int unsent = -1;
    // Only the chip at the selected address answers 0x70 with nothing unsent, so this also checks
    // that setDevAdd reached the right module.
    EXPECT_EQ(api.status(&unsent), 0x70);
    EXPECT_EQ(unsent, 0);
    int values[21] = {};
    // Writes k and 0x5A; the poll reads them back as one value in values[7], e.g. k = 3 gives
    // 0x035A = 858, so a module answering another's frames shows up here.
    EXPECT_EQ(api.setRegVal(0x14, 4, static_cast<unsigned char>(k), 0x5A), 0); // RMG
    EXPECT_EQ(api.poll(values), 0);
    EXPECT_EQ(values[7], k * 256 + 0x5A) << "module " << k;
    EXPECT_EQ(api.setComVal(0x05), 0);
    std::vector<unsigned char> image(LINKBRIDGE_OPERATION_IMAGE_SIZE);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(k * 7 + i);
    // k & 31 keeps the slot in 0..31; the pattern is read back from slot * 64, e.g. k = 7 reads
    // from 448 (0x01C0).
    EXPECT_EQ(api.setRom(k & 31, image.data(), &unsent), 0);
    std::vector<unsigned char> page(32, static_cast<unsigned char>(0xA0 + k));
    // A 32-byte page written at low 0x20 returns the next low offset, 0x20 + 32 = 0x40; the page
    // lands at 0x0820..0x083F, which the read of 0x0820 checks through back[31].
    EXPECT_EQ(api.writePRG(page.data(), 32, 0, 0x20), 0x40);
    EXPECT_EQ(api.writeToRom(0x0910, page.data(), 3), 0);
    // 34 bytes of room although both reads ask for 32.
    unsigned char back[34] = {};
    EXPECT_EQ(api.readFromRom(static_cast<unsigned short>((k & 31) * 64), 32, back), 0);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 32), std::vector<unsigned char>(image.begin(), image.begin() + 32));
    EXPECT_EQ(api.readFromRom(0x0820, 32, back), 0);
    EXPECT_EQ(back[31], 0xA0 + k);
    // Selects the chip again after the EEPROM traffic, so the final poll goes to the chip's
    // registers.
    api.setDevAdd(Chip);
    EXPECT_EQ(api.poll(values), 0);
}

class SeveralLinks : public ::testing::Test {
protected:
    // The process id keeps parallel test processes from sharing one trace file.
    const std::string traceFile = ::testing::TempDir() + "several_links_" + std::to_string(getpid()) + ".trace";

    void TearDown() override
    {
        // Closed first so no more frames reach the trace; configure() then re-reads the
        // environment with the trace variable unset.
        CloseUsb();
        unsetenv("LINKBRIDGE_TRACE");
        linkbridge::wire_trace::configure();
        UseSimulatedModule(-1, nullptr);
        unsetenv("LINKBRIDGE_SIM_MODULES");
        std::remove(traceFile.c_str());
    }

    // Fresh modules (in memory, the chip's time still), and the trace on.
    void freshModules(int count)
    {
        // The module count goes through the environment and is set before the modules are made.
        setenv("LINKBRIDGE_SIM_MODULES", std::to_string(count).c_str(), 1);
        ASSERT_TRUE(sim::useSimulatedModule(Chip, nullptr, frozenClock));
        // The old trace is removed before tracing restarts, so each run's file holds only that
        // run's lines.
        std::remove(traceFile.c_str());
        setenv("LINKBRIDGE_TRACE", traceFile.c_str(), 1);
        linkbridge::wire_trace::configure();
    }

    // The trace's lines by link: "" for the process's own, else the tag;
    // timestamps and tags dropped.
    std::map<std::string, std::vector<std::string>> traceByLink()
    {
        std::map<std::string, std::vector<std::string>> links;
        std::ifstream in(traceFile);
        // A line is "<time> [tag] rest" for a handle's link or "<time> rest" for the process's
        // own; rfind('[', 0) == 0 tests for a leading bracket, and find(']') + 2 skips the bracket
        // and its space.
        for (std::string line; std::getline(in, line);) {
            std::string rest = line.substr(line.find(' ') + 1);
            std::string tag;
            if (rest.rfind('[', 0) == 0) {
                tag = rest.substr(1, rest.find(']') - 1);
                rest = rest.substr(rest.find(']') + 2);
            }
            links[tag].push_back(rest);
        }
        return links;
    }

    static LinkBridgeHandle *open(const std::string &selector)
    {
        LinkBridgeHandle *h = nullptr;
        LinkBridgeFailure why{};
        // EXPECT rather than ASSERT, so a failed open returns nullptr and the caller decides
        // whether to stop.
        EXPECT_EQ(LinkBridgeOpen(selector.c_str(), &h, &why), LINKBRIDGE_OPENED) << selector << " " << why.code;
        return h;
    }
};

} // namespace

TEST_F(SeveralLinks, EachModulesWireIsTheSameAsWhenItsStepsRunAlone)
{
    for (const int count : {2, 8}) {
        SCOPED_TRACE(std::to_string(count) + " modules");
        // Alone: one module at a time, nothing else open.
        std::map<std::string, std::vector<std::string>> alone;
        for (int k = 1; k <= count; ++k) {
            // Fresh modules for every k, so each lone run starts from the same state as the run
            // together.
            freshModules(count);
            const std::string serial = "SIM" + std::to_string(k);
            LinkBridgeHandle *h = open(serial);
            ASSERT_NE(h, nullptr);
            benchSteps(Handle{h}, k);
            LinkBridgeClose(h);
            alone[serial] = traceByLink()[serial];
            // More than 20 lines shows the trace really recorded the steps; an empty trace would
            // match an empty one.
            ASSERT_GT(alone[serial].size(), 20u);
        }
        // Together: every module open, one thread each, all at once.
        freshModules(count);
        std::vector<LinkBridgeHandle *> handles;
        for (int k = 1; k <= count; ++k)
            handles.push_back(open((k % 2 ? "SIM" : "sim-") + std::to_string(k)));
        std::vector<std::thread> threads;
        for (int k = 1; k <= count; ++k)
            threads.emplace_back([&, k] { benchSteps(Handle{handles[static_cast<size_t>(k - 1)]}, k); });
        for (std::thread &t : threads)
            t.join();
        // Faults are read before closing, while the handles are still valid.
        for (LinkBridgeHandle *h : handles)
            EXPECT_EQ(LinkBridgeHandleFault(h), LINKBRIDGE_LINK_OK);
        for (LinkBridgeHandle *h : handles)
            LinkBridgeClose(h);
        auto together = traceByLink();
        for (int k = 1; k <= count; ++k) {
            const std::string serial = "SIM" + std::to_string(k);
            const std::string tag = (k % 2 ? "SIM" : "sim-") + std::to_string(k);
            EXPECT_EQ(together[tag], alone[serial]) << tag;
        }
    }
}

TEST_F(SeveralLinks, AHandlePutsTheExportsFramesOnTheWire)
{
    freshModules(2);
    ASSERT_EQ(InitUsbBySelector("SIM1"), LINKBRIDGE_OPENED);
    benchSteps(Exports{}, 1);
    CloseUsb();
    // The process's own link is traced with the empty tag.
    const auto exports = traceByLink()[""];

    freshModules(2);
    LinkBridgeHandle *h = open("SIM1");
    benchSteps(Handle{h}, 1);
    LinkBridgeClose(h);
    const auto handle = traceByLink()["SIM1"];
    ASSERT_FALSE(exports.empty());
    EXPECT_EQ(handle, exports);
}

TEST_F(SeveralLinks, AModuleIsHeldByOneLinkAndTheExportsCanBeLentAHandle)
{
    freshModules(2);
    ASSERT_EQ(InitUsbBySelector("SIM1"), LINKBRIDGE_OPENED);
    LinkBridgeHandle *h = nullptr;
    LinkBridgeFailure why{};
    // The exports already hold SIM1, so a handle cannot take it too, and h stays null.
    EXPECT_EQ(LinkBridgeOpen("SIM1", &h, &why), LINKBRIDGE_IN_USE);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(why.code, LINKBRIDGE_FAILURE_IN_USE);
    // Only two modules exist, so SIM3 matches nothing and the failure repeats the selector.
    EXPECT_EQ(LinkBridgeOpen("SIM3", &h, &why), LINKBRIDGE_NO_BRIDGE);
    EXPECT_EQ(why.code, LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR);
    EXPECT_STREQ(why.selector, "SIM3");

    h = open("sim-2");
    LinkBridgeHandle *again = nullptr;
    // "SIM2" is refused while "sim-2" is open, so both selectors name the same module.
    EXPECT_EQ(LinkBridgeOpen("SIM2", &again, nullptr), LINKBRIDGE_IN_USE);
    // The exports drive the handle's module while it is current.
    SetDevAdd(Chip);
    LinkBridgeSetDevAdd(h, Chip);
    // The handle writes 0x0222 to module 2 and the exports write 0x0111 to module 1; the polls
    // below show which module the exports reach.
    EXPECT_EQ(LinkBridgeSetRegVal(h, 0x14, 4, 0x02, 0x22, 0, 0), 0);
    EXPECT_EQ(SetRegVal(0x14, 4, 0x01, 0x11, 0, 0), 0);
    // While h is current, the exports drive module 2, and nullptr gives them back their own link.
    LinkBridgeMakeCurrent(h);
    int values[21] = {};
    EXPECT_EQ(NoCsClkAllRegRead(values, nullptr), 0);
    EXPECT_EQ(values[7], 0x0222);
    LinkBridgeMakeCurrent(nullptr);
    EXPECT_EQ(NoCsClkAllRegRead(values, nullptr), 0);
    EXPECT_EQ(values[7], 0x0111);
    EXPECT_EQ(LinkBridgeClose(h), 0);
    // Closing a null handle returns 1, not 0.
    EXPECT_EQ(LinkBridgeClose(nullptr), 1);
    // A closed module can be opened again.
    h = open("SIM2");
    EXPECT_EQ(LinkBridgeClose(h), 0);
}

TEST_F(SeveralLinks, AFaultStaysOnItsOwnLink)
{
    // A short wait limit makes the silent-read case give up quickly.
    Dsspi::WaitLimitMs = 50;
    freshModules(2);
    LinkBridgeHandle *a = open("SIM1");
    LinkBridgeHandle *b = open("SIM2");
    LinkBridgeSetDevAdd(a, Chip);
    LinkBridgeSetDevAdd(b, Chip);
    int values[21] = {};
    // The cast holds because freshModules set up simulated modules, so every handle here sits on a
    // SimulatedDriver.
    auto driverOf = [](LinkBridgeHandle *h) { return static_cast<linkbridge::SimulatedDriver *>(&linkbridge::driverOf(h)); };
    linkbridge::SimulatedDriver *driverA = driverOf(a);
    struct Case {
        const char *name;
        std::function<void()> inject;
        int fault;
        const char *name2;
    };
    const std::vector<Case> cases = {
        {"unplugged", [&] { driverA->setUnplugged(true); }, LINKBRIDGE_LINK_UNPLUGGED, "unplugged"},
        {"silent", [&] { driverA->setSilentReads(true); }, LINKBRIDGE_LINK_NO_ANSWER, "no answer"},
        {"taken in part", [&] { driverA->setWriteAcceptLimit(3); }, LINKBRIDGE_LINK_TRANSFER_FAILED,
         "transfer failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only A's driver is changed; B and the process's own link must still read cleanly.
        c.inject();
        EXPECT_NE(LinkBridgeNoCsClkAllRegRead(a, values, nullptr), 0);
        EXPECT_EQ(LinkBridgeHandleFault(a), c.fault);
        EXPECT_STREQ(LinkBridgeLinkFaultName(LinkBridgeHandleFault(a)), c.name2);
        EXPECT_NE(std::string(LinkBridgeHandleFaultText(a)), "");
        EXPECT_EQ(LinkBridgeNoCsClkAllRegRead(b, values, nullptr), 0);
        EXPECT_EQ(LinkBridgeHandleFault(b), LINKBRIDGE_LINK_OK);
        EXPECT_EQ(LinkBridgeLinkFault(), LINKBRIDGE_LINK_OK) << "the process's own link saw nothing";
        // All three faults are cleared whichever was set, and A is reopened, so the next case
        // starts from a healthy link.
        driverA->setUnplugged(false);
        driverA->setSilentReads(false);
        driverA->setWriteAcceptLimit(-1);
        LinkBridgeClose(a);
        a = open("SIM1");
        LinkBridgeSetDevAdd(a, Chip);
        // The old pointer belonged to the closed handle, so the new handle's driver is fetched
        // again.
        driverA = driverOf(a);
    }
    LinkBridgeClose(a);
    LinkBridgeClose(b);
    Dsspi::WaitLimitMs = 1000;
}
