/*
 * Exercises the program-file helpers: inserting the header before source lines, writing and
 * reading source text across line breaks and encodings, and the one-byte-per-line image format
 * with its lenient reader and strict checker. It also covers failed writes and deriving an image
 * path from a source path. Source and image tests round-trip through a temporary directory. Two
 * noise tests feed pseudo-random bytes to the readers and the assembler and check only that they
 * return a sane result.
 */
#include "program/program_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace seqprog;

namespace {

// A failed open is recorded by EXPECT, and the test goes on with whatever readAll returns.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(ProgramHeader, InsertedUnlessTheFirstLineCarriesTheMark)
{
    QStringList lines;
    EXPECT_TRUE(insertProgramHeader(&lines, "demo.edt"));
    ASSERT_EQ(lines.size(), kHeaderLineCount); // an empty editor saves as the header alone
    EXPECT_EQ(lines[0], "# KVR48 #");
    EXPECT_EQ(lines[5], "#   [ demo.edt ]");
    EXPECT_EQ(lines[8], "");

    // The first line begins with the full nine-character mark, so nothing is inserted and the
    // helper returns false.
    lines = {"# KVR48 # anything", "HALT"};
    EXPECT_FALSE(insertProgramHeader(&lines, "x"));
    EXPECT_EQ(lines.size(), 2);

    lines = {"#KVR48 #", "HALT"}; // differs within the first nine characters
    EXPECT_TRUE(insertProgramHeader(&lines, "no file"));
    // 9 header lines plus the 2 original lines; the old first line moves to index 9.
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[9], "#KVR48 #");
}

TEST(ProgramSource, RoundTripsThroughAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.vaz");
    // The trailing empty line must survive the round trip; it is written as the final bare newline
    // checked below.
    QStringList lines = {"REG1 5   # \u30d1\u30bf\u30fc\u30f3", "", "\tHALT", ""};
    insertProgramHeader(&lines, "\u30c7\u30fc\u30bf.edt");
    ASSERT_TRUE(writeProgramSource(path, lines));
    QStringList back;
    ASSERT_TRUE(readProgramSource(path, &back));
    EXPECT_EQ(back, lines);
    EXPECT_TRUE(fileBytes(path).endsWith("HALT\n\n"));

    // A text that begins with U+FEFF keeps it, although a reader drops a leading BOM.
    const QStringList marked = {"\uFEFFHALT"};
    ASSERT_TRUE(writeProgramSource(path, marked));
    ASSERT_TRUE(readProgramSource(path, &back));
    EXPECT_EQ(back, marked);

    // An empty editor: the file holds exactly the nine header lines.
    QStringList empty;
    insertProgramHeader(&empty, "no file");
    ASSERT_TRUE(writeProgramSource(path, empty));
    ASSERT_TRUE(readProgramSource(path, &back));
    // The nine header lines alone come back; writing adds no extra empty line.
    EXPECT_EQ(back.size(), 9);
}

TEST(ProgramSource, ReadsAnyLineBreaksAndEncodings)
{
    // CRLF, a lone CR and LF all end a line, and a last line without a break is kept.
    EXPECT_EQ(parseProgramSource("A\r\nB\rC\nD"), (QStringList{"A", "B", "C", "D"}));
    // A final break does not start a further empty line, so two breaks give two lines.
    EXPECT_EQ(parseProgramSource("A\n\n"), (QStringList{"A", ""}));
    EXPECT_TRUE(parseProgramSource("").isEmpty());
    // Shift-JIS: "# テスト" then HALT.
    EXPECT_EQ(parseProgramSource("# \x83\x65\x83\x58\x83\x67\r\nHALT\r\n"),
              (QStringList{"# \u30c6\u30b9\u30c8", "HALT"}));
    // A file cut inside a multi-byte character still reads, line by line.
    const QStringList cut = parseProgramSource("HALT\n# \xe3\x83");
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[0], "HALT");
}

TEST(ProgramSource, AnyBytesReadAndAssembleWithoutHarm)
{
    // A fixed linear congruential sequence keeps the noise the same on every run. Each step
    // contributes its top byte.
    uint32_t seed = 12345;
    for (int round = 0; round < 50; ++round) {
        QByteArray noise;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1103515245u + 12345u;
            noise.append(char(seed >> 24));
        }
        const QStringList lines = parseProgramSource(noise);
        // With an empty table and an always-true predicate, only consistency is checked: either
        // success or a non-negative error line.
        const AssemblyResult r = assemble(lines, CommandTable(), [](int) { return true; });
        EXPECT_TRUE(r.ok || r.errorLine >= 0);
    }
}

TEST(ProgramSource, LineBreaksInsideALineAreDropped)
{
    // CR and LF inside a line are removed, and each line is then ended with a single newline.
    EXPECT_EQ(formatProgramSource({"A\rB", "C\nD"}), QByteArray("AB\nCD\n"));
}

TEST(ProgramImageFile, WritesOneByteALineAndTheHaltByte)
{
    ProgramImage image;
    image.bytes[0] = 0x05;
    image.bytes[1] = 0x4F;
    image.bytes[2] = 0xA0;
    image.bytes[3] = kEndMarker;
    image.length = 3;
    // Each program byte is written as two upper-case hex digits on its own line, then the FF line;
    // length 0 writes only FF.
    EXPECT_EQ(formatProgramImage(image), QByteArray("05\n4F\nA0\nFF\n"));
    image.length = 0;
    EXPECT_EQ(formatProgramImage(image), QByteArray("FF\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath("prog.sdc");
    image.length = 3;
    ASSERT_TRUE(writeProgramImage(path, image));
    QByteArray back;
    ASSERT_TRUE(readProgramImage(path, &back));
    // Reading back returns the raw bytes, the final FF included.
    EXPECT_EQ(back, QByteArray("\x05\x4F\xA0\xFF", 4));
}

TEST(ProgramImageFile, ReaderTakesCommentsOddDigitsAndCutFiles)
{
    // The lenient reader skips comment and blank lines. "12h", "0x12", "1-2" and "12 34" all give
    // 0x12, while "abc" keeps only its low byte, 0xABC → 0xBC.
    struct {
        QByteArray text;
        QByteArray bytes;
    } cases[] = {
        {"# read back from the module\r\n05\r\n\r\nFF", QByteArray("\x05\xFF", 2)},
        {"12h\n0x12\n1-2\n12 34\nabc\n", QByteArray("\x12\x12\x12\x12\xBC", 5)},
        {"4", QByteArray("\x04", 1)},           // cut after one digit, no line break
        {"zz\n", QByteArray("\x00", 1)},        // no digits: 0
        {"", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseProgramImage(c.text), c.bytes);
    }
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 131 + 7) & 0xFF));
    // Deterministic noise of 4096 bytes still yields at least one byte.
    EXPECT_FALSE(parseProgramImage(noise).isEmpty());
}

TEST(ProgramImageFile, StrictCheckTakesOnlyImagesAsWritten)
{
    ProgramImage image;
    image.bytes[0] = 0x53;
    image.length = 1;
    // A header block, a blank line, then all 256 values 00 to FF, one per line.
    QByteArray readBack = QByteArray(55, '#') + "\n#  KVR48 Program for EEPROM  (Ver = Ver 0.00)\n#     Read form EEPROM\n" +
                          QByteArray(55, '#') + "\n\n";
    for (int i = 0; i < 256; ++i)
        readBack += QByteArray::number(i, 16).toUpper().rightJustified(2, '0') + '\n';
    // Lower-case digits, CRLF, trailing blank lines and trailing whitespace are all accepted as
    // written images.
    for (const QByteArray &good : {formatProgramImage(image), QByteArray("FF\n"), readBack,
                                   QByteArray("0a\r\nff\r\n\r\n\r\n"), QByteArray("53 \nFF\t")})
        EXPECT_EQ(programImageProblem(good), QString()) << good.left(80).toStdString();

    // Each problem string names the 1-based line, except when there are no bytes at all; the NUL
    // is shown as '?'.
    struct {
        QByteArray text;
        const char *problem;
    } bad[] = {
        {"12h\nFF\n", "line 1: '12h' is not a byte written as two hexadecimal digits"},
        {"0x12\n", "line 1: '0x12' is not"},
        {"4", "line 1: '4' is not"},
        {"# header\n\n05\n 5\n", "line 4: ' 5' is not"},
        {"05\n\nFF\n", "line 2: an empty line among the program bytes"},
        {"05\n# note\nFF\n", "line 2: a comment after the program bytes"},
        {"# only a header\n", "no program bytes"},
        {"", "no program bytes"},
        {QByteArray("05\n\0\n", 5), "line 2: '?' is not"},
    };
    for (const auto &c : bad)
        EXPECT_EQ(programImageProblem(c.text).left(int(strlen(c.problem))), QString(c.problem)) << programImageProblem(c.text).toStdString();
}

TEST(ProgramImageFile, FailedWriteReportsAndLeavesNothing)
{
    QTemporaryDir dir;
    // The folder does not exist, so the write fails, an error is set, no file is left behind, and
    // reading that path fails too.
    const QString path = dir.filePath("missing-folder/prog.sdc");
    QString error;
    EXPECT_FALSE(writeProgramImage(path, ProgramImage(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    QByteArray bytes;
    EXPECT_FALSE(readProgramImage(path, &bytes, &error));
}

TEST(ProgramFiles, ImagePathFollowsTheSource)
{
    // The last extension is replaced with .sdc, or .sdc is added when there is none; a dot in a
    // folder name is not taken as an extension.
    EXPECT_EQ(imagePathForSource("/p/M1.vaz"), "/p/M1.sdc");
    EXPECT_EQ(imagePathForSource("a.b/prog"), "a.b/prog.sdc");
    EXPECT_EQ(imagePathForSource("x.tar.vaz"), "x.tar.sdc");
}

} // namespace
