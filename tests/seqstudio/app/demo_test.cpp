// The shipped demo: its files belong together, the image is the assembly of
// the source, and its patterns move the simulated chip as their comments say.

#include "pattern/eeprom_data_file.h"
#include "program/assembler.h"
#include "program/command_table.h"
#include "program/program_files.h"
#include "project/project_file.h"
#include "base/text_file.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"

#include <gtest/gtest.h>

namespace {

const QString kData = TEST_SOURCE_DIR "/data";

TEST(Demo, FilesAssembleAndPatternsRunOnTheSimulatedChip)
{
    QByteArray demoTxt;
    ASSERT_TRUE(textfile::readAll(kData + "/demo.txt", &demoTxt));
    const QString name = QString::fromUtf8(textfile::splitLines(demoTxt).value(0));
    ASSERT_EQ(name, "demo1");
    StoredProject stored;
    ASSERT_EQ(readProjectFile(kData + "/demo/demo1.vxj", &stored), ProjectReadStatus::Read);
    EXPECT_EQ(stored.name, name);

    pattern::PatternTable table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    ASSERT_TRUE(pattern::readEepromDataFile(kData + "/demo/demo1.edt", table));
    CommandTable commands;
    ASSERT_EQ(loadCommandFile(kData + "/commands/VAZ_COM.kvr", &commands), CommandFileStatus::Loaded);
    QStringList source;
    ASSERT_TRUE(seqprog::readProgramSource(kData + "/demo/demo1.vaz", &source));
    const seqprog::AssemblyResult assembled = seqprog::assemble(source, commands, [&](int n) {
        return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(table[n]);
    });
    ASSERT_TRUE(assembled.ok) << assembled.errorLine;
    QByteArray shipped;
    ASSERT_TRUE(textfile::readAll(kData + "/demo/demo1.sdc", &shipped));
    EXPECT_EQ(shipped, seqprog::formatProgramImage(assembled.image));

    // The patterns in the order of one round, on a chip whose time we move.
    int64_t now = 0;
    ASSERT_TRUE(sim::useSimulatedModule(1, nullptr, [&] { return now; }));
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    SetDevAdd(1);
    // Pattern n, with another pulse count when `pulses` is not negative.
    const auto run = [&](int n, int64_t pulses) {
        int64_t v[15] = {};
        for (int i = 1; i <= 14; ++i)
            v[i] = table[n].word(i);
        if (pulses >= 0)
            v[regmap::RMV] = pulses;
        const regmap::OperationImage image = regmap::packOneBased(v);
        EXPECT_EQ(AllOperation(image.data()), 0);
        int regs[21] = {};
        for (int step = 0; step < 10000; ++step) {
            now += 10'000'000; // 10 ms
            NoCsClk();
            EXPECT_EQ(AllRegRead(regs), 0);
            if (((regs[regmap::RSTS] >> 24) & 0x0F) == 0)
                break;
        }
        EXPECT_EQ((regs[regmap::RSTS] >> 24) & 0x0F, 0) << "pattern " << n << " ends";
        return std::pair<int, bool>{regs[regmap::RCUN], (regs[regmap::RSTS] >> 21) & 1};
    };
    const auto [origin, atOrigin] = run(0, -1);
    EXPECT_TRUE(atOrigin);
    EXPECT_LT(origin, 0);
    EXPECT_EQ(run(1, -1).first, origin + 6000);
    EXPECT_EQ(run(2, -1).first, origin);
    EXPECT_EQ(run(3, -1).first, origin + 400);
    const auto [back, atOriginAgain] = run(0, -1);
    EXPECT_EQ(back, origin);
    EXPECT_TRUE(atOriginAgain);
    // The program's start: clear of the sensor, then a fast origin return,
    // from wherever earlier work left the axis, well past the sensor too
    // (where an origin return alone would run on to the far limit).
    for (const int from : {origin, origin + 6000, origin - 6000, origin - 9000}) {
        SCOPED_TRACE(from);
        if (from > origin)
            run(1, -1);
        else if (from < origin)
            run(2, origin - from);
        EXPECT_EQ(run(4, -1).first, from + 10000) << "clear of the sensor";
        const auto [home, onSensor] = run(5, -1);
        EXPECT_EQ(home, origin);
        EXPECT_TRUE(onSensor);
    }
    CloseUsb();
    sim::useRealUsb();
}

} // namespace
