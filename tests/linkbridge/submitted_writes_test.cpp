// Frames whose own result an operation does not report (the poll's NoCsClk,
// the EEPROM procedures' write enables, page writes and clean-up frames) are
// submitted without waiting for their transfer and completed by the next
// waited frame. The wire must not change: the same frames, bytes and order as
// when every write is waited for, also when a frame fails on the way.

#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"
#include "linkbridge/wire_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int ChipAddress = 1;

class SubmittedWrites : public ::testing::Test {
protected:
    // One file per test process: CTest runs the tests side by side.
    const std::string traceFile =
        ::testing::TempDir() + "submitted_writes_" + std::to_string(getpid()) + ".trace";

    void SetUp() override
    {
        // The module's time held still: an EEPROM write cycle then ends by
        // its status reads alone, so both runs count the same status reads
        // however loaded the machine is.
        ASSERT_TRUE(sim::useSimulatedModule(ChipAddress, nullptr, [] { return int64_t{0}; }));
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    }
    void TearDown() override
    {
        sim::clearFaults();
        sim::setPartialWriteLimit(1);
        CloseUsb();
        SetDevAdd(0);
        UseSimulatedModule(-1, nullptr);
        std::remove(traceFile.c_str());
    }

    // The wire trace of `sequence` (timestamps dropped), with every write
    // waited for or with frames submitted without waiting, on a link opened
    // afresh (a frame taken in part leaves the bridge's engine in a command).
    std::vector<std::string> traced(bool submit, const std::function<void()> &sequence)
    {
        EXPECT_EQ(InitUsb("Dual RS232 A"), 20);
        sim::simulatedDriver()->setSubmitsWrites(submit);
        SetDevAdd(ChipAddress);
        std::remove(traceFile.c_str());
        setenv("LINKBRIDGE_TRACE", traceFile.c_str(), 1);
        linkbridge::wire_trace::configure();
        sequence();
        Dsspi::Complete_Submitted();
        unsetenv("LINKBRIDGE_TRACE");
        linkbridge::wire_trace::configure();
        std::vector<std::string> lines;
        std::ifstream in(traceFile);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find(' ') + 1));
        return lines;
    }

    // The write `index` writes from now (0: the next one) accepts only
    // `limit` bytes; the writes after it are taken whole again.
    static void failOneWrite(int index, int limit)
    {
        sim::setPartialWriteLimit(limit);
        sim::injectFault(sim::Fault::PartialWrites, index);
        linkbridge::SimulatedDriver *driver = sim::simulatedDriver();
        driver->armFault(index + 1, [driver] { driver->setWriteAcceptLimit(-1); });
    }
};

std::vector<unsigned char> image()
{
    std::vector<unsigned char> bytes(LINKBRIDGE_OPERATION_IMAGE_SIZE);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(0x30 + i);
    return bytes;
}

// The frames of a trace from the first one that `starts` names on, each
// reduced to its first word and byte count ("TX 44 (accepted 10)" stays
// whole, notes keep their text).
std::vector<std::string> from(const std::vector<std::string> &lines, const std::string &starts)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(starts, 0) == 0)
            return {lines.begin() + static_cast<long>(i), lines.end()};
    return {};
}

} // namespace

TEST_F(SubmittedWrites, TheWireIsTheSameAsWhenEveryWriteWaited)
{
    struct Case {
        const char *name;
        std::function<void()> waited;
        std::function<void()> submitted; // empty: the same calls
    };
    int values[21];
    const std::vector<Case> cases = {
        {"idle poll: the two calls, and the one that submits NoCsClk",
         [&] {
             NoCsClk();
             EXPECT_EQ(AllRegRead(values), 0);
         },
         [&] {
             int clockUnsent = -1;
             EXPECT_EQ(NoCsClkAllRegRead(values, &clockUnsent), 0);
             EXPECT_EQ(clockUnsent, 0);
         }},
        {"register write and command",
         [] {
             NoCsClk();
             EXPECT_EQ(SetRegVal(0x14, 4, 0x0A, 0xBC, 0, 0), 0);
             EXPECT_EQ(SetComVal(0x05), 0);
         },
         {}},
        {"SetRom",
         [] {
             int unsent = -1;
             EXPECT_EQ(SetRom(7, image().data(), &unsent), 0);
             EXPECT_EQ(unsent, 0);
         },
         {}},
        {"program write",
         [] {
             std::vector<unsigned char> page(32, 0x5A);
             EXPECT_EQ(WritePRG(page.data(), 32, 0, 0x20), 0x40);
             const unsigned char marker = 0;
             EXPECT_EQ(WritePRG(&marker, 1, 1, 0x40), 0x40);
             NoCsClk();
             EXPECT_EQ(SetWEN(1), 0);
         },
         {}},
        {"EEPROM read", [] {
             unsigned char out[6] = {};
             EXPECT_EQ(ReadFromRom(0x0800, 6, out), 0);
         }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto waited = traced(false, c.waited);
        const auto submitted = traced(true, c.submitted ? c.submitted : c.waited);
        ASSERT_FALSE(waited.empty());
        EXPECT_EQ(submitted, waited);
    }
}

// One write taken only in part: the operation's result and unsent count are
// those of every write waited for, the frames that always follow still go,
// and a frame that only makes sense after it (the status read of a write
// step) is withdrawn. Both ways of sending put the same trace on the wire.
TEST_F(SubmittedWrites, AFrameThatFailsOnItsWay)
{
    struct Case {
        const char *name;
        int failingWrite; // counted from the start of `run`
        int limit;        // bytes the failing write accepts
        std::function<int(int &)> run; // returns the result, sets the unsent count
        int result, unsent;
        std::vector<std::string> wireFromFailure; // trace lines from the failing frame on
    };
    const std::string withdrawnStatus = "-- frame of 12 bytes not sent: a frame submitted before it failed";
    const std::string failed10of44 = "-- the bridge took 10 of 44 bytes of a frame";
    const std::vector<Case> cases = {
        {"SetRom's first page: the status read is withdrawn, the clean-up goes", 5, 10,
         [](int &unsent) { return SetRom(3, image().data(), &unsent); }, -1, 34,
         {"TX 44 (accepted 10):", failed10of44, withdrawnStatus, "TX 10:", "TX 10:"}},
        {"SetRom's first of two write enables: the second still goes", 2, 3,
         [](int &unsent) { return SetRom(3, image().data(), &unsent); }, -4, 7,
         {"TX 10 (accepted 3):", "-- the bridge took 3 of 10 bytes of a frame", "TX 10:", withdrawnStatus, "TX 10:",
          "TX 10:"}},
        {"WritePRG's page", 2, 10,
         [](int &unsent) {
             std::vector<unsigned char> page(32, 0x11);
             unsent = 0;
             return static_cast<int>(WritePRG(page.data(), 32, 0, 0));
         },
         254, 0, {"TX 44 (accepted 10):", failed10of44, withdrawnStatus}},
        {"the idle poll's NoCsClk: AllRegRead still goes and reads", 0, 3,
         [](int &unsent) {
             int values[21] = {};
             return NoCsClkAllRegRead(values, &unsent);
         },
         0, 7, {"TX 10 (accepted 3):", "-- the bridge took 3 of 10 bytes of a frame", "TX 64:", "RX 54:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> traces[2];
        for (const bool submit : {false, true}) {
            SCOPED_TRACE(submit ? "submitted" : "waited");
            int result = 0, unsent = -1;
            traces[submit] = traced(submit, [&] {
                failOneWrite(c.failingWrite, c.limit);
                result = c.run(unsent);
            });
            sim::clearFaults();
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(unsent, c.unsent);
            EXPECT_NE(LinkBridgeLinkFault(), LINKBRIDGE_LINK_OK);
            const auto wire = from(traces[submit], c.wireFromFailure.front().substr(0, 8));
            ASSERT_GE(wire.size(), c.wireFromFailure.size());
            for (size_t i = 0; i < c.wireFromFailure.size(); ++i)
                EXPECT_EQ(wire[i].rfind(c.wireFromFailure[i], 0), 0u) << wire[i];
        }
        EXPECT_EQ(traces[1], traces[0]);
    }
}
