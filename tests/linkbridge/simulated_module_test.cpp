// The real wire protocol end to end against the simulated module: chip search,
// registers, pattern and program transfers, the EEPROM's own rules, its file,
// and faults injected in the middle of each transfer.

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/kvr48_module.h"
#include "linkbridge/sim/simulation_control.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using sim::Fault;
using sim::SerialEeprom;

// Time stands still, so a write cycle ends only by status reads.
int64_t frozenClock() { return 0; }

class SimulatedModule : public ::testing::Test {
protected:
    static constexpr int ChipAddress = 2;

    void open(int chipAddress = ChipAddress, const char *file = nullptr)
    {
        ASSERT_EQ(UseSimulatedModule(chipAddress, file), 0);
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(chipAddress);
    }
    void SetUp() override
    {
        Dsspi::WaitLimitMs = 50;
        open();
    }
    void TearDown() override
    {
        sim::clearFaults();
        CloseUsb();
        SetDevAdd(0);
        Dsspi::WaitLimitMs = 1000;
    }

    static int statusAt(int address)
    {
        SetDevAdd(address);
        NoCsClk();
        int unsent = -1;
        const int status = SpiStatusRead(&unsent);
        return unsent == 0 ? status : -1;
    }

    static Bytes image(uint8_t seed)
    {
        Bytes b(34);
        for (int i = 0; i < 34; ++i)
            b[i] = static_cast<uint8_t>(seed + i);
        return b;
    }

    static Bytes readRom(uint16_t address, int length)
    {
        Bytes out(static_cast<size_t>(length), 0xEE);
        EXPECT_EQ(ReadFromRom(address, static_cast<unsigned char>(length), out.data()), 0);
        return out;
    }

    // A program of `pages` full pages plus the end marker, as the program
    // transfer writes it; returns the last WritePRG result.
    static int writeProgram(const Bytes &program)
    {
        unsigned char low = 0;
        for (size_t page = 0; page * 32 < program.size(); ++page) {
            low = WritePRG(program.data() + page * 32, 32, 0, low);
            if (low == 255 || low == 254)
                return low;
        }
        const unsigned char marker = 0x00;
        const int result = WritePRG(&marker, 1, 1, low);
        NoCsClk();
        SetWEN(1);
        return result;
    }

    static Bytes program()
    {
        Bytes p(256);
        for (int i = 0; i < 256; ++i)
            p[i] = static_cast<uint8_t>(i * 7 + 3);
        return p;
    }
};

} // namespace

TEST_F(SimulatedModule, TheChipAnswersTheStatusReadOnlyAtItsAddress)
{
    for (int chip = 1; chip <= 3; ++chip) {
        SCOPED_TRACE(chip);
        CloseUsb();
        open(chip);
        for (int address = 0; address <= 3; ++address)
            EXPECT_EQ(statusAt(address), address == chip ? 0x70 : 0x00) << address;
    }
    EXPECT_EQ(UseSimulatedModule(4, nullptr), -1);
    EXPECT_EQ(UseSimulatedModule(-2, nullptr), -1);
}

// A chip at address 0 shares it with the EEPROM: the chip search finds it
// there, its registers and the EEPROM's procedures both work.
TEST_F(SimulatedModule, AChipAtAddressZeroSharesItWithTheEeprom)
{
    CloseUsb();
    open(0);
    SetWEN(1);
    for (int address = 0; address <= 3; ++address)
        EXPECT_EQ(statusAt(address), address == 0 ? 0x70 : 0x00) << address;
    SetDevAdd(0);
    NoCsClk();
    ASSERT_EQ(SetRegVal(0x1F, 6, 0x00, 0x00, 0x07, 0xD0), 0); // RMV 2000
    int values[21] = {};
    NoCsClk();
    ASSERT_EQ(AllRegRead(values), 0);
    EXPECT_EQ(values[12], 2000);

    const Bytes pattern = image(0x40);
    int unsent = -1;
    ASSERT_EQ(SetRom(3, pattern.data(), &unsent), 0);
    EXPECT_EQ(readRom(3 * 64, 34), pattern);
    EXPECT_EQ(readRom(0x0910, 1), Bytes{SerialEeprom::CpuVersion});
    // The EEPROM's frames did not touch the chip's registers.
    NoCsClk();
    ASSERT_EQ(AllRegRead(values), 0);
    EXPECT_EQ(values[12], 2000);
    EXPECT_EQ(values[1], 0);
}

TEST_F(SimulatedModule, RegistersWrittenAreReadBackInRegisterOrder)
{
    NoCsClk();
    ASSERT_EQ(SetRegVal(0x16, 5, 0x12, 0x34, 0x56, 0), 0); // RDP
    NoCsClk();
    ASSERT_EQ(SetRegVal(0x1F, 6, 0xFF, 0xFF, 0xFF, 0xFE), 0); // RMV
    int values[21] = {};
    NoCsClk();
    ASSERT_EQ(AllRegRead(values), 0);
    EXPECT_EQ(values[8], 0x123456);
    EXPECT_EQ(values[12], -2);
    // Another address reads nothing back.
    SetDevAdd(3);
    ASSERT_EQ(AllRegRead(values), 0);
    EXPECT_EQ(values[8], 0);
}

TEST_F(SimulatedModule, APatternWrittenWithSetRomReadsBackFromItsSlot)
{
    const Bytes pattern = image(0x30);
    int unsent = -1;
    ASSERT_EQ(SetRom(7, pattern.data(), &unsent), 0);
    EXPECT_EQ(unsent, 0);
    EXPECT_EQ(GetDevAdd(), ChipAddress);
    EXPECT_EQ(readRom(7 * 64, 34), pattern);
    // The 30 bytes after the pattern stay as they were (erased).
    const Bytes rest = readRom(7 * 64 + 34, 30);
    EXPECT_EQ(rest, Bytes(30, 0xFF));
    // The latch was dropped after the transfer.
    EXPECT_EQ(statusAt(ChipAddress), 0x70);
}

TEST_F(SimulatedModule, ProgramPagesAndTheMarkerReadBackInTheTransferPieces)
{
    const Bytes p = program();
    EXPECT_EQ(writeProgram(p), 0x00);
    Bytes back;
    for (uint16_t address : {0x0800, 0x0832, 0x0864, 0x0896, 0x08C8}) {
        const Bytes piece = readRom(address, 50);
        back.insert(back.end(), piece.begin(), piece.end());
    }
    const Bytes tail = readRom(0x08FA, 6);
    back.insert(back.end(), tail.begin(), tail.end());
    EXPECT_EQ(back, p);
    EXPECT_EQ(readRom(0x0900, 1), Bytes{0x00});
    EXPECT_EQ(readRom(0x0910, 1), Bytes{SerialEeprom::CpuVersion});
}

TEST_F(SimulatedModule, FaultsInTheMiddleOfATransferAreReportedAndTheLinkRecovers)
{
    struct Case {
        const char *name;
        Fault fault;
    };
    const Bytes pattern = image(0x50);
    for (const Case c : {Case{"unplugged", Fault::Unplugged}, Case{"partial writes", Fault::PartialWrites},
                         Case{"silent reads", Fault::SilentReads}, Case{"stuck busy", Fault::EepromStuckBusy}}) {
        SCOPED_TRACE(c.name);
        // Pattern write: the fault strikes at the first page's frame (the 6th write).
        sim::injectFault(c.fault, 5);
        int unsent = 0;
        const int result = SetRom(3, pattern.data(), &unsent);
        EXPECT_LT(result, 0);
        EXPECT_EQ(GetDevAdd(), ChipAddress);

        // Program transfer: the fault strikes in the fourth page.
        sim::clearFaults();
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(ChipAddress);
        const uint64_t before = sim::driverWriteCount();
        ASSERT_EQ(writeProgram(program()), 0x00);
        const int writesPerProgram = static_cast<int>(sim::driverWriteCount() - before);
        sim::injectFault(c.fault, writesPerProgram * 3 / 8 + 1);
        const int programResult = writeProgram(program());
        EXPECT_TRUE(programResult == 255 || programResult == 254) << programResult;

        // Register polling.
        sim::clearFaults();
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(ChipAddress);
        int values[21];
        std::fill(std::begin(values), std::end(values), 77);
        if (c.fault != Fault::EepromStuckBusy) {
            sim::injectFault(c.fault, 1);
            EXPECT_EQ(NoCsClk(), 0);
            EXPECT_NE(AllRegRead(values), 0);
            EXPECT_EQ(values[1], 77);
        } else {
            // A busy EEPROM stops the read before its frame.
            sim::injectFault(c.fault);
            Bytes out(4, 0xEE);
            EXPECT_EQ(ReadFromRom(0, 4, out.data()), -1);
            EXPECT_EQ(out, Bytes(4, 0xEE));
        }

        // After the fault is gone a new InitUsb brings everything back.
        sim::clearFaults();
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(ChipAddress);
        ASSERT_EQ(SetRom(3, pattern.data(), &unsent), 0);
        EXPECT_EQ(readRom(3 * 64, 34), pattern);
    }
}

TEST_F(SimulatedModule, AReadThatNeverAnswersLeavesTheBufferAndReportsIt)
{
    sim::injectFault(Fault::SilentReads, 2); // after the enable and the status read
    Bytes out(10, 0xEE);
    EXPECT_EQ(ReadFromRom(0x0800, 10, out.data()), -1);
    EXPECT_EQ(out, Bytes(10, 0xEE));
}

TEST_F(SimulatedModule, AnUnpluggedBridgeIsNotListedAndItsHandleStaysDead)
{
    sim::injectFault(Fault::Unplugged);
    int values[21];
    EXPECT_NE(NoCsClk(), 0);
    EXPECT_NE(AllRegRead(values), 0);
    EXPECT_EQ(InitUsb("Dual RS232 A"), -10);
    sim::clearFaults();
    EXPECT_EQ(InitUsb("Dual RS232 A"), 20);
}

TEST_F(SimulatedModule, ChannelBHasNoEngineToOpen)
{
    EXPECT_EQ(InitUsb("Dual RS232 B"), -1);
    EXPECT_EQ(InitUsb("Dual RS232 C"), -1);
}

TEST_F(SimulatedModule, AProgramPageWrapsWithinItsEepromPage)
{
    const unsigned char data[4] = {1, 2, 3, 4};
    // Four bytes from 0x081E: the last two wrap to 0x0800 and 0x0801.
    ASSERT_EQ(WritePRG(data, 4, 0, 0x1E), 0x3E);
    const std::vector<uint8_t> after = sim::eepromContents();
    EXPECT_EQ(after[0x081E], 1);
    EXPECT_EQ(after[0x081F], 2);
    EXPECT_EQ(after[0x0800], 3);
    EXPECT_EQ(after[0x0801], 4);
    EXPECT_EQ(after[0x0820], 0xFF);
}

TEST(SerialEepromRules, WhileBusyItTakesNoInstructionsAndWithoutTheLatchNoWrites)
{
    SerialEeprom eeprom({}, frozenClock);
    const uint8_t data[2] = {0xAB, 0xCD};
    eeprom.write(0x10, data, 2);
    EXPECT_EQ(eeprom.contents()[0x10], 0xFF); // no latch
    eeprom.setWriteEnable(true);
    eeprom.write(0x10, data, 2);
    EXPECT_EQ(eeprom.contents()[0x10], 0xAB);
    // Busy: enable ignored, reads float high.
    eeprom.setWriteEnable(true);
    EXPECT_EQ(eeprom.read(0x10), 0xFF);
    for (int i = 0; i < SerialEeprom::BusyStatusReads; ++i)
        EXPECT_EQ(eeprom.readStatus(), SerialEeprom::WriteInProgress) << i;
    EXPECT_EQ(eeprom.readStatus(), 0); // the latch went with the write
    EXPECT_EQ(eeprom.read(0x10), 0xAB);
    eeprom.setStuckBusy(true);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(eeprom.readStatus() & SerialEeprom::WriteInProgress, 1);
}

TEST(SerialEepromRules, AWriteCycleAlsoEndsWhenItsTimeHasPassed)
{
    int64_t now = 0;
    SerialEeprom eeprom({}, [&now] { return now; });
    const uint8_t data[1] = {0x42};
    eeprom.setWriteEnable(true);
    eeprom.write(0x10, data, 1);
    EXPECT_TRUE(eeprom.busy());
    now += SerialEeprom::WriteCycleNanoseconds;
    EXPECT_FALSE(eeprom.busy());
    eeprom.setWriteEnable(true);
    EXPECT_EQ(eeprom.readStatus(), SerialEeprom::WriteEnabled);
}

class EepromFile : public ::testing::Test {
protected:
    // One file per test: CTest may run the tests side by side.
    const std::string path = std::string(TEST_BINARY_DIR) + "/linkbridge_sim_eeprom_"
        + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    void SetUp() override { std::remove(path.c_str()); }
    void TearDown() override { std::remove(path.c_str()); }

    void writeFile(const QByteArray &bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile()
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(EepromFile, MissingShortAndOversizedFilesAllPowerUp)
{
    {
        SerialEeprom missing(path);
        EXPECT_EQ(missing.contents()[0], 0xFF);
        EXPECT_EQ(missing.contents()[SerialEeprom::CpuVersionAddress], SerialEeprom::CpuVersion);
    }
    writeFile(QByteArray("\x01\x02\x03", 3));
    {
        SerialEeprom shortFile(path);
        EXPECT_EQ(shortFile.contents()[2], 3);
        EXPECT_EQ(shortFile.contents()[3], 0xFF);
    }
    writeFile(QByteArray(5000, '\x5A'));
    {
        SerialEeprom longFile(path);
        EXPECT_EQ(longFile.contents()[4095], 0x5A);
        EXPECT_EQ(longFile.contents()[SerialEeprom::CpuVersionAddress], SerialEeprom::CpuVersion);
    }
}

TEST_F(EepromFile, WhatIsNotARegularFileIsNeitherOpenedNorReplaced)
{
    // Opening a FIFO for reading would wait for a writer for good.
    struct Case {
        const char *name;
        int (*make)(const char *path);
        bool (*isStill)(mode_t mode);
    };
    const Case cases[] = {
        {"FIFO", [](const char *p) { return ::mkfifo(p, 0600); }, [](mode_t m) { return S_ISFIFO(m); }},
        {"directory", [](const char *p) { return ::mkdir(p, 0700); }, [](mode_t m) { return S_ISDIR(m); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.make(path.c_str()), 0);
        {
            SerialEeprom eeprom(path, frozenClock);
            EXPECT_EQ(eeprom.contents()[0], 0xFF);
            const uint8_t data[1] = {0x42};
            eeprom.setWriteEnable(true);
            eeprom.write(0, data, 1);
            EXPECT_EQ(eeprom.contents()[0], 0x42); // kept in memory
            EXPECT_FALSE(eeprom.lastSaveOk());
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(c.isStill(st.st_mode));
        std::remove(path.c_str());
    }
}

TEST_F(EepromFile, EveryWriteCycleSavesTheWholeImage)
{
    writeFile(QByteArray("\x01\x02\x03", 3));
    SerialEeprom eeprom(path, frozenClock);
    const uint8_t data[2] = {0xAB, 0xCD};
    eeprom.write(0x40, data, 2); // no latch: ignored, nothing saved
    EXPECT_EQ(readFile().size(), 3);
    eeprom.setWriteEnable(true);
    eeprom.write(0x40, data, 2);
    EXPECT_TRUE(eeprom.lastSaveOk());
    const QByteArray saved = readFile();
    ASSERT_EQ(saved.size(), SerialEeprom::Size);
    EXPECT_EQ(static_cast<uint8_t>(saved[0]), 1);
    EXPECT_EQ(static_cast<uint8_t>(saved[0x40]), 0xAB);
    EXPECT_EQ(static_cast<uint8_t>(saved[0x41]), 0xCD);
    // Busy for the next few status reads, then ready with the latch cleared.
    for (int i = 0; i < SerialEeprom::BusyStatusReads; ++i)
        EXPECT_EQ(eeprom.readStatus(), SerialEeprom::WriteInProgress) << i;
    EXPECT_EQ(eeprom.readStatus(), 0);
}

TEST_F(EepromFile, ASaveOnAFullDiskFailsAndKeepsTheOldFileWhole)
{
    QByteArray old(SerialEeprom::Size, '\x11');
    old[0x40] = '\x22';
    writeFile(old);
    // A disk that fills up after 1000 bytes, without root: the child's file
    // size limit (with SIGXFSZ ignored, the write fails with EFBIG).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        SerialEeprom eeprom(path, frozenClock);
        const uint8_t data[2] = {0xAB, 0xCD};
        eeprom.setWriteEnable(true);
        eeprom.write(0x40, data, 2);
        ::_exit(eeprom.lastSaveOk() ? 1 : 0); // 0: the failure was reported
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was reported as done";
    EXPECT_EQ(readFile(), old);
    // No temporary file is left beside it.
    const QFileInfo info(QString::fromStdString(path));
    EXPECT_EQ(info.dir().entryList({info.fileName() + ".*"}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(SimulatedModule, MicrowireOperationsAndUnusedWrappersReturnWithoutHanging)
{
    // No 93C56 on this module: data in stays high.
    EXPECT_EQ(Dsspi::Read_Location(5), 0xFFFF);
    EXPECT_TRUE(Dsspi::Write_Location(5, 0x1234));
    EXPECT_EQ(D2xxunit::Set_USB_Device_BaudRate(9600), linkbridge::usb_status::NotSupported);
    EXPECT_EQ(D2xxunit::GetFTDeviceSerialNo(1), linkbridge::usb_status::Ok);
    EXPECT_EQ(D2xxunit::FT_Device_String, "KVR48SIMB");
    EXPECT_EQ(Dsspi::HexWrdToStr(0x12ABCD), "ABCD");
    EXPECT_EQ(Dsspi::HexByteToStr(0x3C5), "C5");
    CloseUsb();
    EXPECT_TRUE(Dsspi::Erase_93C56("Dual RS232 A"));
    EXPECT_FALSE(Dsspi::PortAIsOpen);
}
