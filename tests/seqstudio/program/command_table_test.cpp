/*
 * Feeds command-file text to parseCommandFile and loadCommandFile and checks the CommandTable that
 * results. The tests cover how each line's tokens become a mnemonic, an opcode, a token count and
 * a byte length, the entry limit with its Overflow status, tolerance of odd bytes, a missing file,
 * and the definitions in the shipped file. Two helpers parse text against an expected status and
 * compare one definition's three numbers.
 */
#include "program/command_table.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace {

// EXPECT rather than ASSERT, so a wrong status is recorded and the table is still returned for the
// caller's checks.
CommandTable parsed(const QByteArray &text, CommandFileStatus expected = CommandFileStatus::Loaded)
{
    CommandTable table;
    EXPECT_EQ(parseCommandFile(text, &table), expected);
    return table;
}

// An ASSERT failure here returns only from this helper, so the calling test goes on with its next
// mnemonic.
void expectDef(const CommandTable &table, const char *mnemonic, int opcode, int tokens, int bytes)
{
    SCOPED_TRACE(mnemonic);
    const CommandDef *def = table.find(mnemonic);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->opcode, opcode);
    EXPECT_EQ(def->tokenCount, tokens);
    EXPECT_EQ(def->byteLength, bytes);
}

TEST(CommandTable, ReadsTokensAsTheFileFormatSays)
{
    // Opcodes read as hexadecimal, with or without 0x or an h suffix (10 gives 0x10, 1FF gives
    // 0xFF), while the counts read as decimal, so 257 becomes 1. A leading + is accepted, and C's
    // fourth token is ignored.
    const CommandTable t = parsed("JMP 11 2 2 title line is never a definition\n"
                                  "A 0x93 2 2\n"
                                  "B 93h 1 1 remark\n"
                                  "C 9 3 2 2\n"                    // the blank ends the opcode token
                                  "D\t7f\t\t3  2 remark sixth-token\n"
                                  "E 1FF -1 x\n"                   // modulo 256; -1; no digits read 0
                                  "F 10 257 +2\r\n"                // counts keep 8 bits
                                  "   \n"
                                  "\n"
                                  "A 55 1 1\n");                   // duplicate: never reached
    // Seven entries: A to F plus the duplicate A. The title and blank lines add none.
    EXPECT_EQ(t.entries().size(), 7u);
    // The first line is always taken as the title, even when it looks like a definition.
    EXPECT_EQ(t.find("JMP"), nullptr);
    expectDef(t, "A", 0x93, 2, 2);
    expectDef(t, "B", 0x93, 1, 1);
    expectDef(t, "C", 0x09, 3, 2);
    expectDef(t, "D", 0x7F, 3, 2);
    expectDef(t, "E", 0xFF, -1, 0);
    expectDef(t, "F", 0x10, 1, 2);
    EXPECT_EQ(t.find("a"), nullptr); // case-sensitive
    // The duplicate is still stored as the seventh entry; find returns the first A, whose opcode
    // is 0x93.
    EXPECT_EQ(t.entries()[6].opcode, 0x55);
}

TEST(CommandTable, TitleOnlyGivesAnEmptyTable)
{
    // Both inputs load with status Loaded and give no entries.
    EXPECT_TRUE(parsed("KVR48 commands").isEmpty());
    EXPECT_TRUE(parsed("").isEmpty());
}

TEST(CommandTable, FiveHundredDefinitionsLoadAndOneMoreOverflows)
{
    QByteArray text = "title\n";
    for (int i = 0; i < CommandTable::kMaxEntries; ++i)
        text += "M" + QByteArray::number(i) + " 00 1 1\n";
    // kMaxEntries is 500, and all 500 generated rows are kept.
    EXPECT_EQ(parsed(text).entries().size(), 500u);
    text += "LAST 00 1 1\n";
    // Overflow keeps the first 500 entries and drops the row past the limit.
    const CommandTable over = parsed(text, CommandFileStatus::Overflow);
    EXPECT_EQ(over.entries().size(), 500u);
    EXPECT_EQ(over.find("LAST"), nullptr);
}

TEST(CommandTable, SurvivesOddBytes)
{
    // A CP932 remark, a line far longer than 255 characters (one definition,
    // never split into a second) and NUL bytes.
    QByteArray text = "title\nP1 01 1 1 \x83\x65\x83\x58\x83\x67\n";
    text += "LONG 02 1 1 " + QByteArray(600, 'x') + " NOTADEF 03 1 1\n";
    // The explicit length of 12 keeps the embedded NUL and the bytes after it in the input.
    text += QByteArray("N\0UL 04 1 1\n", 12);
    const CommandTable t = parsed(text);
    expectDef(t, "P1", 0x01, 1, 1);
    expectDef(t, "LONG", 0x02, 1, 1);
    EXPECT_EQ(t.find("NOTADEF"), nullptr);
    ASSERT_EQ(t.entries().size(), 3u);
    EXPECT_EQ(t.entries()[2].mnemonic, "N"); // the tokenizer ends a line at NUL
    // Nothing after the NUL is read, so this entry has no opcode token and its opcode stays 0.
    EXPECT_EQ(t.entries()[2].opcode, 0);
}

TEST(CommandTable, MissingFileIsReported)
{
    CommandTable t;
    EXPECT_EQ(loadCommandFile(TEST_BINARY_DIR "/no/such/VAZ_COM.kvr", &t), CommandFileStatus::NotFound);
    // NotFound leaves the table empty.
    EXPECT_TRUE(t.isEmpty());
}

TEST(CommandTable, ShippedFileDefinesEveryInsertableMnemonic)
{
    CommandTable t;
    ASSERT_EQ(loadCommandFile(TEST_SOURCE_DIR "/data/commands/VAZ_COM.kvr", &t), CommandFileStatus::Loaded);
    for (int n = 0; n < 32; ++n) {
        const std::string p = "P" + std::to_string(n), s = "S" + std::to_string(n);
        // Pn has opcode n and Sn has 0x20 + n, so S31 is 0x3F, as in the assembler's pattern-forms
        // case.
        expectDef(t, p.c_str(), n, 1, 1); // the plain number form's range
        expectDef(t, s.c_str(), 0x20 + n, 1, 1);
    }
    for (int r = 0; r < 16; ++r) {
        const std::string reg = "REG" + std::to_string(r), dec = "DEC" + std::to_string(r);
        expectDef(t, reg.c_str(), 0x60 + r, 2, 2);
        expectDef(t, dec.c_str(), 0x70 + r, 1, 1);
    }
    expectDef(t, "WAIT", 0x40, 2, 2);
    // WAT takes two tokens but emits one byte; in the assembler table, WAT 15 emits the single
    // byte 0x4F.
    expectDef(t, "WAT", 0x41, 2, 1);
    expectDef(t, "EX_ON", 0x53, 1, 1);
    expectDef(t, "EX_OFF", 0x52, 1, 1);
    expectDef(t, "JNZ", 0x80, 3, 2);
    expectDef(t, "JMP", 0x90, 2, 2);
    expectDef(t, "HALT", 0xFF, 1, 1);
    const CommandDef *jpi = t.find("JPI");
    ASSERT_NE(jpi, nullptr);
    // For JPI, only the opcode's range is fixed, not one value.
    EXPECT_GE(jpi->opcode, 0x91);
    EXPECT_LE(jpi->opcode, 0x9F);
    EXPECT_EQ(jpi->tokenCount, 2);
    EXPECT_EQ(jpi->byteLength, 2);
}

} // namespace
