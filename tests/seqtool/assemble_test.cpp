// Runs the built seqtool binary on small program files.

#include "seqtool_run.h"

#include "program/program_files.h"

#include <QDir>
#include <QFile>

#include <signal.h>
#include <sys/resource.h>

namespace {

using namespace seqtooltest;

// Every call through this fixture runs seqtool's assemble command, with the test's arguments after
// it.
class SeqtoolAssemble : public SeqtoolFiles {
protected:
    ToolRun seqtool(const QStringList &args) { return runSeqtool(QStringList{"assemble"} + args); }
};

TEST_F(SeqtoolAssemble, WritesTheImageOfEveryInsertableLine)
{
    const QString image = dir.filePath("all.sdc");
    // Passing both the command file and the pattern file lets every line of the fixture assemble,
    // pattern names included.
    const ToolRun r = seqtool({kFixtures + "all_mnemonics.vaz", "-o", image, "--commands", kCommands,
                           "--patterns", allPatternsFile()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("program length 156 bytes")) << r.out.toStdString();
    QByteArray expected = QByteArray::fromHex("53 9105 9007 52 ff 400a 4f"); // EX_ON JPI JMP EX_OFF HALT WAIT WAT
    // Sixteen two-byte instructions (0x60 + register, then register + 1), so these 32 bytes follow
    // the first 10.
    for (int reg = 0; reg < 16; ++reg)
        expected += char(0x60 + reg) + QByteArray(1, char(reg + 1));
    // The offset where the 0x70 group starts: 10 + 16 × 2 = 42. Each 0x80 instruction below takes
    // it as its operand.
    const char loop = char(expected.size());
    for (int reg = 0; reg < 16; ++reg)
        expected += char(0x70 + reg);
    for (int reg = 0; reg < 16; ++reg)
        expected += char(0x80 + reg) + QByteArray(1, loop);
    // Pattern numbers come out as 0 to 63, one byte each.
    for (int n = 0; n < 64; ++n) // P0..P31, S0..S31
        expected += char(n);
    // The total is 10 + 32 + 16 + 32 + 64 + 2 = 156 program bytes, matching the reported length,
    // plus the closing FF.
    expected += QByteArray::fromHex("9000 ff"); // JMP start, then the file's closing FF
    QByteArray bytes;
    ASSERT_TRUE(seqprog::readProgramImage(image, &bytes));
    // The bytes are compared as spaced hex text, so a failure prints both images byte by byte.
    EXPECT_EQ(bytes.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST_F(SeqtoolAssemble, UnknownMnemonicReportsLineAndText)
{
    const QString source = kFixtures + "unknown_mnemonic.vaz";
    const QString image = dir.filePath("unknown.sdc");
    const ToolRun r = seqtool({source, "-o", image, "--commands", kCommands, "--language", kEnglish});
    EXPECT_EQ(r.exitCode, 1);
    // The error line has the form path:line: error number: text, ends in a newline, and exits with
    // 1.
    EXPECT_EQ(r.err, source + ":3: error 286: Unknown command. Mnemonics are written in upper case (HALT, REG0, P3), "
                              "and a remark starts with \"#\".\n");
    // A failed assembly leaves no image behind.
    EXPECT_FALSE(QFile::exists(image));
}

TEST_F(SeqtoolAssemble, WithoutADataFileNoPatternIsDefined)
{
    const ToolRun r = seqtool({kFixtures + "all_mnemonics.vaz", "-o", dir.filePath("x.sdc"), "--commands",
                           kCommands, "--language", kEnglish});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("all_mnemonics.vaz:70: error 295: ")) << r.err.toStdString();
}

TEST_F(SeqtoolAssemble, ImageDefaultsToTheSourceWithSdc)
{
    // The image path comes from the source path with .sdc in place of .vaz. WAIT 3 becomes 40 03
    // and HALT becomes FF, each byte on its own upper-case hex line, and a closing FF follows.
    const QString source = writeSource("prog.vaz", "# KVR48 #\r\nWAIT 3\r\nHALT");
    const ToolRun r = seqtool({source, "--commands", kCommands});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile image(dir.filePath("prog.sdc"));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_EQ(image.readAll(), QByteArray("40\n03\nFF\nFF\n"));
}

TEST_F(SeqtoolAssemble, BadUsageAndUnreadableFilesExitWithTwo)
{
    const QString source = kFixtures + "unknown_mnemonic.vaz";
    const QString missing = dir.filePath("missing");
    // These cover no arguments, an unknown option, two sources, -o without a value, a missing
    // source, a missing command file, a missing pattern file and an unknown language. Each must
    // exit with 2 and explain on stderr.
    const QList<QStringList> cases = {
        {},
        {source, "--bogus"},
        {source, source},
        {source, "-o"},
        {missing + ".vaz", "--commands", kCommands},
        {source, "--commands", missing + ".kvr"},
        {source, "--commands", kCommands, "--patterns", missing + ".edt"},
        {source, "--commands", kCommands, "--language", "NoSuchLanguage"},
    };
    for (const QStringList &args : cases) {
        // The trace names the failing argument list.
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun r = seqtool(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.isEmpty());
    }
    const ToolRun help = seqtool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: seqtool assemble SOURCE"));
}

TEST_F(SeqtoolAssemble, UnwritableImageIsMessage294)
{
    const QString source = writeSource("ok.vaz", "HALT\n");
    const ToolRun r = seqtool({source, "-o", dir.filePath("no/such/folder/ok.sdc"), "--commands", kCommands,
                           "--language", kEnglish});
    EXPECT_EQ(r.exitCode, 1);
    // Error 294 is reported against the source path with no line number.
    EXPECT_TRUE(r.err.startsWith(source + ": error 294")) << r.err.toStdString();
}

TEST_F(SeqtoolAssemble, ImageThatIsTheSourceIsRefused)
{
    const QByteArray text = "WAIT 3\nHALT\n";
    const QString vaz = writeSource("prog.vaz", text);
    const QString sdc = writeSource("prog.sdc", text);
    // A symbolic link to the source also reaches the source through another name.
    QFile::link(vaz, dir.filePath("link.sdc"));
    // The image may not be the source itself, whether given directly, through "./", through the
    // link, or as the default name of a .sdc source.
    const QList<QStringList> cases = {
        {vaz, "-o", vaz},
        {vaz, "-o", dir.path() + "/./prog.vaz"},
        {vaz, "-o", dir.filePath("link.sdc")},
        {sdc},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun r = seqtool(args + QStringList{"--commands", kCommands});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("replace the source")) << r.err.toStdString();
    }
    // A refused run leaves both files byte for byte as they were.
    for (const QString &path : {vaz, sdc}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), text);
    }
}

// A disk that fills up: the child may write only a few bytes into any file,
// and the signal for a larger file is ignored, so its writes fail instead.
TEST_F(SeqtoolAssemble, FullDiskKeepsTheOldImageWhole)
{
    const QString source = writeSource("prog.vaz", "WAIT 3\nHALT\n");
    const QByteArray old = "10\n20\nFF\n";
    const QString image = writeSource("old.sdc", old);
    // The lambda is handed to runSeqtool to set up the child. Its 4-byte file size limit is
    // smaller than the 12-byte new image, so the write fails partway through.
    const ToolRun r = runSeqtool({"assemble", source, "-o", image, "--commands", kCommands, "--language", kEnglish},
                                 QString(), [] {
                                     const rlimit limit{4, 4};
                                     setrlimit(RLIMIT_FSIZE, &limit);
                                     signal(SIGXFSZ, SIG_IGN);
                                 });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(source + ": error 294")) << r.err.toStdString();
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // Only the two original files remain, so no temporary file was left beside the image.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"old.sdc", "prog.vaz"}));
}

} // namespace
