// Frames that nothing waits for (NoCsClk, the EEPROM procedures' write
// enables and page writes) are submitted without waiting for their transfer
// and completed by the next frame that is waited for. The wire must not
// change: the same frames, bytes and order as when every write was waited
// for; and a submitted frame that fails stops what was submitted after it.

#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"
#include "linkbridge/wire_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int ChipAddress = 1;

class SubmittedWrites : public ::testing::Test {
protected:
    const std::string traceFile = ::testing::TempDir() + "submitted_writes_trace.txt";

    void SetUp() override
    {
        ASSERT_EQ(UseSimulatedModule(ChipAddress, nullptr), 0);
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

    // The wire trace of `sequence` (timestamps dropped), every write waited
    // for or frames submitted without waiting.
    std::vector<std::string> traced(bool submit, const std::function<void()> &sequence)
    {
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
};

std::vector<unsigned char> image()
{
    std::vector<unsigned char> bytes(LINKBRIDGE_OPERATION_IMAGE_SIZE);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(0x30 + i);
    return bytes;
}

} // namespace

TEST_F(SubmittedWrites, TheWireIsTheSameAsWhenEveryWriteWaited)
{
    struct Case {
        const char *name;
        std::function<void()> sequence;
    };
    const std::vector<Case> cases = {
        {"idle poll", [] {
             int values[21];
             NoCsClk();
             EXPECT_EQ(AllRegRead(values), 0);
         }},
        {"register write", [] {
             NoCsClk();
             EXPECT_EQ(SetRegVal(0x14, 4, 0x0A, 0xBC, 0, 0), 0);
             EXPECT_EQ(SetComVal(0x05), 0);
         }},
        {"SetRom", [] {
             int unsent = -1;
             EXPECT_EQ(SetRom(7, image().data(), &unsent), 0);
             EXPECT_EQ(unsent, 0);
         }},
        {"program write", [] {
             std::vector<unsigned char> page(32, 0x5A);
             EXPECT_EQ(WritePRG(page.data(), 32, 0, 0x20), 0x40);
             const unsigned char marker = 0;
             EXPECT_EQ(WritePRG(&marker, 1, 1, 0x40), 0x40);
             NoCsClk();
             EXPECT_EQ(SetWEN(1), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto waited = traced(false, c.sequence);
        const auto submitted = traced(true, c.sequence);
        ASSERT_FALSE(waited.empty());
        EXPECT_EQ(submitted, waited);
    }
}

TEST_F(SubmittedWrites, AFailedSubmittedFrameStopsWhatCameAfterIt)
{
    // Writes from the start of each sequence to the frame that fails, which
    // the driver then takes only in part (`limit` bytes).
    struct Case {
        const char *name;
        int limit;
        int writesBefore;
        const char *failing; // start of the failing frame's trace line
        std::function<int(int &)> run;  // returns the result, sets the unsent count
        int result, unsent;
        const char *message;
    };
    const std::vector<Case> cases = {
        // SetWEN(0), status, SetWEN(0) twice, status, then the first page.
        {"SetRom's first page", 10, 5, "TX 44 (accepted 10)",
         [](int &unsent) { return SetRom(3, image().data(), &unsent); }, -1, 34,
         "the bridge took 10 of 44 bytes of a frame"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::setPartialWriteLimit(c.limit);
        int result = 0, unsent = -1;
        const auto lines = traced(true, [&] {
            sim::injectFault(sim::Fault::PartialWrites, c.writesBefore);
            result = c.run(unsent);
        });
        sim::clearFaults();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(unsent, c.unsent);
        EXPECT_EQ(std::string(LinkBridgeLastError()), c.message);
        EXPECT_NE(LinkBridgeLinkFault(), LINKBRIDGE_LINK_OK);
        // The frame submitted after the failing one never went out.
        size_t failedAt = lines.size();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind("TX", 0) == 0 && lines[i].find("accepted") != std::string::npos) {
                failedAt = i;
                break;
            }
        ASSERT_LT(failedAt, lines.size());
        EXPECT_EQ(lines[failedAt].rfind(c.failing, 0), 0u) << lines[failedAt];
        // The next frame in the trace is the one withdrawn (notes of the
        // fault between them).
        size_t next = failedAt + 1;
        while (next < lines.size() && lines[next].rfind("TX", 0) != 0 && lines[next].rfind("-- frame of", 0) != 0)
            ++next;
        ASSERT_LT(next, lines.size());
        EXPECT_NE(lines[next].find("not sent"), std::string::npos) << lines[next];
    }
}
