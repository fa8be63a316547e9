// The serial-EEPROM procedures: their frame sequences, wait limits and
// results, against scripted status answers.

#include "recorded_link_fixture.h"

using namespace lbtest;

namespace {

Bytes wen(uint8_t command) { return CsLow + Bytes{0x11, 0x00, 0x00, command} + CsHigh; }
Bytes status(uint8_t command) { return CsLow + Bytes{0x35, 0x01, 0x00, command, 0x00} + CsHigh + SendImmediate; }
const Bytes noCsClk = CsHigh + hex("11 00 00 00") + CsHigh;

Bytes firstPage(uint8_t high, uint8_t low, const Bytes &image)
{
    return CsLow + Bytes{0x11, 0x22, 0x00, 0x02, high, low} + slice(image, 0, 32) + CsHigh;
}

Bytes secondPart(uint8_t high, uint8_t low, const Bytes &image)
{
    return CsLow + Bytes{0x11, 0x04, 0x00, 0x02, high, low, image[32], image[33]} + CsHigh;
}

size_t countFrames(const std::vector<Bytes> &frames, const Bytes &frame)
{
    return static_cast<size_t>(std::count(frames.begin(), frames.end(), frame));
}

} // namespace

TEST_F(RecordedLink, SetRomWritesBothPartsOfTheSlotAndRestoresTheDeviceAddress)
{
    const Bytes image = operationImage();
    SetDevAdd(1);
    int unsent = -1;
    // Pattern 33 is slot 1.
    EXPECT_EQ(SetRom(33, image.data(), &unsent), 0);
    EXPECT_EQ(unsent, 0);
    EXPECT_EQ(GetDevAdd(), 1);
    const std::vector<Bytes> expected = {
        wen(0x16), status(0x05),                        // enable at the old address, wait
        wen(0x06), wen(0x06), status(0x05),             // enable twice, wait
        firstPage(0x00, 0x40, image), status(0x05),     // first 32 bytes
        wen(0x06), status(0x05),                        // enable
        secondPart(0x00, 0x60, image), status(0x05),    // last two bytes
        noCsClk, wen(0x14),                             // clean-up at the restored address
    };
    EXPECT_EQ(driver->frames, expected);
}

TEST_F(RecordedLink, SetRomForPattern31UsesTheLastSlot)
{
    const Bytes image = operationImage();
    int unsent = -1;
    EXPECT_EQ(SetRom(31, image.data(), &unsent), 0);
    EXPECT_EQ(countFrames(driver->frames, firstPage(0x07, 0xC0, image)), 1u);
    EXPECT_EQ(countFrames(driver->frames, secondPart(0x07, 0xE0, image)), 1u);
}

TEST_F(RecordedLink, WaitRdyGivesUpAfterExactlyOneHundredStatusFrames)
{
    driver->defaultStatus = 0x01;
    EXPECT_EQ(WaitRDY(), 1);
    EXPECT_EQ(driver->frames.size(), 100u);

    driver->forget();
    driver->statuses = {0x01, 0x01, 0x00};
    EXPECT_EQ(WaitRDY(), 0);
    EXPECT_EQ(driver->frames.size(), 3u);
}

TEST_F(RecordedLink, SetRomOnAnEepromThatStaysBusyFailsFirstAndStillCleansUp)
{
    driver->defaultStatus = 0x01;
    SetDevAdd(2);
    int unsent = -1;
    const Bytes image = operationImage();
    EXPECT_EQ(SetRom(0, image.data(), &unsent), -5);
    EXPECT_EQ(GetDevAdd(), 2);
    EXPECT_EQ(unsent, 0);
    ASSERT_EQ(driver->frames.size(), 1u + 100u + 2u);
    EXPECT_EQ(driver->frames.front(), wen(0x26));
    EXPECT_EQ(driver->frames[driver->frames.size() - 2], noCsClk);
    EXPECT_EQ(driver->frames.back(), wen(0x24));
}

TEST_F(RecordedLink, SetRomReportsTheStepWhoseWaitFailed)
{
    // Status reads before each step: 1 before step 3, then one per later wait.
    struct Case {
        int busyWait; // 0-based index of the wait that never ends
        int result;
    };
    for (const Case c : {Case{0, -5}, Case{1, -4}, Case{2, -1}, Case{3, -2}, Case{4, -3}}) {
        SCOPED_TRACE(c.busyWait);
        driver->forget();
        driver->statuses.assign(static_cast<size_t>(c.busyWait), 0x00);
        driver->defaultStatus = 0x01;
        int unsent = -1;
        const Bytes image = operationImage();
        EXPECT_EQ(SetRom(4, image.data(), &unsent), c.result);
        EXPECT_EQ(driver->frames.back(), wen(0x04));
    }
}

TEST_F(RecordedLink, WaitWelDoesNotExamineTheHundredthRead)
{
    driver->statuses.assign(99, 0x00);
    driver->statuses.push_back(0x02);
    EXPECT_EQ(WaitWEL(), 1);
    EXPECT_EQ(driver->frames.size(), 100u);

    driver->forget();
    driver->statuses.assign(98, 0x00);
    driver->statuses.push_back(0x02);
    EXPECT_EQ(WaitWEL(), 0);
    EXPECT_EQ(driver->frames.size(), 99u);

    // Enabled but still busy is not ready.
    driver->forget();
    driver->statuses = {0x03, 0x02};
    EXPECT_EQ(WaitWEL(), 0);
    EXPECT_EQ(driver->frames.size(), 2u);
}

TEST_F(RecordedLink, ReadFromRomClocksInstructionAddressAndDataAndKeepsOnlyTheData)
{
    driver->readAnswers = {Bytes{0x00}, hex("11 22 33 5A")}; // WaitRDY's status, then the read
    unsigned char out[2] = {0xEE, 0xEE};
    EXPECT_EQ(ReadFromRom(0x0910, 1, out), 0);
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(out[1], 0xEE);
    const std::vector<Bytes> expected = {
        wen(0x06), status(0x05), CsLow + hex("35 03 00 03 09 10 00") + CsHigh + SendImmediate, noCsClk, wen(0x04),
    };
    EXPECT_EQ(driver->frames, expected);
}

TEST_F(RecordedLink, ReadFromRomLeavesTheBufferAloneWhenItCannotRead)
{
    unsigned char out[61];
    std::fill(std::begin(out), std::end(out), 0xEE);
    // Busy EEPROM: -1 at once, no clean-up.
    driver->defaultStatus = 0x01;
    EXPECT_EQ(ReadFromRom(0x0000, 4, out), -1);
    EXPECT_EQ(driver->frames.size(), 1u + 100u);
    // Read frame not taken whole by the driver: reported, buffer kept.
    driver->defaultStatus = 0x00;
    driver->forget();
    driver->statuses = {0x00};
    driver->acceptLimit = 12; // the status frame (12 bytes) goes out, the read frame (17) does not
    EXPECT_NE(ReadFromRom(0x0000, 4, out), 0);
    EXPECT_EQ(out[0], 0xEE);
    // Lengths the receive image cannot hold are refused without sending.
    driver->acceptLimit = -1;
    driver->forget();
    EXPECT_EQ(ReadFromRom(0x0000, 62, out), -1);
    EXPECT_EQ(ReadFromRom(0x0000, 0, out), -1);
    EXPECT_TRUE(driver->frames.empty());
}

TEST_F(RecordedLink, ProgramPagesAdvanceTheLowByteAndWrapAfterEightPages)
{
    driver->defaultStatus = 0x02; // enabled, not busy
    Bytes page(32);
    unsigned char low = 0x00;
    std::vector<int> results;
    for (int p = 0; p < 8; ++p) {
        driver->forget();
        const unsigned char sentLow = low;
        low = WritePRG(page.data(), 32, 0, low);
        results.push_back(low);
        const Bytes write = CsLow + Bytes{0x11, 0x22, 0x00, 0x02, 0x08, sentLow} + page + CsHigh;
        EXPECT_EQ(countFrames(driver->frames, write), 1u) << p;
    }
    EXPECT_EQ(results, (std::vector<int>{0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0, 0x00}));

    // The header page goes to 0x0900 and keeps the low byte.
    driver->forget();
    const unsigned char marker = 0x00;
    EXPECT_EQ(WritePRG(&marker, 1, 1, 0x40), 0x40);
    EXPECT_EQ(countFrames(driver->frames, CsLow + hex("11 03 00 02 09 00 00") + CsHigh), 1u);
}

TEST_F(RecordedLink, ProgramPageFailuresAre255And254)
{
    Bytes page(32);
    driver->defaultStatus = 0x00; // never enabled
    EXPECT_EQ(WritePRG(page.data(), 32, 0, 0x00), 255);
    EXPECT_EQ(driver->frames.size(), 1u + 100u); // enable, 100 status reads, nothing written

    driver->statuses = {0x02};
    driver->defaultStatus = 0x01; // write cycle never ends
    EXPECT_EQ(WritePRG(page.data(), 32, 0, 0x00), 254);

    EXPECT_EQ(WritePRG(page.data(), 33, 0, 0x00), 255); // longer than a page
}
