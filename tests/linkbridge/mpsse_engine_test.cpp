// The simulated MPSSE engine: command parsing across writes, chip-select
// framing, and the 0xFA answer that the synchronisation depends on.

#include "linkbridge/sim/mpsse_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Records what it sees and answers each byte with its complement.
class EchoSlave : public sim::SpiSlave {
public:
    std::string log;
    void select() override { log += "[" ; }
    uint8_t exchange(uint8_t mosi) override
    {
        log += std::to_string(mosi) + " ";
        return static_cast<uint8_t>(~mosi);
    }
    void deselect() override { log += "]"; }
};

Bytes drain(sim::MpsseEngine &engine)
{
    Bytes out(engine.output().begin(), engine.output().end());
    engine.output().clear();
    return out;
}

void send(sim::MpsseEngine &engine, const Bytes &bytes)
{
    engine.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace

TEST(MpsseEngine, AnswersUnknownCommandsWithFaAndTheCommand)
{
    EchoSlave slave;
    sim::MpsseEngine engine(slave);
    send(engine, {0xAA});
    EXPECT_TRUE(drain(engine).empty()); // not in MPSSE mode yet
    engine.setBitMode(2);
    send(engine, {0xAA, 0xAB});
    EXPECT_EQ(drain(engine), (Bytes{0xFA, 0xAA, 0xFA, 0xAB}));
}

TEST(MpsseEngine, ClocksBytesThroughTheSlaveOnlyWhileChipSelectIsLow)
{
    EchoSlave slave;
    sim::MpsseEngine engine(slave);
    engine.setBitMode(2);
    // Released select: nothing reaches the slave and data in reads high.
    send(engine, {0x80, 0x18, 0xFB, 0x35, 0x00, 0x00, 0x05});
    EXPECT_EQ(drain(engine), Bytes{0xFF});
    EXPECT_EQ(slave.log, "");
    // A frame split across three writes, as a driver may deliver it.
    send(engine, {0x80, 0x00, 0xFB, 0x35, 0x01});
    send(engine, {0x00, 0x05});
    send(engine, {0x00, 0x80, 0x18, 0xFB});
    EXPECT_EQ(drain(engine), (Bytes{0xFA, 0xFF}));
    EXPECT_EQ(slave.log, "[5 0 ]");
    // Reading the pins: inputs read high.
    send(engine, {0x81, 0x87});
    EXPECT_EQ(drain(engine), Bytes{0x1C});
}

TEST(MpsseEngine, ABitModeResetDropsAHalfReceivedCommand)
{
    EchoSlave slave;
    sim::MpsseEngine engine(slave);
    engine.setBitMode(2);
    send(engine, {0x80, 0x00, 0xFB, 0x11, 0x05, 0x00, 0x01}); // five data bytes still owed
    engine.setBitMode(0);
    engine.setBitMode(2);
    send(engine, {0xAB});
    EXPECT_EQ(drain(engine), (Bytes{0xFA, 0xAB}));
    EXPECT_EQ(slave.log, "[]");
}
