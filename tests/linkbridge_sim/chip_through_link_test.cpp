// The form-default pattern run through the C API on the simulated module, in
// real time: the chip starts at once and ends at the pattern's pulse count.

#include "common/register_map.h"
#include "linkbridge/linkbridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using regmap::Index;

TEST(ChipThroughLink, FormDefaultPatternRunsToItsPulseCount)
{
    ASSERT_EQ(UseSimulatedModule(1, nullptr), 0);
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    SetDevAdd(1);

    int64_t v[15] = {};
    v[Index::RFL] = 500;
    v[Index::RFH1] = 1000;
    v[Index::RUR] = 9829;
    v[Index::RDR] = 9829;
    v[Index::RMG] = 1199;
    v[Index::RDP] = 749;
    v[Index::RMV] = 2000;
    v[Index::RMD] = 0x0085; // positioning, ramp-down point from RDP, MSY clear
    v[Index::RCOM] = regmap::cmd::STAUD1;
    const regmap::OperationImage image = regmap::packOneBased(v);

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(AllOperation(image.data()), 0);
    int regs[21] = {};
    ASSERT_EQ(NoCsClk(), 0);
    ASSERT_EQ(AllRegRead(regs), 0);
    EXPECT_NE((regs[Index::RSTS] >> 24) & 0x0F, 0) << "moving at once";

    // Generous time-out: the move itself takes about 2.5 s.
    int lastCount = 0;
    bool rose = false;
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(NoCsClk(), 0);
        ASSERT_EQ(AllRegRead(regs), 0);
        rose = rose || (regs[Index::RCUN] > lastCount && lastCount > 0);
        lastCount = regs[Index::RCUN];
        if (((regs[Index::RSTS] >> 24) & 0x0F) == 0)
            break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("wall_seconds", std::to_string(seconds));
    std::printf("form-default pattern ended after %.3f s of wall time\n", seconds);

    EXPECT_EQ((regs[Index::RSTS] >> 24) & 0x0F, 0);
    EXPECT_TRUE(rose) << "RCUN rose during the move";
    EXPECT_EQ(regs[Index::RCUN], 2000);
    EXPECT_EQ(CloseUsb(), 0);
    UseSimulatedModule(-1, nullptr);
}

} // namespace
