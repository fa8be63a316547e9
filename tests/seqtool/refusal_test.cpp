// What seqtool refuses before anything reaches a module or a file: input
// files that are not what their option names, and numbers it cannot read
// whole. A script relies on exit status 2 (1 for a clock out of range), on a
// message that names the file or option, and on an untouched EEPROM.

#include "seqtool_run.h"

#include "pattern/eeprom_data_file.h"
#include "base/text_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

using namespace seqtooltest;

// TEST_SOURCE_DIR is joined to this literal at compile time; the trailing slash lets file names be
// appended directly.
const QString kDemo = TEST_SOURCE_DIR "/data/demo/";

// Reads a whole file for byte comparisons.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives "(missing)" instead of empty bytes, so a missing file
    // never compares equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Each test gets a module EEPROM that holds the demo project, along with a set of faulty input
// files in the same directory.
class SeqtoolRefusals : public SeqtoolFiles {
protected:
    void SetUp() override
    {
        // A module whose EEPROM already holds the demo project.
        const QString project = dir.filePath("demo");
        QDir().mkpath(project);
        for (const char *name : {"demo1.vxj", "demo1.edt", "demo1.sdc", "demo1.vaz"})
            ASSERT_TRUE(QFile::copy(kDemo + name, project + "/" + name));
        // The tool runs in dir.path(), so the relative project path resolves there, and the
        // simulated EEPROM file is written there too.
        const ToolRun r = runSeqtool({"eeprom", "write", "demo/demo1.vxj", "--simulate"}, dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // These bytes are the reference state; every refusal test later checks that the file still
        // equals them.
        eeprom = fileBytes(dir.filePath("simulated-module.eeprom"));
        ASSERT_EQ(eeprom.size(), 4096);

        const QByteArray demoData = fileBytes(kDemo + "demo1.edt");
        QByteArray random(3000, 0);
        // Seed 24 makes random.bin hold the same 3000 bytes on every run, so its error message
        // stays reproducible.
        QRandomGenerator generator(24);
        for (char &c : random)
            c = char(generator.bounded(256));
        const std::pair<const char *, QByteArray> files[] = {
            {"README.md", fileBytes(TEST_SOURCE_DIR "/README.md")},
            {"random.bin", random},
            {"empty.sdc", ""},
            {"comments.sdc", "# a header and nothing else\n\n"},
            {"hex_word.sdc", "53\n1234\nFF\n"},
            {"blank_byte.sdc", "53\n \nFF\n"},
            {"late_comment.sdc", "53\n# more\nFF\n"},
            // Cut inside pattern 4; a direction line an editor emptied, which
            // would shift every later value by one line; a register word
            // with text after it; a block that is out of its place.
            {"truncated.edt", demoData.left(demoData.indexOf("#Reg value", demoData.indexOf("# PATTERN 04")))},
            {"shifted.edt", QByteArray(demoData).replace("\r\nM\r\n", "\r\n\r\n")},
            {"word.edt", QByteArray(demoData).replace("\r\n8938180\r\n", "\r\n8938180abc\r\n")},
            {"order.edt", QByteArray(demoData).replace("# PATTERN 01", "# PATTERN 02")},
            {"flag.edt", QByteArray(demoData).replace("#work value------\r\n2000\r\n1\r\n9.8304\r\n800\r\n100\r\n100\r\n1\r\n",
                                                      "#work value------\r\n2000\r\n1\r\n9.8304\r\n800\r\n100\r\n100\r\n2\r\n")},
        };
        // writeAtomically returns false on failure; the file name goes into the assertion message.
        for (const auto &[name, bytes] : files)
            ASSERT_TRUE(textfile::writeAtomically(dir.filePath(name), bytes)) << name;
        // Faults the edits above must really have made.
        ASSERT_NE(fileBytes(dir.filePath("shifted.edt")), demoData);
        ASSERT_NE(fileBytes(dir.filePath("word.edt")), demoData);
        ASSERT_NE(fileBytes(dir.filePath("flag.edt")), demoData);

        // A project whose image file is junk, beside a good data file.
        QDir().mkpath(dir.filePath("junk"));
        ASSERT_TRUE(QFile::copy(kDemo + "demo1.vxj", dir.filePath("junk/demo1.vxj")));
        ASSERT_TRUE(QFile::copy(kDemo + "demo1.edt", dir.filePath("junk/demo1.edt")));
        // The image slot gets a copy of the source file, so "eeprom write" on this project must
        // refuse the image while its data file is good.
        ASSERT_TRUE(QFile::copy(kDemo + "demo1.vaz", dir.filePath("junk/demo1.sdc")));
    }

    // Filled by SetUp; compared after the refusals to show that the module was not written.
    QByteArray eeprom;
};

TEST_F(SeqtoolRefusals, FilesThatAreNotWhatTheOptionNamesExitWithTwo)
{
    const QString source = dir.filePath("demo/demo1.vaz");
    struct Case {
        QStringList args;
        const char *named; // the file the message names
        const char *reason;
    };
    // Each case gives the command line, the file the message must name, and part of the reason.
    // Paths are relative to dir unless built with dir.filePath.
    const Case cases[] = {
        {{"eeprom", "write-program", "README.md", "--simulate", "--verify"}, "README.md", "not a program image file: line "},
        {{"eeprom", "write-program", "random.bin", "--simulate"}, "random.bin", "is not a byte"},
        {{"eeprom", "write-program", "demo/demo1.vaz", "--simulate"}, "demo1.vaz", ": 'EX_ON "},
        {{"eeprom", "write-program", "empty.sdc", "--simulate"}, "empty.sdc", "no program bytes"},
        {{"eeprom", "write-program", "comments.sdc", "--simulate"}, "comments.sdc", "no program bytes"},
        {{"eeprom", "write-program", "hex_word.sdc", "--simulate"}, "hex_word.sdc", "line 2: '1234'"},
        {{"eeprom", "write-program", "blank_byte.sdc", "--simulate"}, "blank_byte.sdc", "line 2: ' '"},
        {{"eeprom", "write-program", "late_comment.sdc", "--simulate"}, "late_comment.sdc", "line 2: a comment"},
        {{"eeprom", "write-program", "demo/demo1.edt", "--simulate"}, "demo1.edt", "not a program image file"},
        {{"eeprom", "write-data", "random.bin", "--simulate"}, "random.bin", "not an EEPROM data file"},
        {{"eeprom", "write-data", "README.md", "--simulate"}, "README.md", "not an EEPROM data file: line "},
        {{"eeprom", "write-data", "demo/demo1.sdc", "--simulate"}, "demo1.sdc", "not an EEPROM data file: line 1"},
        {{"eeprom", "write-data", "truncated.edt", "--simulate"}, "truncated.edt", "ends inside pattern 04"},
        {{"eeprom", "write-data", "shifted.edt", "--simulate"}, "shifted.edt", "direction (P, M or a blank) of pattern 00"},
        {{"eeprom", "write-data", "word.edt", "--simulate"}, "word.edt", "the RENV1 word (a 32-bit decimal number) of pattern 00"},
        {{"eeprom", "write-data", "order.edt", "--simulate"}, "order.edt", "where pattern 01 belongs"},
        {{"eeprom", "write-data", "flag.edt", "--simulate"}, "flag.edt", "constant speed flag (0 or 1)"},
        {{"eeprom", "write", "junk/demo1.vxj", "--simulate"}, "demo1.sdc", "not a program image file"},
        {{"assemble", source, "-o", dir.filePath("out.sdc"), "--patterns", dir.filePath("random.bin")}, "random.bin", "not an EEPROM data file"},
        {{"assemble", source, "-o", dir.filePath("out.sdc"), "--patterns", dir.filePath("truncated.edt")}, "truncated.edt", "ends inside pattern 04"},
        {{"simulate", source, "--patterns", dir.filePath("README.md")}, "README.md", "not an EEPROM data file"},
        {{"simulate", source, "--patterns", dir.filePath("shifted.edt")}, "shifted.edt", "direction"},
    };
    for (const Case &c : cases) {
        // Failures report the command line of the case that broke.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = runSeqtool(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        // Both the file name and the reason must appear, so a message naming the wrong file fails.
        EXPECT_TRUE(r.err.contains(c.named) && r.err.contains(c.reason)) << r.err.toStdString();
        // A refused run prints no message containing "complete".
        EXPECT_FALSE(r.err.contains("complete")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // This is checked once after every case, including those with --verify, so any refusal that
    // wrote to the module fails here.
    EXPECT_EQ(fileBytes(dir.filePath("simulated-module.eeprom")), eeprom);
    // The assemble refusals must not leave an output file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.sdc")));
}

TEST_F(SeqtoolRefusals, FilesTheProgramWritesAreTakenAsBefore)
{
    // The assembler's image, the read-back pair, the shipped demo files and
    // an image with lower-case digits and CR LF lines.
    const QString source = dir.filePath("demo/demo1.vaz");
    ASSERT_TRUE(textfile::writeAtomically(dir.filePath("lower.sdc"), "53\r\n0a\r\nff\r\n"));
    // Order matters: assemble creates assembled.sdc, and eeprom read creates back.edt and
    // back.sdc, before the writes below read them.
    const QStringList runs[] = {
        {"assemble", source, "-o", dir.filePath("assembled.sdc"), "--patterns", dir.filePath("demo/demo1.edt")},
        {"simulate", source, "--patterns", dir.filePath("demo/demo1.edt"), "--max-steps", "10"},
        {"eeprom", "read", "back.edt", "--simulate"},
        {"eeprom", "write-program", "assembled.sdc", "--simulate", "--verify"},
        {"eeprom", "write-program", "back.sdc", "--simulate", "--verify"},
        {"eeprom", "write-data", "back.edt", "--simulate", "--verify"},
        {"eeprom", "write-program", "lower.sdc", "--simulate", "--verify"},
        {"eeprom", "write", "demo/demo1.vxj", "--simulate", "--verify"},
    };
    for (const QStringList &args : runs) {
        const ToolRun r = runSeqtool(args, dir.path());
        // simulate is stopped by --max-steps 10, so its status 3 is accepted as well as 0.
        EXPECT_TRUE(r.exitCode == 0 || (args[0] == "simulate" && r.exitCode == 3))
            << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // The read-back data file holds what the demo project put there.
    pattern::PatternTable back = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    // Both tables start from the same default project table, so a difference can come only from
    // what each file supplied.
    pattern::PatternTable demo = back;
    ASSERT_TRUE(pattern::readValidatedEepromDataFile(dir.filePath("back.edt"), back));
    ASSERT_TRUE(pattern::readValidatedEepromDataFile(kDemo + "demo1.edt", demo));
    // Only patterns the demo uses are compared; the rest need not match.
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        if (pattern::PatternInUse(demo[n])) {
            EXPECT_EQ(back[n].words, demo[n].words) << n;
        }
    }
}

TEST_F(SeqtoolRefusals, NumbersMustBeReadWhole)
{
    struct Case {
        QStringList args;
        int status;
        const char *message; // names the option and the text
    };
    // Status 2 means the text could not be read as a number; status 1 means it was read but the
    // clock is out of range. 20 is accepted below, so only values above 20, and 0 or less, fail
    // here.
    const Case cases[] = {
        {{"--clock", "9,8304"}, 2, "--clock takes a number with \".\" as decimal point, not '9,8304'"},
        {{"--pulses", "100000x"}, 2, "--pulses takes a whole number, not '100000x'"},
        {{"--pulses", "1e3"}, 2, "--pulses takes a whole number, not '1e3'"},
        {{"--pulses", "12,000"}, 2, "--pulses takes a whole number, not '12,000'"},
        {{"--pulses", "2000.0"}, 2, "--pulses takes a whole number, not '2000.0'"},
        {{"--fh", "abc"}, 2, "--fh takes a number"},
        {{"--fl=1 000"}, 2, "--fl takes a number with \".\" as decimal point, not '1 000'"},
        {{"--up", " 100"}, 2, "--up takes a number"},
        {{"--down="}, 2, "--down takes a number with \".\" as decimal point, not ''"},
        {{"--clock", "9.8.3"}, 2, "not '9.8.3'"},
        {{"--clock", "25"}, 1, "--clock 25 is out of range"},
        {{"--clock", "20.0001"}, 1, "--clock 20.0001 is out of range"},
        {{"--clock", "0"}, 1, "--clock 0 is out of range"},
        {{"--clock", "-9.8304"}, 1, "--clock -9.8304 is out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Cases hold only the options; the command word is added in front.
        const ToolRun r = runSeqtool(QStringList{"profile"} + c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // A refused text prints no result; an invalid clock prints it all the same.
        EXPECT_EQ(r.out.isEmpty(), c.status == 2);
    }

    // Whole numbers in every form the designer reads give its values.
    const ToolRun edge = runSeqtool({"profile", "--clock", "20", "--fh", "1e3", "--fl", "+500", "--up", "1000.",
                                     "--down", ".5e3", "--pulses", "10000"});
    EXPECT_EQ(edge.exitCode, 0) << edge.err.toStdString();
    const QJsonObject o = json(edge)["outputs"].toObject();
    // 1e3 comes out as 1000 pps, and +500 as 500 pps.
    EXPECT_EQ(o["RealFHpps"].toObject()["text"].toString(), "1000 pps");
    EXPECT_EQ(o["RealFLpps"].toObject()["text"].toString(), "500 pps");
    // An explicit --clock 9.8304 gives RUR 9829, the same as the default run in
    // profile_command_test.
    EXPECT_EQ(json(runSeqtool({"profile", "--clock", "9.8304"}))["registers"].toObject()["RUR"].toDouble(), 9829);
}

// The command lines every command reads the same way: the link options, the
// positional arguments, values, and the words of each command's refusal.
TEST(SeqtoolUsage, EachCommandRefusesItsBadCommandLines)
{
    // One table covers every command, so each refusal's exact wording and status are fixed in one
    // place.
    struct Case {
        QStringList args;
        int status;
        const char *message; // the whole of standard error; "" for --help
    };
    // Each message starts with the command's name and ends with "(try --help)" and a newline.
    const Case cases[] = {
        {{"simulate", "a.vaz", "b.vaz"}, 2, "seqtool simulate: more than one SOURCE given: 'b.vaz' (try --help)\n"},
        {{"simulate", "a.vaz", "--commands"}, 2, "seqtool simulate: missing value of '--commands' (try --help)\n"},
        {{"simulate", "a.vaz", "--simulate"}, 2, "seqtool simulate: unknown option '--simulate' (try --help)\n"},
        {{"assemble"}, 2, "seqtool assemble: no SOURCE given (try --help)\n"},
        {{"run"}, 2, "seqtool run: no project file given (try --help)\n"},
        {{"run", "a.vxj", "b.vxj"}, 2, "seqtool run: one project only; extra argument 'b.vxj' (try --help)\n"},
        {{"run", "a.vxj", "--trace", ""}, 2, "seqtool run: a value is needed after '--trace' (try --help)\n"},
        // --timeout is checked as it is read, before what follows it.
        {{"run", "--timeout", "abc", "--bogus"}, 2,
         "seqtool run: --timeout takes a number of seconds above 0, not 'abc' (try --help)\n"},
        {{"run", "a.vxj", "--simulate=7"}, 2,
         "seqtool run: --simulate takes a chip address 1, 2 or 3, not '7' (try --help)\n"},
        {{"run", "a.vxj", "--bridge="}, 2, "seqtool run: --bridge needs a serial number or USB port (try --help)\n"},
        {{"eeprom", "write", "a.vxj", "b"}, 2, "seqtool eeprom: one file only; extra argument 'b' (try --help)\n"},
        {{"eeprom", "frob", "a"}, 2, "seqtool eeprom: unknown action 'frob' (try --help)\n"},
        {{"eeprom", "write", "a.vxj", "--every-module", "--bridge", "b"}, 2,
         "seqtool eeprom: --every-module and --bridge exclude each other (try --help)\n"},
        {{"eeprom", "read", "a.edt", "--bridge"}, 2,
         "seqtool eeprom: --bridge needs a serial number or USB port (try --help)\n"},
        {{"list", "--bridge", "x"}, 2, "seqtool list: unknown argument '--bridge' (try --help)\n"},
        {{"list", "x"}, 2, "seqtool list: unknown argument 'x' (try --help)\n"},
        // list answers --help at once; the others read the whole line first.
        {{"list", "--help", "--bogus"}, 0, ""},
        {{"run", "--help", "--simulate=7"}, 2,
         "seqtool run: --simulate takes a chip address 1, 2 or 3, not '7' (try --help)\n"},
        {{"eeprom", "--help", "-q"}, 2, "seqtool eeprom: unknown option '-q' (try --help)\n"},
        {{"profile", "--half=1"}, 2, "seqtool profile: --half takes no value (try --help)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = runSeqtool(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        // The whole of standard error is compared, so any added or changed word fails.
        EXPECT_EQ(r.err.toStdString(), c.message);
        // Only a run that ends with status 0 prints the usage text, so a refused --help prints
        // nothing to standard output.
        EXPECT_EQ(r.out.startsWith("Usage: seqtool"), c.status == 0);
    }
}

} // namespace
