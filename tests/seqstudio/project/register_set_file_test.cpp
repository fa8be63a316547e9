/*
 * Checks the register-set file of thirteen values. Writing puts a five-line '#' header and then
 * one "name value" line per register, each ended by CRLF, and reading gives each register an
 * optional unsigned word. Parsing takes values by position among the lines that are neither blank
 * nor '#' comments, so register names are ignored and extra lines are dropped. Random bytes and a
 * 100000-digit number are fed in only to show that parsing returns. Missing files and blocked
 * paths make both the read and the write return false.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <random>

#include "project/register_set_file.h"
#include "base/text_file.h"

using namespace regset;

namespace {

// Thirteen values, one per register, with -1 and INT32_MIN checking the sign handling in both
// directions.
const RegisterSetValues kValues = {-1, 8938180, 0, 7, 9829, 9829, 1199, 749, 500, 1000, 0,
                                   INT32_MIN, 4229};

TEST(RegisterSetFile, LayoutAndRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("set.dat");
    QString error;
    ASSERT_TRUE(writeRegisterSetFile(path, kValues, "PCver 1.04", &error)) << error.toStdString();

    QByteArray bytes;
    ASSERT_TRUE(textfile::readAll(path, &bytes));
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    // The file ends with CRLF, so the split leaves one empty last piece.
    EXPECT_EQ(lines.takeLast(), QString());
    // Five header lines plus thirteen register lines.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines.mid(0, 5), (QStringList{QString(41, '#'), "#  HXM5847 Evaluation (PCver 1.04)",
                                            "#    Orvante", QString(41, '#'), ""}));
    // Names are padded to six characters before the value, which is written as a signed decimal,
    // so kValues[11] appears as -2147483648.
    EXPECT_EQ(lines[5], "RENV2 -1");
    EXPECT_EQ(lines[7], "RDS   0");
    EXPECT_EQ(lines[15], "RFH2  0");
    EXPECT_EQ(lines[16], "RMV   -2147483648");
    EXPECT_EQ(lines[17], "RMD   4229");

    RegisterSetRead read;
    ASSERT_TRUE(readRegisterSetFile(path, &read, &error));
    for (int i = 0; i < kRegisterSetCount; ++i) {
        ASSERT_TRUE(read[i].has_value()) << i;
        // Values come back as unsigned words, so -1 reads as 0xFFFFFFFF.
        EXPECT_EQ(*read[i], uint32_t(kValues[i])) << i;
    }
    EXPECT_EQ(*read[0], 0xFFFFFFFFu);
}

TEST(RegisterSetFile, ValuesAreTakenByPosition)
{
    // Hand-edited names, tabs and extra blanks, comments in between, LF only,
    // a line without a value, and more lines than registers.
    const QByteArray file = "# my set\n"
                            "\n"
                            "first  11\n"
                            "X\t-2\n"
                            "# a comment does not count\n"
                            "RDS\n"                 // no value: register 3 keeps its own
                            "RUS   abc\n"            // not a number: 0
                            "RDR 4294967295\n"       // written unsigned
                            "RUR    +5 trailing\n"
                            "a 1\nb 2\nc 3\nd 4\ne 5\nf 6\ng 7\n"
                            "beyond 99\n";
    // Blank and '#' lines are skipped, so "first 11" fills register 0. A line without a value
    // leaves its register empty, "abc" gives 0 and "+5 trailing" gives 5. "beyond" is the
    // fourteenth counted line and is dropped.
    const RegisterSetRead read = parseRegisterSetFile(file);
    const std::array<std::optional<uint32_t>, 13> expected = {
        11u, uint32_t(-2), std::nullopt, 0u, 0xFFFFFFFFu, 5u, 1u, 2u, 3u, 4u, 5u, 6u, 7u};
    EXPECT_EQ(read, expected);
}

TEST(RegisterSetFile, ShortFileGivesOnlyItsRegisters)
{
    // The "####" line is a comment, so "RENV2 1" fills register 0.
    const RegisterSetRead read = parseRegisterSetFile("####\r\nRENV2 1\r\nRENV1 2\r\nRDS   3");
    EXPECT_EQ(read[0], 1u);
    EXPECT_EQ(read[2], 3u); // last line without a line end
    // Registers after the third have no line and stay empty.
    for (int i = 3; i < kRegisterSetCount; ++i)
        EXPECT_FALSE(read[i].has_value()) << i;
}

TEST(RegisterSetFile, SurvivesAnyBytes)
{
    // A fixed seed makes every run use the same bytes.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray junk(int(random() % 2000), '\0');
        for (char &c : junk)
            c = char(random() % 6 == 0 ? '\n' : random() % 256);
        parseRegisterSetFile(junk);
    }
    // The check passes if parsing a 100000-digit value returns at all.
    parseRegisterSetFile(QByteArray("R ") + QByteArray(100000, '9'));
}

TEST(RegisterSetFile, UnreadableOrUnwritablePaths)
{
    QTemporaryDir dir;
    RegisterSetRead read;
    QString error;
    EXPECT_FALSE(readRegisterSetFile(dir.filePath("missing.dat"), &read, &error));
    EXPECT_FALSE(error.isEmpty());
    // A directory with the target file's name makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.dat"));
    EXPECT_FALSE(writeRegisterSetFile(dir.filePath("taken.dat"), kValues, "v", &error));
    // Missing parent folders are not created, so this write fails too.
    EXPECT_FALSE(writeRegisterSetFile(dir.filePath("no/folder/set.dat"), kValues, "v", &error));
}

} // namespace
