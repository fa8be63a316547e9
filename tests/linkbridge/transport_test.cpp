// Opening the bridge, the MPSSE synchronisation, reading and parsing, and the
// waits that must give up instead of hanging.

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/library_state.h"
#include "recorded_link_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace lbtest;

namespace {

// A driver installed but not opened, for the opening paths.
class ClosedLink : public ::testing::Test {
protected:
    // Replaced by each call to install, so a test that installs twice checks only the second
    // driver's frames and flags.
    std::shared_ptr<RecordingDriver> driver;

    void install(std::vector<ListedDevice> devices)
    {
        // Each install builds a fresh RecordingDriver that lists exactly `devices` and hands it to
        // D2xxunit, so the next InitUsb or Init_Controller enumerates only these.
        driver = std::make_shared<RecordingDriver>(std::move(devices));
        D2xxunit::UseDriver(driver);
    }
    // A 50 ms wait limit lets the cases where the engine never answers give up quickly; TearDown
    // puts the limit back to 1000.
    void SetUp() override { Dsspi::WaitLimitMs = 50; }
    void TearDown() override
    {
        // Closing comes before the driver is removed, while the driver that may hold the open
        // handle is still installed.
        CloseUsb();
        D2xxunit::UseDriver(nullptr);
        Dsspi::WaitLimitMs = 1000;
    }
};

} // namespace

TEST_F(ClosedLink, InitUsbResultsForMissingAndMismatchedBridges)
{
    install({});
    // No devices listed gives -10.
    EXPECT_EQ(InitUsb("Dual RS232 A"), -10);

    install({{"Some Other Bridge"}});
    // A list holding only another description gives -1, yet the list is still filled from index 1
    // and OpenFlag stays 0.
    EXPECT_EQ(InitUsb("Dual RS232 A"), -1);
    EXPECT_EQ(linkbridge::DeviceList[1], "Some Other Bridge");
    EXPECT_EQ(linkbridge::OpenFlag, 0);
}

TEST_F(ClosedLink, InitUsbSetsUpTheEngineAndCloseUsbReportsASecondClose)
{
    install({{"Dual RS232 A"}, {"Dual RS232 B"}});
    EXPECT_EQ(InitUsb("Dual RS232 A"), 20);
    // DeviceList counts from 1, so the second listed device sits at index 2.
    EXPECT_EQ(linkbridge::DeviceList[2], "Dual RS232 B");
    // Synchronisation (0xAA, then 0xAB, each with a send immediate), then
    // pins, clock divisor 3, loop-back off.
    ASSERT_GE(driver->frames.size(), 3u);
    EXPECT_EQ(driver->frames[0], hex("AA 87"));
    // The AB frame is located from the end, so the checks do not depend on how many frames come
    // before it.
    EXPECT_EQ(driver->frames[driver->frames.size() - 2], hex("AB 87"));
    EXPECT_EQ(driver->frames.back(), hex("80 FF 0B 82 0F 0F 86 03 00 85"));
    EXPECT_EQ(CloseUsb(), 0);
    // A second close, with nothing open, returns 1 instead of 0.
    EXPECT_EQ(CloseUsb(), 1);
    EXPECT_FALSE(driver->open);
}

TEST_F(ClosedLink, ClosingLeavesMpsseModeAndEveryFailedSetUpStepFailsTheOpen)
{
    install({{"Dual RS232 A"}});
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    // The driver records every bit-mode call in order: a reset (0) first, then MPSSE (2).
    EXPECT_EQ(driver->bitModes, (std::vector<uint8_t>{0, 2}));
    EXPECT_EQ(CloseUsb(), 0);
    EXPECT_EQ(driver->modeAtClose, 0); // pins released before the handle goes

    struct Case {
        const char *name;
        bool failBitMode;
        int acceptLimit; // the one-byte synchronisation goes out, the 10-byte set-up does not
    };
    // Each case installs a new driver; both must fail the open with -1 and leave neither the
    // driver's handle nor port A open.
    for (const Case c : {Case{"bit mode refused", true, -1}, Case{"set-up not taken whole", false, 5}}) {
        SCOPED_TRACE(c.name);
        install({{"Dual RS232 A"}});
        driver->failBitMode = c.failBitMode;
        driver->acceptLimit = c.acceptLimit;
        EXPECT_EQ(InitUsb("Dual RS232 A"), -1);
        EXPECT_FALSE(driver->open);
        EXPECT_FALSE(Dsspi::PortAIsOpen);
    }
}

TEST_F(ClosedLink, ReconnectingClosesTheOldHandleFirst)
{
    install({{"Dual RS232 A"}});
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    // Opening again while open still returns 20, and the two closes show that only one handle was
    // left open.
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    EXPECT_EQ(CloseUsb(), 0);
    EXPECT_EQ(CloseUsb(), 1);
}

TEST_F(ClosedLink, OpeningSkipsDevicesWhoseDescriptionCannotBeRead)
{
    // The first device's description cannot be read, so it is skipped and the second, matching
    // device is opened.
    install({{"Dual RS232 A", false}, {"Dual RS232 A"}});
    EXPECT_TRUE(Dsspi::Init_Controller("Dual RS232 A"));
    EXPECT_TRUE(Dsspi::PortAIsOpen);

    install({{"Dual RS232 B"}});
    // With only B listed nothing matches, and PortAIsOpen stays false.
    EXPECT_FALSE(Dsspi::Init_Controller("Dual RS232 A"));
    EXPECT_FALSE(Dsspi::PortAIsOpen);
}

TEST_F(ClosedLink, AnEngineThatNeverAnswersFailsTheSetUpAndReleasesTheHandle)
{
    install({{"Dual RS232 A"}});
    // With no answer to the synchronisation, InitUsb gives up after WaitLimitMs, returns -1 and
    // closes the handle.
    driver->answerSync = false;
    EXPECT_EQ(InitUsb("Dual RS232 A"), -1);
    EXPECT_FALSE(driver->open);
}

TEST_F(ClosedLink, ListingByNumberOutsideTheDevicesIsEmpty)
{
    install({{"Dual RS232 A"}, {"Dual RS232 B"}});
    // List_Devs2 counts from 1; 0 and any number past the last device give an empty string.
    EXPECT_EQ(Dsspi::List_Devs2(2), "Dual RS232 B");
    EXPECT_EQ(Dsspi::List_Devs2(3), "");
    EXPECT_EQ(Dsspi::List_Devs2(0), "");
    std::string list[21];
    // X's description cannot be read, so Y moves up to index 1 and index 2 stays empty.
    install({{"X", false}, {"Y"}});
    Dsspi::List_Devs(list);
    EXPECT_EQ(list[1], "Y");
    EXPECT_EQ(list[2], "");
}

TEST_F(ClosedLink, ALongDescriptionIsCutTo49CharactersBeforeTheOpen)
{
    install({{"Dual RS232 A"}});
    const std::string sixty(60, 'x');
    D2xxunit::Open_USB_Device_By_Device_Description(sixty);
    ASSERT_EQ(driver->openedWith.size(), 1u);
    // The 60-character description reaches the driver cut to its first 49 characters.
    EXPECT_EQ(driver->openedWith[0], std::string(49, 'x'));
}

TEST(SyncAnswer, FindsFaAbAnywhereUpToTheLastPair)
{
    struct Case {
        Bytes bytes;
        bool sync;
    };
    // Only an FA directly followed by AB counts, at any position: FA AA (the echo of the first
    // sync), a reversed pair, a lone FA and no bytes at all do not.
    for (const Case &c : {Case{hex("FA AB"), true}, Case{hex("FA AA FA AB"), true}, Case{hex("00 FA"), false},
                          Case{hex("AB FA"), false}, Case{hex("FA AA"), false}, Case{{}, false}}) {
        EXPECT_EQ(Dsspi::IsSyncAnswer(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.sync);
    }
}

// A driver that keeps the interface's submission defaults writes each frame
// when it is submitted and reports it at completion, as a waited write would;
// after a write that failed it takes the rest of its batch back unsent.
TEST(DefaultSubmission, WritesEveryFrameInOrderAndTakesBackWhatFollowsAFailure)
{
    RecordingDriver driver;
    const Bytes frame = hex("80 08 0B");
    const auto submit = [&](int acceptLimit) {
        driver.acceptLimit = acceptLimit;
        driver.submitWrite(frame.data(), 3);
    };
    std::vector<linkbridge::WriteOutcome> outcomes;

    submit(-1);
    // With an accept limit of 1 the second frame goes out with only 1 of its 3 bytes.
    submit(1); // taken in part
    submit(-1);
    driver.completeWrites(outcomes);
    ASSERT_EQ(outcomes.size(), 3u);
    // The third frame, submitted after the failure, never reached the wire: its outcome is
    // accepted 0 and taken back.
    EXPECT_EQ(driver.frames.size(), 2u);
    const uint32_t accepted[] = {3, 1, 0};
    const bool takenBack[] = {false, false, true};
    for (size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].count, 3u);
        EXPECT_EQ(outcomes[i].accepted, accepted[i]) << i;
        EXPECT_EQ(outcomes[i].takenBack, takenBack[i]) << i;
        EXPECT_FALSE(outcomes[i].withdrawn) << "withdrawing is the link's decision";
    }

    // The failure belonged to the batch that completed.
    submit(-1);
    // A new batch starts clean: its frame is written and not taken back.
    driver.completeWrites(outcomes);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].takenBack);
    EXPECT_EQ(driver.frames.size(), 3u);
}

TEST_F(RecordedLink, ReadData2TakesTheRequestedBytesAndTheNextAnswerFrameDropsTheRest)
{
    driver->waiting = {1, 2, 3, 4, 5};
    // 16 bits asks for 2 bytes, so 3 of the 5 waiting bytes stay behind.
    EXPECT_EQ(Dsspi::Read_Data2(16), 0);
    EXPECT_EQ(Dsspi::In_Buff[0], 1);
    EXPECT_EQ(Dsspi::In_Buff[1], 2);
    // Bytes 3..5 are never taken for the answer of the next frame.
    driver->readAnswers = {hex("00 70")};
    int unsent = -1;
    EXPECT_EQ(SpiStatusRead(&unsent), 0x70);
    EXPECT_EQ(unsent, 0);
    // The status read purged the 3 leftover bytes once before it read its own answer 00 70.
    EXPECT_EQ(driver->receivePurges, 1);
}

TEST_F(RecordedLink, ReadData2GivesUpWhenTheBytesNeverCome)
{
    driver->waiting = {7};
    // 24 bits asks for 3 bytes but only 1 arrives; the result counts the 2 missing, which read as
    // 0xFF.
    EXPECT_EQ(Dsspi::Read_Data2(24), 2); // two bytes missing
    EXPECT_EQ(Dsspi::In_Buff[0], 7);
    EXPECT_EQ(Dsspi::In_Buff[1], 0xFF);
}

TEST_F(RecordedLink, ReadData2GivesUpWhenTheDriverClaimsBytesItNeverDelivers)
{
    driver->phantomWaiting = 4;
    // The driver reports 4 waiting bytes but never delivers them; the read gives up and reports 2
    // missing instead of looping.
    EXPECT_EQ(Dsspi::Read_Data2(16), 2);
}

TEST_F(RecordedLink, AllRegReadParsesBigEndianRegistersFromTheThirdByte)
{
    Bytes answer(54, 0x00);
    answer[0] = 0xEE; // clocked in with the command and address: ignored
    answer[1] = 0xEE;
    answer[2] = 0x01;
    answer[3] = 0x02;
    answer[4] = 0x03;
    answer[5] = 0x04;
    // Register 8 is 3 bytes at answer offset 2+18, giving 0x123456; register 1 is 4 bytes at
    // offset 2, giving 0x01020304.
    answer[2 + 18] = 0x12; // RDP, three bytes
    answer[2 + 19] = 0x34;
    answer[2 + 20] = 0x56;
    answer[2 + 33] = 0x80; // RCOM
    driver->readAnswers = {answer};
    int values[21];
    values[0] = 4242;
    ASSERT_EQ(AllRegRead(values), 0);
    // values[0] is not a register and is left untouched.
    EXPECT_EQ(values[0], 4242);
    EXPECT_EQ(values[1], 0x01020304);
    EXPECT_EQ(values[8], 0x123456);
    EXPECT_EQ(values[14], 128);
    EXPECT_EQ(GetRegs(14), 128);

    driver->readAnswers = {Bytes(54, 0xFF)};
    ASSERT_EQ(AllRegRead(values), 0);
    // All FF bytes give -1 for the 4-byte register 1, but 0xFFFF and 0xFFFFFF for the shorter
    // registers 3 and 8.
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[3], 0xFFFF);
    EXPECT_EQ(values[8], 0xFFFFFF);
    EXPECT_EQ(GetRegs(1), -1);
    // GetRegs returns 0 for numbers outside 1..20.
    EXPECT_EQ(GetRegs(0), 0);
    EXPECT_EQ(GetRegs(21), 0);
}

TEST_F(RecordedLink, AllRegReadLeavesTheValuesWhenTheFrameOrTheAnswerFails)
{
    int values[21];
    std::fill(std::begin(values), std::end(values), 99);
    // The 54-byte-answer frame is cut at 60 bytes, so AllRegRead fails with 4 before any read.
    driver->acceptLimit = 60;
    EXPECT_EQ(AllRegRead(values), 4);
    driver->waiting.clear(); // what the engine clocked for the cut frame

    driver->acceptLimit = -1;
    driver->answerReads = false;
    EXPECT_NE(AllRegRead(values), 0);
    // Neither failure writes any of the values, so all stay 99.
    for (int v : values)
        EXPECT_EQ(v, 99);
}

TEST_F(RecordedLink, StatusReadsReportAMissingAnswerThroughTheUnsentCount)
{
    driver->answerReads = false;
    int unsent = 0;
    // With no answer both bytes are missing: the result is 0xFF and the unsent count is 2.
    EXPECT_EQ(SpiStatusRead(&unsent), 0xFF);
    EXPECT_EQ(unsent, 2);
    // The EEPROM waits stop at the first failed read instead of waiting 100 times.
    driver->forget();
    EXPECT_EQ(WaitRDY(), 1);
    EXPECT_EQ(WaitWEL(), 1);
    // forget() cleared the earlier frames, so the two frames here are one status read from each
    // wait.
    EXPECT_EQ(driver->frames.size(), 2u);
}

TEST_F(RecordedLink, StatusResultsCombineTheReceivedBytes)
{
    driver->readAnswers = {hex("03 70")};
    int unsent = -1;
    // ReadStatus combines the two bytes as first*16 + second: 0x03*16 + 0x70 = 0xA0.
    EXPECT_EQ(ReadStatus(&unsent), 0x03 * 16 + 0x70);
    EXPECT_EQ(unsent, 0);
    driver->readAnswers = {hex("03 70")};
    // SpiStatusRead returns only the second byte.
    EXPECT_EQ(SpiStatusRead(&unsent), 0x70);
}

TEST(WireTrace, AppendsFramesAndAnswersWhileTheVariableNamesAFile)
{
    const std::string path = std::string(TEST_BINARY_DIR) + "/linkbridge_trace_test.txt";
    std::remove(path.c_str());
    auto driver = std::make_shared<RecordingDriver>();
    D2xxunit::UseDriver(driver);
    setenv("LINKBRIDGE_TRACE", path.c_str(), 1);
    // The variable is read when the link is opened, so this open turns tracing on.
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
    NoCsClk();
    driver->readAnswers = {hex("00 70")};
    int unsent = 0;
    SpiStatusRead(&unsent);
    unsetenv("LINKBRIDGE_TRACE");
    // Opening again with the variable unset turns tracing off for the NoCsClk that follows.
    ASSERT_EQ(InitUsb("Dual RS232 A"), 20); // trace off again
    NoCsClk();
    CloseUsb();
    D2xxunit::UseDriver(nullptr);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string trace = text.str();
    EXPECT_NE(trace.find("TX 10: 80 18 FB 11 00 00 00 80 18 FB\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("RX 2: 00 70\n"), std::string::npos) << trace;
    // One NoCsClk traced, the one after switching off is not.
    const std::string noCsClk = "TX 10: 80 18 FB 11 00 00 00 80 18 FB";
    // find and rfind agree only when the NoCsClk line appears exactly once.
    EXPECT_EQ(trace.find(noCsClk), trace.rfind(noCsClk));
    // Lines start with a millisecond timestamp.
    ASSERT_GE(trace.size(), 13u);
    // The line's separators sit at offsets 2 and 8.
    EXPECT_EQ(trace[2], ':');
    EXPECT_EQ(trace[8], '.');
    std::remove(path.c_str());
}
