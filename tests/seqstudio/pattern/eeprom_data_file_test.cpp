/*
 * Tests the EEPROM data file: formatPatternBlock and formatEepromDataFile write a five-line header
 * and one 36-line block per pattern with CR LF endings, and parseEepromDataFile reads values back
 * by position into a table it is given. eepromDataFileProblem checks a file strictly and names the
 * first bad line, while readEepromDataFile and writeEepromDataFile do the same work on files on
 * disk. variedTable builds one table that touches every field, and asReadBack turns it into what a
 * read gives back, so round trips compare whole tables. Parsing overwrites only the fields it
 * reaches, so tests seed the target table first and then check what was left alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <random>

#include "pattern/eeprom_data_file.h"
#include "base/text_file.h"

namespace pattern {
// Readable failure messages instead of byte dumps.
void PrintTo(const PatternRecord &r, std::ostream *os)
{
    *os << "{comment '" << r.comment.toStdString() << "', work";
    // A null work value, as in a never-set pattern, prints as <unset> so that it stands apart from
    // empty text in failure output.
    for (const QString &v : r.workValues)
        *os << (v.isNull() ? " <unset>" : " '" + v.toStdString() + "'");
    *os << ", flags " << r.constantSpeed << r.sCurve << r.halfMagnification << ", command "
        << r.commandIndex << ", mode " << r.modeIndex << ", direction " << int(r.direction)
        << ", words";
    for (uint32_t w : r.words)
        *os << ' ' << w;
    *os << '}';
}
} // namespace pattern

using namespace pattern;

namespace {

// A defined pattern, with clock "9.8304" and FL "500" both set; BlockLayout shows how each of its
// fields is written.
PatternRecord feedPattern()
{
    PatternRecord r;
    r.comment = "feed";
    r.workValues = {"1000", "2000", "9.8304", "500", "1000", "1000"};
    // Written as "1" on the command line of a block.
    r.commandIndex = CommandSTAUD1;
    r.modeIndex = 4;
    r.direction = 'P';
    r.words = {0, 0x008862C4, 0, 0, 9829, 9829, 1199, 749, 500, 1000, 0, 2000, 0x1085, 0x43};
    return r;
}

// A table exercising every field; everything in it survives a round trip.
PatternTable variedTable()
{
    // Starting from the initial table means pattern 5, copied back below, stays a record whose
    // work values are null.
    PatternTable t = initialPatternTable(defaultDesignRegisters());
    t[0] = feedPattern();
    t[0].comment = QString::fromUtf8("送り 第1軸");
    t[1] = feedPattern();
    // A comment that starts with '#' has to be read by its position and not skipped as a
    // decoration line.
    t[1].comment = "#not a decoration line";
    t[1].direction = 'M';
    t[1].constantSpeed = 1;
    t[1].sCurve = 1;
    t[1].halfMagnification = 1;
    t[1].commandIndex = CommandSTAFL;
    t[1].modeIndex = 5;
    // 0xFFFFFFFF and 0x80000000 are written as the signed values "-1" and "-2147483648";
    // RoundTripThroughAFile looks for both.
    t[1].words[0] = 0xFFFFFFFF;
    t[1].words[11] = 0x80000000;
    t[2] = feedPattern();
    t[2].comment = "#COMMENT-----";
    t[2].workValues[WorkClock] = "20";
    t[2].modeIndex = 6; // the reader takes the digit 6, outside the designer's list
    // Patterns 3 and up get distinct words. For example, pattern 3 word 2 is 0x03030303 + 2 * 977
    // = 50530981.
    for (int n = 3; n < kPatternCount; ++n) {
        t[n] = feedPattern();
        t[n].comment = QStringLiteral("pattern %1").arg(n);
        for (int w = 0; w < kPatternWords; ++w)
            t[n].words[w] = uint32_t(n * 0x01010101u + w * 977u);
    }
    t[5] = initialPatternTable(defaultDesignRegisters())[5]; // never set
    t[6].comment = QString(300, u'w'); // longer than the old 255-character line buffer
    return t;
}

QStringList linesOf(const QByteArray &bytes)
{
    // A text that ends in CR LF splits into an extra empty element at the end; takeLast removes it
    // and checks that it is empty.
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()); // every line ends in CR LF
    return lines;
}

// Never-set work values read back as "0" and lower-case directions as unset.
PatternTable asReadBack(PatternTable t)
{
    // Mirrors what the reader does to the table, so that a read can be compared to its source with
    // operator==.
    for (PatternRecord &r : t) {
        for (QString &v : r.workValues)
            if (v.isEmpty())
                v = "0";
        if (r.direction != 'P' && r.direction != 'M')
            r.direction = 0;
    }
    return t;
}

// A block is 36 lines: a blank line, the marker, "#COMMENT", the comment, "#work value", six work
// values, three flags, command, mode, direction, a blank line, "#Reg value", a blank line, 14
// words, and two blank lines.
TEST(EepromDataFile, BlockLayout)
{
    PatternRecord r = feedPattern();
    // A word with every bit set is written signed, as "-1".
    r.words[0] = 0xFFFFFFFF;
    const QStringList expected = {
        "", "# PATTERN 03 --------------------------", "#COMMENT-----", "feed",
        "#work value------", "1000", "2000", "9.8304", "500", "1000", "1000", "0", "0", "0", "1",
        "4", "P", "", "#Reg value------", "", "-1", "8938180", "0", "0", "9829", "9829", "1199",
        "749", "500", "1000", "0", "2000", "4229", "67", "", ""};
    EXPECT_EQ(linesOf(formatPatternBlock(3, r)), expected);
}

TEST(EepromDataFile, HeaderAndBlockOrder)
{
    const QStringList lines = linesOf(formatEepromDataFile(variedTable(), "PCver 1.04"));
    // The header is four lines plus a blank line, with the version text set inside the second
    // line.
    EXPECT_EQ(lines.mid(0, 5), (QStringList{QString(55, '#'),
                                            "#  KVR48 EEPROM set data file (Ver = PCver 1.04)",
                                            "#    Orvante", QString(55, '#'), ""}));
    // 5 header lines plus 32 blocks of 36 lines each gives 1157 lines.
    EXPECT_EQ(lines.size(), 5 + 32 * 36);
    // The marker sits at offset 1 of each block, and the pattern number has two digits.
    for (int n = 0; n < kPatternCount; ++n)
        EXPECT_EQ(lines[5 + 36 * n + 1], QString::asprintf("# PATTERN %02d --------------------------", n));
}

TEST(EepromDataFile, NeverSetPatternWritesPlaceholdersAndReadsBackAsZeroes)
{
    const PatternTable source = initialPatternTable(defaultDesignRegisters());
    const QByteArray file = formatEepromDataFile(source, "PCver 1.04");
    // Block 5 starts at line index 5 + 36 * 5 = 185.
    const QStringList block = linesOf(file).mid(5 + 36 * 5, 36);
    // "_" stands for an empty comment, "(null)" for a null work value, and " " for an unset
    // direction.
    EXPECT_EQ(block[3], "_");
    EXPECT_EQ(block.mid(5, 6), QStringList(6, "(null)"));
    EXPECT_EQ(block.mid(11, 5), QStringList(5, "0"));
    EXPECT_EQ(block[16], " ");
    // Offset 21 holds the second register word, which is kept even when a pattern is never set.
    EXPECT_EQ(block[21], "8938180");

    // Seeding with variedTable means every field the parser writes must be overwritten for the
    // checks to pass.
    PatternTable read = variedTable();
    const DataFileReadSummary summary = parseEepromDataFile(file, read);
    // Each block has 27 value lines: the comment, six work values, three flags, command, mode,
    // direction and 14 words.
    EXPECT_EQ(summary.valueLines, 32 * 27);
    EXPECT_FALSE(summary.extraIgnored);
    EXPECT_EQ(read[5].comment, QString());
    EXPECT_EQ(read[5].workValues, (std::array<QString, 6>{"0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(read[5].direction, 0);
    EXPECT_EQ(read[5].words, source[5].words);
    EXPECT_FALSE(PatternIsDefined(read[5])); // FL "0"
}

TEST(EepromDataFile, StrictCheckTakesEveryFileTheWriterMakes)
{
    // Hash comments, a comment that looks like a marker, long and Japanese
    // comments, a never-set pattern, words with bit 31 set; the read-back
    // header; LF lines and Shift-JIS from older systems.
    const PatternTable t = variedTable();
    const QByteArray written = formatEepromDataFile(t, "PCver 1.04");
    // This is the same set of blocks behind the header used for files read back from the device.
    QByteArray readBack = formatDataFileHeader("PCver 1.04", kReadBackOriginLine);
    for (int n = 0; n < kPatternCount; ++n)
        readBack += formatPatternBlock(n, t[n]);
    QStringEncoder sjis("Shift_JIS");
    const QByteArray shiftJis = sjis.encode(QString::fromUtf8(written));
    // Shift_JIS has to encode the Japanese comment without any loss, or the fourth file would not
    // match the others.
    ASSERT_FALSE(sjis.hasError());
    for (const QByteArray &file : {written, readBack, QByteArray(written).replace("\r\n", "\n"), shiftJis})
        EXPECT_EQ(eepromDataFileProblem(file), QString());
}

TEST(EepromDataFile, StrictCheckNamesTheFirstLineOutOfPlace)
{
    const QByteArray file = formatEepromDataFile(variedTable(), "PCver 1.04");
    // Line numbers from 1: header 1..5, block n from 6 + 36 n ("# PATTERN" at
    // 7 + 36 n, its value lines 12..23 and 27..40 after that offset).
    const auto lineOf = [](int block, int inBlock) { return 6 + 36 * block + inBlock; };
    // Splitting on '\n' leaves '\r' on each piece, so the new text gets '\r' back to keep its CR
    // LF ending.
    const auto replaced = [&file](int lineNumber, const QByteArray &text) {
        QList<QByteArray> lines = file.split('\n');
        lines[lineNumber - 1] = text + '\r';
        return lines.join('\n');
    };
    struct Case {
        QByteArray bytes;
        QString problem;
    };
    // Each case checks a position. For example, lineOf(3, 15) = 6 + 108 + 15 = 129 is the mode
    // line of pattern 03, and lineOf(4, 20) = 170 is the first register word of pattern 04. The
    // values 4294967296 (2^32) and -2147483649 (-2^31 - 1) lie just outside the word range.
    // Cutting at the marker's index minus 2 drops the CR LF before "# PATTERN 31" and leaves 31
    // whole blocks.
    const Case cases[] = {
        {replaced(2, "# some other file"), "no \"KVR48 EEPROM set data file\" header before the first pattern"},
        {replaced(3, "stray text"), "line 3: not a header line of an EEPROM data file: 'stray text'"},
        {replaced(lineOf(3, 15), "7"), QStringLiteral("line %1: the mode index (0 to 6) of pattern 03 expected, found '7'").arg(lineOf(3, 15))},
        {replaced(lineOf(4, 20), "4294967296"), QStringLiteral("line %1: the RENV2 word").arg(lineOf(4, 20))},
        {replaced(lineOf(4, 20), "-2147483649"), QStringLiteral("line %1: the RENV2 word").arg(lineOf(4, 20))},
        {replaced(lineOf(7, 3), ""), QStringLiteral("line %1: empty comment line").arg(lineOf(7, 3))},
        {replaced(lineOf(8, 10), "# a note"), QStringLiteral("line %1: the deceleration time of pattern 08 expected, found '# a note'").arg(lineOf(8, 10))},
        {replaced(lineOf(9, 18), "#Register values"), QStringLiteral("line %1: \"#Reg value\" of pattern 09 expected").arg(lineOf(9, 18))},
        {file.left(file.indexOf("# PATTERN 31") - 2), "31 of 32 patterns"},
        {file + formatPatternBlock(32, variedTable()[0]), QStringLiteral("line %1: more than 32 patterns").arg(lineOf(32, 1))},
        {"", "no \"KVR48 EEPROM set data file\" header"},
    };
    // The check uses startsWith because a message can go on past the part the case names.
    for (const Case &c : cases)
        EXPECT_TRUE(eepromDataFileProblem(c.bytes).startsWith(c.problem)) << eepromDataFileProblem(c.bytes).toStdString();
    // Both ends of the word range are words.
    EXPECT_EQ(eepromDataFileProblem(replaced(lineOf(4, 20), "4294967295")), QString());
    // Accepted words run from -2^31 up to 2^32 - 1, so both signed and unsigned writing of 32 bits
    // is read.
    EXPECT_EQ(eepromDataFileProblem(replaced(lineOf(4, 20), "-2147483648")), QString());
}

TEST(EepromDataFile, RoundTripThroughAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.edt");
    const PatternTable source = variedTable();
    QString error;
    ASSERT_TRUE(writeEepromDataFile(path, source, "PCver 1.04 / CPUver 12", &error)) << error.toStdString();

    QByteArray bytes;
    ASSERT_TRUE(textfile::readAll(path, &bytes));
    EXPECT_TRUE(bytes.contains("\r\n-1\r\n"));          // 0xFFFFFFFF
    EXPECT_TRUE(bytes.contains("\r\n-2147483648\r\n")); // 0x80000000
    EXPECT_TRUE(bytes.contains("\r\n#not a decoration line\r\n"));

    // A new-project table already has "0" work values, so equality here shows every field was read
    // and not just left in place.
    PatternTable read = newProjectPatternTable(defaultDesignRegisters());
    ASSERT_TRUE(readEepromDataFile(path, read, nullptr, &error));
    EXPECT_EQ(read, asReadBack(source));
    EXPECT_EQ(read[1].words[0], 0xFFFFFFFFu);
}

TEST(EepromDataFile, CommentsStartingWithHashAreReadByPosition)
{
    // The comment line directly after the "#COMMENT" marker is the comment,
    // so later values do not shift, however the comment begins.
    PatternTable source = asReadBack(variedTable());
    // Each of these comments would look like a marker or a decoration line if it were judged by
    // its content.
    for (const char *comment : {"#", "#work value is kept", "# PATTERN 07 ---", "#Reg value------"}) {
        source[4].comment = comment;
        PatternTable read = initialPatternTable(defaultDesignRegisters());
        parseEepromDataFile(formatEepromDataFile(source, "v"), read);
        EXPECT_EQ(read, source) << comment;
    }
}

TEST(EepromDataFile, LineBreaksInsideValuesCannotSplitTheFile)
{
    PatternTable source = asReadBack(variedTable());
    // CR and LF each become a space, which gives "two  lines", so the comment stays on one line.
    source[3].comment = "two\r\nlines";
    source[3].workValues[WorkFH] = "#1000";
    source[3].workValues[WorkFL] = "5\n00";
    PatternTable read = initialPatternTable(defaultDesignRegisters());
    parseEepromDataFile(formatEepromDataFile(source, "v"), read);
    EXPECT_EQ(read[3].comment, "two  lines");
    EXPECT_EQ(read[3].workValues[WorkFH], "0"); // would be skipped as decoration
    EXPECT_EQ(read[3].workValues[WorkFL], "5 00");
    // Patterns after the damaged one are compared in full, which shows that no value moved to a
    // different line.
    for (int n = 4; n < kPatternCount; ++n)
        EXPECT_EQ(read[n], source[n]) << n;
}

TEST(EepromDataFile, UnderscoreMarksAnEmptyComment)
{
    PatternTable source = asReadBack(variedTable());
    source[0].comment = "_";
    source[1].comment = "_axis";
    // The comments are seeded with "old" so the test sees the reader clear them rather than leave
    // them as they were.
    PatternTable read = source;
    read[0].comment = read[1].comment = "old";
    parseEepromDataFile(formatEepromDataFile(source, "v"), read);
    EXPECT_EQ(read[0].comment, QString());
    EXPECT_EQ(read[1].comment, QString()); // a leading "_" always reads as none
    EXPECT_EQ(read[2].comment, source[2].comment);
}

TEST(EepromDataFile, LineEndingsDoNotMatter)
{
    const QByteArray crlf = formatEepromDataFile(variedTable(), "v");
    PatternTable expected = initialPatternTable(defaultDesignRegisters());
    parseEepromDataFile(crlf, expected);
    // Files with only LF or only CR endings must give the same table as the CR LF original.
    for (const char *ending : {"\n", "\r"}) {
        QByteArray other = crlf;
        other.replace("\r\n", ending);
        PatternTable read = initialPatternTable(defaultDesignRegisters());
        parseEepromDataFile(other, read);
        EXPECT_EQ(read, expected) << (ending[0] == '\n' ? "LF" : "CR");
    }
}

TEST(EepromDataFile, ReadsShiftJisFromOlderSystems)
{
    QStringEncoder toSjis("Shift-JIS");
    // The codec can be missing from a build, so the test is skipped rather than failed.
    if (!toSjis.isValid())
        GTEST_SKIP() << "no Shift-JIS codec";
    const PatternTable source = asReadBack(variedTable());
    const QByteArray sjis = toSjis(QString::fromUtf8(formatEepromDataFile(source, "v")));
    ASSERT_FALSE(toSjis.hasError());
    PatternTable read = initialPatternTable(defaultDesignRegisters());
    parseEepromDataFile(sjis, read);
    EXPECT_EQ(read[0].comment, QString::fromUtf8("送り 第1軸"));
    EXPECT_EQ(read, source);
}

TEST(EepromDataFile, TruncatedFileKeepsWhatItDoesNotReach)
{
    const PatternTable source = asReadBack(variedTable());
    const QByteArray full = formatEepromDataFile(source, "v");
    // Cut inside pattern 3's work values, in the middle of its FL line "500".
    const qsizetype block3 = full.indexOf("# PATTERN 03");
    // The +9 covers the 6 characters of "9.8304", then CR LF, then the "5", so the cut ends right
    // after "5".
    const qsizetype fl = full.indexOf("9.8304\r\n5", block3) + 9;
    const QByteArray cut = full.left(fl);

    PatternTable read = newProjectPatternTable(defaultDesignRegisters());
    const PatternTable before = read;
    const DataFileReadSummary summary = parseEepromDataFile(cut, read);
    // Three whole blocks of 27 value lines, plus the comment and four work values of pattern 3,
    // gives 86.
    EXPECT_EQ(summary.valueLines, 3 * 27 + 5);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(read[n], source[n]) << n;
    EXPECT_EQ(read[3].comment, source[3].comment);
    EXPECT_EQ(read[3].workValues[WorkClock], "9.8304");
    EXPECT_EQ(read[3].workValues[WorkFL], "5"); // the partial last line
    // The line after FL is never reached, so the up time keeps its seeded value.
    EXPECT_EQ(read[3].workValues[WorkUpTime], before[3].workValues[WorkUpTime]);
    EXPECT_EQ(read[3].words, before[3].words);
    for (int n = 4; n < kPatternCount; ++n)
        EXPECT_EQ(read[n], before[n]) << n;
}

TEST(EepromDataFile, MalformedValuesFallBack)
{
    // "#header" and blank lines are skipped, "_" is the empty comment and "(null)" reads as "0".
    // With no "# PATTERN" marker, the values fill pattern 0.
    QByteArray file = "#header\n\n_\n(null)\nx\n\n7.5\n-\n0.5\n"   // comment, six work values
                      "x\n0\n\n1\n6\nm\n"                          // flags, command, mode, direction
                      "abc\n4294967295\n-1\n  12xyz\n+7\n99999999999999999999999\n";
    PatternTable read = initialPatternTable(defaultDesignRegisters());
    // Filling the words with 0x55 makes it possible to see which words the parser never reached.
    read[0].words.fill(0x55);
    parseEepromDataFile(file, read);
    const PatternRecord &r = read[0];
    // The work values come from "(null)", "x", "7.5", "-", "0.5" and then the "x" on the next
    // line, after the blank line is skipped.
    EXPECT_EQ(r.workValues, (std::array<QString, 6>{"0", "x", "7.5", "-", "0.5", "x"}));
    EXPECT_EQ(r.constantSpeed, 0);
    EXPECT_EQ(r.sCurve, 1);     // "1"
    EXPECT_EQ(r.halfMagnification, 1); // "6": anything but "0" is set
    EXPECT_EQ(r.commandIndex, CommandSTAFL); // "m"
    EXPECT_EQ(r.modeIndex, 0);  // "abc"
    EXPECT_EQ(r.direction, 0);  // "4294967295"
    // The register words start at the next value line.
    EXPECT_EQ(r.words[0], 0xFFFFFFFFu);
    // Leading spaces and trailing junk are dropped, so "  12xyz" gives 12.
    EXPECT_EQ(r.words[1], 12u);
    EXPECT_EQ(r.words[2], 7u);
    EXPECT_EQ(r.words[4], 0x55u); // not reached

    struct Field {
        const char *text;
        int mode;
        char direction;
    };
    for (const Field &f : {Field{"3", 3, 'P'}, Field{"5x", 5, 'M'}, Field{"6", 6, 0}, Field{"7", 0, 0},
                           Field{"-1", 0, 0}}) {
        // Each run rewrites pattern 0: comment "c", six work values, flags 0 0 0, command "1",
        // then the mode text and the direction. An expected direction of 0 is written as
        // lower-case 'p', which reads as unset.
        const QByteArray lines = QByteArray("c\n1\n1\n1\n1\n1\n1\n0\n0\n0\n1\n") + f.text + "\n" +
                                 QByteArray(1, f.direction ? f.direction : 'p') + "\n";
        PatternRecord &target = read[0];
        parseEepromDataFile(lines, read);
        // "5x" gives 5 from its leading digit, while "7" and "-1" fall back to 0.
        EXPECT_EQ(target.modeIndex, f.mode) << f.text;
        EXPECT_EQ(target.direction, f.direction) << f.text;
    }
}

TEST(EepromDataFile, SurvivesAnyBytesAndIgnoresBlocksBeyondThetable)
{
    // The fixed seed makes any failing input recur. The loop passes as long as parsing each of the
    // 200 inputs returns.
    std::mt19937 random(5847);
    for (int round = 0; round < 200; ++round) {
        QByteArray junk(int(random() % 4000), '\0');
        for (char &c : junk)
            c = char(random() % 8 == 0 ? '\n' : random() % 256);
        PatternTable read = initialPatternTable(defaultDesignRegisters());
        parseEepromDataFile(junk, read);
    }

    const PatternTable source = asReadBack(variedTable());
    QByteArray twice = formatEepromDataFile(source, "v");
    twice += twice;
    PatternTable read = initialPatternTable(defaultDesignRegisters());
    const DataFileReadSummary summary = parseEepromDataFile(twice, read);
    EXPECT_TRUE(summary.extraIgnored);
    // Only the first copy fills the table; the blocks past pattern 31 are counted as extra and are
    // not added to valueLines.
    EXPECT_EQ(summary.valueLines, 32 * 27);
    EXPECT_EQ(read, source);
}

TEST(EepromDataFile, UnreadableOrUnwritablePathsLeaveEverythingAsItWas)
{
    QTemporaryDir dir;
    PatternTable table = variedTable();
    const PatternTable before = table;
    QString error;
    // A failed read sets an error message and leaves the table exactly as it was.
    EXPECT_FALSE(readEepromDataFile(dir.filePath("missing.edt"), table, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(table, before);

    error.clear();
    EXPECT_FALSE(writeEepromDataFile(dir.filePath("no/such/folder/job.edt"), table, "v", &error));
    EXPECT_FALSE(error.isEmpty());

    // A directory in the file's place cannot be replaced; it stays as it is.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.edt"));
    EXPECT_FALSE(writeEepromDataFile(dir.filePath("taken.edt"), table, "v", &error));
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.edt")).isDir());
}

TEST(PatternTable, DefinedAndInUse)
{
    struct Case {
        const char *clock;
        const char *fl;
        bool defined;
    };
    // A pattern is defined when its clock is not empty and its FL is not exactly "0", so "00" and
    // an empty FL both count as defined.
    for (const Case &c : {Case{"", "500", false}, Case{"9.8304", "0", false},
                          Case{"9.8304", "500", true}, Case{"0", "00", true},
                          Case{"9.8304", "", true}}) {
        PatternRecord r;
        r.workValues[WorkClock] = c.clock;
        r.workValues[WorkFL] = c.fl;
        EXPECT_EQ(PatternIsDefined(r), c.defined) << c.clock << " / " << c.fl;
    }
    PatternRecord r;
    EXPECT_FALSE(PatternIsDefined(r)); // never set
    EXPECT_FALSE(PatternInUse(r));
    // A nonzero RCOM marks a pattern as in use even though it is not defined.
    r.setWord(regmap::RCOM, 0x40);
    EXPECT_TRUE(PatternInUse(r));
}

TEST(PatternTable, InitialAndNewProjectTables)
{
    DesignRegisters d = defaultDesignRegisters();
    d.RENV2 = 0x12;
    // 4294967295.0 becomes a word with every bit set.
    d.RMD = 4294967295.0;
    for (const PatternTable &t : {initialPatternTable(d), newProjectPatternTable(d)}) {
        for (const PatternRecord &r : t) {
            EXPECT_EQ(r.word(regmap::RENV2), 0x12u);
            EXPECT_EQ(r.word(regmap::RENV1), 0x008862C4u);
            EXPECT_EQ(r.word(regmap::RMD), 0xFFFFFFFFu);
            EXPECT_EQ(r.word(regmap::RCOM), 0u);
            EXPECT_TRUE(r.comment.isEmpty());
            EXPECT_FALSE(PatternIsDefined(r));
        }
    }
    // The initial table leaves work values null, while a new-project table sets them to "0".
    EXPECT_TRUE(initialPatternTable(d)[0].workValues[WorkFH].isNull());
    EXPECT_EQ(newProjectPatternTable(d)[31].workValues[WorkDownTime], "0");
}

} // namespace
