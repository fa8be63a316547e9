// The EEPROM transfers against the simulated module: what lands in the
// EEPROM, what comes back in the files, and how faults in the middle of a
// transfer end it.

#include "eeprom/eeprom_transfers.h"
#include "eeprom/eeprom_pattern_block.h"
#include "pattern/eeprom_data_file.h"
#include "program/program_files.h"
#include "base/text_file.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"
#include "linkbridge/sim/simulation_control.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using eeprom::TransferUi;
using sim::Fault;

// Records what a transfer shows, one line each ("message: ...",
// "progress: ...", "hide").
class RecordingUi : public TransferUi {
public:
    // Each call is appended in order, so a test can compare the whole sequence, including where
    // hide falls.
    QStringList log;
    void showMessage(const QString &t) override { log << "message: " + t; }
    void showProgress(const QString &t) override { log << "progress: " + t; }
    void hideProgress() override { log << "hide"; }
    // Does nothing, so transfers run here without an event loop.
    void letEventsRun() override {}
    // Returns "text N", so a test can see which language text number a transfer asked for, as the
    // program-file failures show with 9 and 5.
    QString languageText(int n) const override { return QStringLiteral("text %1").arg(n); }
    QStringList messages() const { return log.filter(QStringLiteral("message: ")); }
};

class EepromTransfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A short wait limit makes faults that leave the module silent end quickly. TearDown puts
        // back 1000.
        Dsspi::WaitLimitMs = 50;
        ASSERT_EQ(UseSimulatedModule(1, nullptr), 0);
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        SetDevAdd(1);
    }
    void TearDown() override
    {
        // Faults are cleared before the link is closed, so the next test starts on a module
        // without injected faults.
        sim::clearFaults();
        CloseUsb();
        SetDevAdd(0);
        Dsspi::WaitLimitMs = 1000;
    }

    // A table whose patterns 7 and 31 are in use, every word distinct.
    static pattern::PatternTable twoPatterns()
    {
        pattern::PatternTable table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
        for (int n : {7, 31}) {
            // Each register gets n * 1000 + i * 17, cut to its byte width. For pattern 7, register
            // 1 gets 7017 before the mask. A swapped or shifted word therefore shows up in the
            // comparison.
            for (int i = 1; i <= regmap::kOperationRegisters; ++i)
                table[n].setWord(i, uint32_t(n * 1000 + i * 17) &
                                        uint32_t((uint64_t(1) << (8 * regmap::width(i))) - 1));
            // After the loop, RCOM is set to the same 0x41 in both patterns.
            table[n].setWord(regmap::RCOM, 0x41);
        }
        return table;
    }
    static QByteArray programOf(int length)
    {
        QByteArray p;
        // Byte i is (i * 7 + 3) & 0xFF, so byte 0 is 3 and byte 1 is 10. A page written to the
        // wrong place would then differ.
        for (int i = 0; i < length; ++i)
            p += char((i * 7 + 3) & 0xFF);
        return p;
    }
    static QByteArray eepromRange(int address, int length)
    {
        // Copies a window of the simulated EEPROM. The address plus the length must stay within
        // the returned contents.
        const std::vector<uint8_t> all = sim::eepromContents();
        return QByteArray(reinterpret_cast<const char *>(all.data()) + address, length);
    }

    RecordingUi ui;
    QTemporaryDir dir;
};

TEST_F(EepromTransfers, AProjectWrittenAndReadBackComesBackEqual)
{
    const pattern::PatternTable table = twoPatterns();
    const QByteArray program = programOf(70);
    ASSERT_EQ(eeprom::writeDefinedPatterns(ui, table, false), 0);
    // The progress log names patterns 0, 7 and 31, then shows exactly one hide.
    EXPECT_EQ(ui.log, QStringList({"progress: Data number 0 is written to EEPROM",
                                   "progress: Data number 7 is written to EEPROM",
                                   "progress: Data number 31 is written to EEPROM", "hide"}));
    ASSERT_EQ(eeprom::writeProgramBytes(ui, program), eeprom::ProgramWritten);
    EXPECT_TRUE(ui.messages().isEmpty());

    // Only the slots in use were written, and only their first 34 bytes.
    EXPECT_EQ(eepromRange(0, 64), QByteArray(64, char(0xFF)));
    // Slot 7 starts at 7 * 64 = 448. The 30 bytes from 482 on, the rest of its 64-byte slot, stay
    // erased.
    EXPECT_EQ(eepromRange(7 * 64 + 34, 30), QByteArray(30, char(0xFF)));
    // The program area starts at 0x0800. 0x0846 is the first byte after the 70 program bytes and
    // stays erased, while 0x0900, just past the 256-byte area, receives a zero byte.
    EXPECT_EQ(eepromRange(0x0800, 70), program);
    EXPECT_EQ(eepromRange(0x0846, 1), QByteArray(1, char(0xFF)));
    EXPECT_EQ(eepromRange(0x0900, 1), QByteArray(1, char(0)));
    EXPECT_TRUE(eeprom::verifyPatterns(ui, table));
    EXPECT_TRUE(eeprom::verifyProgram(ui, program));

    const eeprom::ReadBackNames names = eeprom::readBackNames(dir.filePath("job"));
    ui.log.clear();
    ASSERT_TRUE(eeprom::readEepromToFiles(ui, names, "PCver 1.04"));
    EXPECT_EQ(ui.log, QStringList({"progress: Now reading.", "hide"}));

    regmap::OperationImage erased;
    erased.fill(0xFF);
    // The comparison starts from the initial table, so what it shows comes from the read-back file
    // alone.
    pattern::PatternTable back = pattern::initialPatternTable(pattern::defaultDesignRegisters());
    ASSERT_TRUE(pattern::readEepromDataFile(names.dataPath, back));
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        SCOPED_TRACE(n);
        // A slot not in use in the written table comes back as whatever an erased slot decodes to.
        if (pattern::PatternInUse(table[n]))
            EXPECT_EQ(back[n].words, table[n].words);
        else // erased slot: the empty pattern
            EXPECT_EQ(back[n].words, eeprom::patternFromEepromSlot(erased).words);
    }
    QByteArray image;
    ASSERT_TRUE(seqprog::readProgramImage(names.programPath, &image));
    // The program file holds the whole 256-byte area, with the 186 unwritten bytes as 0xFF.
    ASSERT_EQ(image.size(), 256);
    EXPECT_EQ(image.left(70), program);
    EXPECT_EQ(image.mid(70), QByteArray(186, char(0xFF)));

    // Written again from the files, the EEPROM holds the same bytes.
    const QByteArray before = eepromRange(0, 0x0901);
    ASSERT_EQ(eeprom::writeDefinedPatterns(ui, back, false), 0);
    // Writing from the program file must give the same EEPROM bytes that writeProgramBytes gave.
    ASSERT_EQ(eeprom::writeProgramFile(ui, names.programPath, 5), eeprom::ProgramWritten);
    EXPECT_EQ(eepromRange(0, 0x0901), before);
}

TEST_F(EepromTransfers, ProgramPagesAndLengthLimit)
{
    // Exactly one page, the whole area, and one byte too many.
    for (int length : {32, 256}) {
        SCOPED_TRACE(length);
        // The simulated EEPROM is reset before each length, so the area reads 0xFF.
        sim::setEepromContents({});
        ASSERT_EQ(eeprom::writeProgramBytes(ui, programOf(length)), eeprom::ProgramWritten);
        EXPECT_EQ(eepromRange(0x0800, length), programOf(length));
        EXPECT_EQ(eepromRange(0x0900, 1), QByteArray(1, char(0)));
    }
    sim::setEepromContents({});
    const uint64_t writes = sim::driverWriteCount();
    // 257 bytes is refused before any driver write: the count stays the same, one message is shown
    // and the area stays erased.
    EXPECT_EQ(eeprom::writeProgramBytes(ui, programOf(257)), eeprom::ProgramTooLong);
    EXPECT_EQ(sim::driverWriteCount(), writes);
    EXPECT_EQ(ui.messages(), QStringList{"message: " + eeprom::programTooLongMessage(257)});
    EXPECT_EQ(eepromRange(0x0800, 256), QByteArray(256, char(0xFF)));

    ui.log.clear();
    // A missing file and a folder both fail to open. The third argument picks the language text
    // that is shown, here text 9 and text 5.
    EXPECT_EQ(eeprom::writeProgramFile(ui, dir.filePath("missing.sdc"), 9), eeprom::ProgramFileNotOpened);
    EXPECT_EQ(eeprom::writeProgramFile(ui, dir.path(), 5), eeprom::ProgramFileNotOpened);
    EXPECT_EQ(ui.messages(), QStringList({"message: text 9", "message: text 5"}));
}

TEST_F(EepromTransfers, AFaultMidwayStopsEachTransferWithItsMessage)
{
    const pattern::PatternTable table = twoPatterns();
    const QByteArray program = programOf(200);
    const eeprom::ReadBackNames names = eeprom::readBackNames(dir.filePath("old"));
    // Old files exist beforehand, so the read-back part can check that a failed read leaves them
    // untouched.
    ASSERT_TRUE(textfile::writeAtomically(names.dataPath, "old data"));
    ASSERT_TRUE(textfile::writeAtomically(names.programPath, "old program"));

    for (Fault fault : {Fault::Unplugged, Fault::SilentReads, Fault::EepromStuckBusy, Fault::PartialWrites}) {
        SCOPED_TRACE(int(fault));
        // Clears the fault and reopens the link at address 1, so the next transfer starts on a
        // working module.
        auto restart = [] {
            sim::clearFaults();
            ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
            SetDevAdd(1);
        };
        // Patterns: the fault strikes in the second pattern.
        ui.log.clear();
        // The number given with the fault sets where in the transfer it strikes. Here 20 falls in
        // the second pattern written.
        sim::injectFault(fault, 20);
        // A failed pattern write returns a negative value and shows exactly one message starting
        // with M000, and the progress display is hidden.
        EXPECT_LT(eeprom::writeDefinedPatterns(ui, table, true), 0);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].startsWith("message: M000")) << ui.messages()[0].toStdString();
        EXPECT_TRUE(ui.log.contains("hide"));

        // Program: in the middle of the pages.
        restart();
        ui.log.clear();
        sim::injectFault(fault, 12);
        EXPECT_NE(eeprom::writeProgramBytes(ui, program), eeprom::ProgramWritten);
        EXPECT_EQ(ui.messages().size(), 1);

        // Read-back: no file is replaced by half-read contents.
        restart();
        ui.log.clear();
        sim::injectFault(fault, 30);
        // The read-back fails and ends on the abort message. Both old files must still hold
        // exactly their earlier contents.
        EXPECT_FALSE(eeprom::readEepromToFiles(ui, names, "PCver 1.04"));
        EXPECT_EQ(ui.log.last(), "message: Processing was aborted. ");
        QByteArray bytes;
        ASSERT_TRUE(textfile::readAll(names.dataPath, &bytes));
        EXPECT_EQ(bytes, "old data");
        ASSERT_TRUE(textfile::readAll(names.programPath, &bytes));
        EXPECT_EQ(bytes, "old program");
        restart();
    }
}

TEST(ReadBackNames, DataAndProgramFileNames)
{
    struct Case {
        const char *chosen, *data, *program;
    };
    // A name with no extension gets .edt for the data file. A .txt name is kept as the data file.
    // Choosing .edt or .sdc gives the same pair. An upper-case extension is replaced by lower-case
    // ones while the base name keeps its case. Only the last dot of the file name counts, not dots
    // in the folder name.
    for (const Case c : {Case{"/w/job", "/w/job.edt", "/w/job.sdc"},
                         Case{"/w/job.txt", "/w/job.txt", "/w/job.sdc"},
                         Case{"/w/job.edt", "/w/job.edt", "/w/job.sdc"},
                         Case{"/w/job.sdc", "/w/job.edt", "/w/job.sdc"},
                         Case{"/w/JOB.SDC", "/w/JOB.edt", "/w/JOB.sdc"},
                         Case{"/w.x/a.b.edt", "/w.x/a.b.edt", "/w.x/a.b.sdc"}}) {
        SCOPED_TRACE(c.chosen);
        const eeprom::ReadBackNames names = eeprom::readBackNames(QString::fromUtf8(c.chosen));
        EXPECT_EQ(names.dataPath, QString::fromUtf8(c.data));
        EXPECT_EQ(names.programPath, QString::fromUtf8(c.program));
    }
}

} // namespace
