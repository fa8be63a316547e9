/*
 * Runs assemble() on source text with a command table and a pattern predicate, then checks either
 * the emitted bytes followed by kEndMarker or the failing message number and 0-based line. A table
 * of cases covers pattern forms, mnemonics, operands, labels and the 255-byte limit. Further tests
 * check the byte-to-line map and the collected labels, the editor's size limits, an empty command
 * table, and definitions the assembler refuses. The helpers build long sources and expected byte
 * runs so the limit cases stay short.
 */
#include "program/assembler.h"
#include "program/command_table.h"
#include "seqstudio/support/program_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

using namespace seqprog;

namespace {

// Every pattern is defined except 7.
bool patternDefined(int n) { return n != 7; }

// Splits on newline only, keeping empty parts, so a trailing newline adds a final empty line and
// the empty string gives one empty line rather than none.
QStringList sourceLines(const std::string &text) { return QString::fromStdString(text).split(u'\n'); }

std::string repeat(const std::string &line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += line + "\n";
    return out;
}

std::string labels(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += ":L" + std::to_string(i) + "\n";
    return out;
}

// Builds the expected image of a repeated instruction, e.g. unit {0x40, 0x01}, times 127 and tail
// {0xFF} give 254 + 1 = 255 bytes.
std::vector<int> repeatBytes(std::vector<int> unit, int times, std::vector<int> tail)
{
    std::vector<int> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// One row of the table: the source is expected to give the byte list, or to fail with message on
// line when message is nonzero.
struct Case {
    const char *what;
    std::string source;
    std::vector<int> bytes; // expected program when message is 0
    int message = 0;        // expected language text of the failure
    int line = -1;          // expected failing line (0-based)
};

// Built once on first use and returned by reference, so every run of the test reads the same rows.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"empty editor", "", {}},
        {"blank, tab and comment lines", "   \n\t\n# P7 would fail\n#HALT", {}},
        {"pattern forms", "P0\nS31\n5\n0x1F\n12d", {0x00, 0x3F, 0x05, 0x1F, 0x0C}},
        {"plain number of an undefined pattern", "HALT\n7", {}, 295, 1},
        {"first-form mnemonic of an undefined pattern", "P7", {}, 295, 0},
        {"second-form mnemonic of an undefined pattern", "S7", {}, 295, 0},
        {"number above 31 as first token", "HALT\n32", {}, 286, 1},
        {"number of 256 or more as first token", "300", {}, 286, 0},
        {"unknown mnemonic on line 3", "HALT\nHALT\nFOO 1", {}, 286, 2},
        {"mnemonics are case-sensitive", "halt", {}, 286, 0},
        {"excitation, halt, decrements", "EX_ON\nEX_OFF\nDEC0\nDEC15\nHALT", {0x53, 0x52, 0x70, 0x7F, 0xFF}},
        {"remark after a mnemonic", "HALT # stop here", {0xFF}},
        {"remark after an operand", "WAIT 5 #five", {0x40, 0x05}},
        {"extra token that is not a remark", "HALT\nHALT now", {}, 289, 1},
        {"extra token after an operand", "WAIT 5 five", {}, 289, 0},
        {"missing operand", "WAIT", {}, 288, 0},
        {"missing label of JNZ", "JNZ REG1", {}, 288, 0},
        {"wait operands", "WAIT 255\nWAIT 0xFF\nWAIT 12d\nWAIT 0x0ah", {0x40, 0xFF, 0x40, 0xFF, 0x40, 0x0C, 0x40, 0x0A}},
        {"hex operand of 256", "WAIT 0x100", {}, 291, 0},
        {"decimal operand of 256", "WAIT 256", {}, 291, 0},
        {"negative operand", "WAIT -1", {}, 291, 0},
        {"upper-case X is not hexadecimal", "WAIT 0X1F", {}, 291, 0},
        {"0x without digits", "WAIT 0x", {}, 291, 0},
        {"a lone d is no number", "WAIT d", {}, 291, 0},
        {"millisecond wait 15", "WAT 15\nWAT 1", {0x4F, 0x41}},
        {"millisecond wait 0", "WAT 0", {}, 291, 0},
        {"millisecond wait 16", "WAT 16", {}, 292, 0},
        {"register set with number and register name", "REG3 100\nREG15 REG7", {0x63, 0x64, 0x6F, 0x07}},
        {"register name only REG0..REG15", "REG1 REG16", {}, 291, 0},
        {"JNZ backwards", ":loop\nDEC1\nJNZ REG1 loop", {0x71, 0x81, 0x00}},
        {"JNZ with a number register above 15", ":loop\nJNZ 200 loop", {}, 292, 1},
        {"JNZ to an undefined label", "JNZ REG1 nowhere", {}, 290, 0},
        {"JNZ needs a label, not a number", "JNZ REG1 5", {}, 290, 0},
        {"JNZ with a bad register operand", ":x\nJNZ REGX x", {}, 291, 1},
        {"forward reference", "JMP end\nHALT\n:end\nJPI end", {0x90, 0x03, 0xFF, 0x91, 0x03}},
        {"JMP to a number and a register name", "JMP 0x10\nJMP REG2", {0x90, 0x10, 0x90, 0x02}},
        {"a label line ignores the rest of its line", ":top HALT extra\nJMP top", {0x90, 0x00}},
        {"labels take precedence over numbers", "HALT\n:5\nJMP 5", {0xFF, 0x90, 0x01}},
        {"JNZ to a label at 128", repeat("WAIT 1", 64) + ":far\nJNZ REG0 far", {}, 290, 65},
        {"JMP to a label at 128", repeat("WAIT 1", 64) + ":far\nJMP far", {}, 291, 65},
        {"label with no name", "HALT\n:", {}, 298, 1},
        {"label defined twice", ":a\nHALT\n:a", {}, 287, 2},
        {"label errors come before encoding errors", "FOO\n:a\n:a", {}, 287, 2},
        {"256 labels fit", labels(256) + "HALT", {0xFF}},
        {"a 257th label", labels(257), {}, 297, 256},
        {"exactly 255 bytes", repeat("WAIT 1", 127) + "HALT", repeatBytes({0x40, 0x01}, 127, {0xFF})},
        {"one byte past 255", repeat("WAIT 1", 127) + "HALT\nHALT", {}, 293, 128},
        {"two-byte instruction crossing 255", repeat("WAIT 1", 127) + "# c\nWAIT 1", {}, 293, 128},
    };
    return all;
}

TEST(Assembler, CaseTable)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        // patternDefined rejects only pattern 7, which is why the undefined-pattern rows all use
        // 7.
        const AssemblyResult r = assemble(sourceLines(c.source), shippedCommands(), patternDefined);
        // A nonzero message marks a row that must fail; its byte list is then never compared.
        if (c.message) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.errorMessage, c.message);
            EXPECT_EQ(r.errorLine, c.line);
            continue;
        }
        // ASSERT returns from the whole test, so a row that fails unexpectedly also skips every
        // later row; the streamed message and line show why it failed.
        ASSERT_TRUE(r.ok) << "message " << r.errorMessage << " line " << r.errorLine;
        // Only the first length bytes are program; the byte at index length must be kEndMarker, so
        // even a 255-byte image has one slot past its end.
        std::vector<int> got(r.image.bytes.begin(), r.image.bytes.begin() + r.image.length);
        EXPECT_EQ(got, c.bytes);
        EXPECT_EQ(r.image.bytes[std::size_t(r.image.length)], kEndMarker);
    }
}

TEST(Assembler, MapsEveryByteToItsLineAndCollectsLabels)
{
    const QStringList lines = {"# c", "REG1 5", "", ":here", "  HALT", "JMP here"};
    const AssemblyResult r = assemble(lines, shippedCommands(), patternDefined);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.length, 5);
    const int expectedLine[] = {1, 1, 4, 5, 5};
    const int expectedStart[] = {4, 4, 18, 25, 25}; // "# c\n" is 4 characters, and so on
    for (int a = 0; a < 5; ++a) {
        EXPECT_EQ(r.addressLines[std::size_t(a)].line, expectedLine[a]) << a;
        EXPECT_EQ(r.addressLines[std::size_t(a)].position, expectedStart[a]) << a;
        EXPECT_EQ(r.addressLines[std::size_t(a)].length, lines[expectedLine[a]].size()) << a;
    }
    // Only lines that emitted bytes are marked; the comment, blank and label lines are not.
    EXPECT_EQ(r.codeLines, (std::vector<bool>{false, true, false, false, true, true}));
    ASSERT_EQ(r.labels.size(), 1u);
    EXPECT_EQ(r.labels[0].name, "here");
    // The label's address is 2 because REG1 5 before it takes two bytes.
    EXPECT_EQ(r.labels[0].address, 2);
    EXPECT_EQ(r.linesEncoded, 6);
}

TEST(Assembler, RefusesWhatTheEditorCannotHold)
{
    // 4 + 251 + 1 = 256 characters, with the trailing 1 keeping the line's code that long.
    const QString longLine = "HALT" + QString(251, u' ') + "1"; // 256 characters of code
    AssemblyResult r = assemble({"HALT", longLine}, shippedCommands(), patternDefined);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, 1);
    // A message of 0 means no numbered message; the reason comes through errorText instead.
    EXPECT_EQ(r.errorMessage, 0);
    EXPECT_STREQ(r.errorText, kLineTooLongText);
    // left(255) drops the trailing 1, leaving HALT and blanks, which assembles.
    r = assemble({longLine.left(255)}, shippedCommands(), patternDefined);
    EXPECT_TRUE(r.ok);
    // Remarks and comment lines do not count: the editor's pattern line with a
    // 255-character comment and a header line naming a long data file assemble.
    r = assemble({"#   [ " + QString(255, u'f') + " ]", "P12" + QString(15, u' ') + "# " + QString(255, u'c')},
                 shippedCommands(), patternDefined);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.image.length, 1);
    // A line of 255 characters may need more bytes: a long Japanese remark
    // passes, a label name of more than 255 bytes is refused rather than cut.
    r = assemble({"HALT # " + QString(240, QChar(0x3042))}, shippedCommands(), patternDefined);
    EXPECT_TRUE(r.ok);
    // The label line has only 91 characters, yet it fails with the token error rather than the
    // line-length error.
    r = assemble({"HALT", ":" + QString(90, QChar(0x3042))}, shippedCommands(), patternDefined);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, 1);
    EXPECT_STREQ(r.errorText, kTokenTooLongText);
    // The same token limit also applies to a jump operand, not only to a label definition.
    r = assemble({"JMP " + QString(90, QChar(0x3042))}, shippedCommands(), patternDefined);
    EXPECT_STREQ(r.errorText, kTokenTooLongText);

    // Exactly kMaxSourceLines lines assemble. One more line fails, and the reported 0-based
    // errorLine equals kMaxSourceLines, the first line past the limit.
    QStringList lines(kMaxSourceLines, QString());
    lines.last() = "HALT";
    r = assemble(lines, shippedCommands(), patternDefined);
    EXPECT_TRUE(r.ok);
    lines.append(QString());
    r = assemble(lines, shippedCommands(), patternDefined);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, kMaxSourceLines);
    EXPECT_STREQ(r.errorText, kTooManyLinesText);
}

TEST(Assembler, WithoutCommandsOnlyPatternNumbersAssemble)
{
    const CommandTable empty;
    // Bare pattern numbers need no table entry; only the predicate decides whether they assemble.
    AssemblyResult r = assemble({"5", "31"}, empty, patternDefined);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.length, 2);
    r = assemble({"5", "HALT"}, empty, patternDefined);
    EXPECT_EQ(r.errorMessage, kMsgUnknownCommand);
    EXPECT_EQ(r.errorLine, 1);
    // No predicate: every pattern counts as undefined.
    r = assemble({"5"}, empty, nullptr);
    EXPECT_EQ(r.errorMessage, kMsgPatternUndefined);
}

TEST(Assembler, DefinitionsOutsideTheContractAreUnknownCommands)
{
    CommandTable table;
    // After the title, each row gives mnemonic, opcode, token count and byte length. The first
    // four rows load, but their token count of 0 or 4, or byte length of 0 or 3, makes each one an
    // unknown command when assembled.
    ASSERT_EQ(parseCommandFile("title\nNONE 10 0 1\nFOUR 10 4 2\nZERO 10 1 0\nTHREE 10 1 3\nOK 10 1 1\n", &table),
              CommandFileStatus::Loaded);
    for (const char *mnemonic : {"NONE", "FOUR", "ZERO", "THREE"}) {
        SCOPED_TRACE(mnemonic);
        // The bad line comes after a label: addresses must not depend on it.
        const AssemblyResult r = assemble({":a", mnemonic, "OK"}, table, patternDefined);
        EXPECT_EQ(r.errorMessage, kMsgUnknownCommand);
        EXPECT_EQ(r.errorLine, 1);
    }
    const AssemblyResult r = assemble({"OK"}, table, patternDefined);
    EXPECT_TRUE(r.ok);
}

} // namespace
