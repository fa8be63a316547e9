// The simulated bridge with its USB timing model, on a test clock: every USB
// transfer ends at a frame boundary, answers come in the frame after the
// bridge worked through them only with a send immediate (or a full packet),
// the link purges only when it may hold stale bytes, and a late answer after
// a time-out is never taken for the next frame's.

#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/link_clock.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

namespace linkclock = linkbridge::link_clock;
constexpr int64_t Ms = linkclock::Millisecond;
constexpr int ChipAddress = 1;

class UsbTiming : public ::testing::Test {
protected:
    int64_t time = 5 * Ms + 300'000; // somewhere inside a USB frame

    void SetUp() override
    {
        // Every idle pass of a wait lets 50 us of link time go by.
        linkclock::install([this] { return time; }, [this] { time += 50'000; });
        ASSERT_EQ(UseSimulatedModule(ChipAddress, nullptr), 0);
        sim::setUsbTiming(true);
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(ChipAddress);
        // The first answer frame after opening purges (the synchronisation
        // may have left answers); the cases below start from the steady state.
        int values[21];
        ASSERT_EQ(AllRegRead(values), 0);
    }
    static uint64_t purges() { return sim::simulatedDriver()->purgeCount(); }
    void TearDown() override
    {
        sim::clearFaults();
        CloseUsb();
        SetDevAdd(0);
        UseSimulatedModule(-1, nullptr);
        linkclock::install({}, {});
    }

    // Link time a call takes.
    int64_t timeOf(const std::function<void()> &call)
    {
        const int64_t start = time;
        call();
        return time - start;
    }

    // A read frame clocking `count` bytes, built by hand, with or without the
    // send immediate; returns the bytes missing after the read.
    static int rawRead(int count, bool sendImmediate)
    {
        Dsspi::Drop_Waiting_Bytes();
        Dsspi::OutIndex = 0;
        const uint8_t head[] = {0x80, 0x00, 0xFB, 0x35, static_cast<uint8_t>(count - 1), 0x00, ChipAddress * 16 + 5};
        for (uint8_t b : head)
            Dsspi::AddToBuffer_X(b);
        for (int i = 1; i < count; ++i)
            Dsspi::AddToBuffer_X(0x00);
        for (uint8_t b : {uint8_t{0x80}, uint8_t{0x18}, uint8_t{0xFB}})
            Dsspi::AddToBuffer_X(b);
        if (sendImmediate)
            Dsspi::AddToBuffer_X(0x87);
        Dsspi::SendBytes_X(Dsspi::OutIndex);
        return Dsspi::Read_Data2(static_cast<uint16_t>(count * 8));
    }
};

} // namespace

TEST_F(UsbTiming, AnswersWaitForTheLatencyTimerUnlessSentImmediatelyOrAPacketIsFull)
{
    struct Case {
        const char *name;
        std::function<void()> call;
        int64_t least, most; // link time of the whole call, in nanoseconds
    };
    int values[21];
    const std::vector<Case> cases = {
        // Starting 0.3 ms into a frame: writes submitted together end with
        // that frame, and the read that follows brings the answer with the next.
        {"idle poll in one call: both frames in one USB frame, the answer in the next", [&] {
             int clockUnsent = -1;
             EXPECT_EQ(NoCsClkAllRegRead(values, &clockUnsent), 0);
         }, 1 * Ms + 1, 2 * Ms},
        {"idle poll in two calls: NoCsClk waited for, one frame more", [&] {
             NoCsClk();
             EXPECT_EQ(AllRegRead(values), 0);
         }, 2 * Ms + 1, 3 * Ms},
        {"SetComVal: NoCsClk and the RCOM write in one frame", [] { EXPECT_EQ(SetComVal(0x05), 0); }, 1, 1 * Ms},
        {"status read", [] { int u = -1; SpiStatusRead(&u); EXPECT_EQ(u, 0); }, 1 * Ms + 1, 2 * Ms},
        {"2 bytes without send immediate", [] { EXPECT_EQ(rawRead(2, false), 0); }, 16 * Ms, 18 * Ms},
        {"62 bytes without send immediate", [] { EXPECT_EQ(rawRead(62, false), 0); }, 1 * Ms + 1, 2 * Ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        time = (time / Ms) * Ms + 300'000;
        const int64_t took = timeOf(c.call);
        EXPECT_GE(took, c.least);
        EXPECT_LE(took, c.most);
    }
}

TEST_F(UsbTiming, TheLinkPurgesOnlyWhenItMayHoldStaleBytes)
{
    int values[21];
    const uint64_t before = purges();
    for (int i = 0; i < 20; ++i) {
        NoCsClk();
        ASSERT_EQ(AllRegRead(values), 0);
    }
    EXPECT_EQ(purges(), before); // exact-size reads leave nothing to purge

    // A read that times out: its answer may still come, so the next answer
    // frame purges once, and the link is clean again after that.
    sim::injectFault(sim::Fault::SilentReads);
    int unsent = -1;
    SpiStatusRead(&unsent);
    EXPECT_EQ(unsent, 2);
    sim::clearFaults();
    for (int i = 0; i < 5; ++i) {
        NoCsClk();
        ASSERT_EQ(AllRegRead(values), 0);
    }
    EXPECT_EQ(purges(), before + 1);

    // A frame the driver took only in part (here its chip-select command):
    // what the bridge made of it may answer.
    sim::setPartialWriteLimit(3);
    sim::injectFault(sim::Fault::PartialWrites);
    EXPECT_NE(AllRegRead(values), 0);
    sim::clearFaults();
    ASSERT_EQ(AllRegRead(values), 0);
    ASSERT_EQ(AllRegRead(values), 0);
    EXPECT_EQ(purges(), before + 2);
    sim::setPartialWriteLimit(1);
}

TEST_F(UsbTiming, ALateAnswerIsNeverTakenForTheNextFramesAnswer)
{
    // Each case: the chip's status read times out, its answer (0x70) arrives
    // later, and the next frame must still read its own answer.
    struct Case {
        const char *name;
        std::function<void()> next;
    };
    const std::vector<Case> cases = {
        {"status at an empty address reads 0x00",
         [] {
             SetDevAdd(3);
             int unsent = -1;
             EXPECT_EQ(SpiStatusRead(&unsent), 0x00);
             EXPECT_EQ(unsent, 0);
             EXPECT_EQ(WaitRDY(), 0);
             SetDevAdd(ChipAddress);
         }},
        {"CPU version byte",
         [] {
             unsigned char version = 0;
             EXPECT_EQ(ReadFromRom(0x0910, 1, &version), 0);
             EXPECT_EQ(version, 0x21);
         }},
        {"register read",
         [] {
             SetRegVal(0x14, 4, 0x12, 0x34, 0, 0);
             int values[21] = {};
             EXPECT_EQ(AllRegRead(values), 0);
             EXPECT_EQ(values[7], 0x1234);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::injectFault(sim::Fault::LateAnswer);
        int unsent = -1;
        SpiStatusRead(&unsent);
        EXPECT_EQ(unsent, 2); // gave up: both bytes missing
        time += 10 * Ms;      // by now the late answer has arrived
        c.next();
    }
}
