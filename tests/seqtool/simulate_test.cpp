// seqtool simulate: the built program on small sources.

#include "seqtool_run.h"

#include <QJsonArray>

namespace {

using namespace seqtooltest;

// simulate() always writes the source as p.vaz and passes the command file, so messages read
// "p.vaz:LINE: ...".
class SeqtoolSimulate : public SeqtoolFiles {
protected:
    ToolRun simulate(const QByteArray &source, const QStringList &options = {})
    {
        return runSeqtool(QStringList{"simulate", writeSource("p.vaz", source), "--commands", kCommands} + options);
    }
};

TEST_F(SeqtoolSimulate, PrintsTheKeysInTheOrderHelpShows)
{
    const ToolRun r = simulate("REG0 3\n:L\nDEC0\nJNZ REG0 L\nREG1 9\nHALT\n");
    // The exact text fixes the key order and spacing. steps 8 is REG0, three rounds of DEC0 and
    // JNZ, then REG1.
    EXPECT_EQ(r.out, R"({"end": "halt", "pc": 7, "line": 6, "steps": 8, )"
                     R"("registers": [0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]})"
                     "\n");
}

TEST_F(SeqtoolSimulate, PrintsWhereTheProgramEnded)
{
    struct Case {
        const char *source;
        QStringList options;
        int exitCode;
        const char *expected; // the JSON object, compact
    };
    // DEC15 from 0 leaves 255 in register 15. --max-steps 5 stops the loop with "step-limit".
    // --int-on takes the JPI jump. --max-steps 0 still reaches HALT, with 0 steps.
    const Case cases[] = {
        {"REG0 3\n:L\nDEC0\nJNZ REG0 L\nREG1 9\nHALT\n", {}, 0,
         R"({"end":"halt","line":6,"pc":7,"registers":[0,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"steps":8})"},
        {"# no halt\nDEC15\n", {}, 3,
         R"({"end":"end-of-image","line":null,"pc":1,"registers":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,255],"steps":1})"},
        {":L\nREG2 1\nJMP L\n", {"--max-steps", "5"}, 3,
         R"({"end":"step-limit","line":3,"pc":2,"registers":[0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0],"steps":5})"},
        {"JPI I\nHALT\n:I\nREG3 1\nHALT\n", {"--int-on"}, 0,
         R"({"end":"halt","line":5,"pc":5,"registers":[0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0],"steps":2})"},
        // Pattern starts and waits do nothing in virtual simulation.
        {"P3\nWAIT 100\nEX_ON\nHALT\n", {"--patterns", allPatternsFile()}, 0,
         R"({"end":"halt","line":4,"pc":4,"registers":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"steps":3})"},
        {"HALT\n", {"--max-steps", "0"}, 0,
         R"({"end":"halt","line":1,"pc":0,"registers":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"steps":0})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const ToolRun r = simulate(c.source, c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // QJsonObject keeps its keys sorted, so the compact form compares content only; key order
        // is checked by the test above.
        EXPECT_EQ(QJsonDocument(json(r)).toJson(QJsonDocument::Compact).toStdString(), c.expected);
    }
}

TEST_F(SeqtoolSimulate, ProgramsThatDoNotAssembleExitWithOne)
{
    struct Case {
        QByteArray source;
        const char *error;
    };
    const Case cases[] = {
        {"HALT\nFOO\n", "p.vaz:2: error 286"},
        {"P3\nHALT\n", "p.vaz:1: error 295"}, // no data file: no pattern is defined
        {QByteArray("HALT\n") + QByteArray(100000, 'x') + "\n", "p.vaz:2: error: The line is longer"},
        {QByteArray("REG0\0 1\n", 8), "p.vaz:1: error 288"}, // a NUL ends the line
        {QByteArray(20000, '\n') + "HALT", "p.vaz:10001: error: The program has more than 10000 lines"},
    };
    for (const Case &c : cases) {
        const ToolRun r = simulate(c.source);
        EXPECT_EQ(r.exitCode, 1) << c.error;
        EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(SeqtoolSimulate, BadUsageAndUnreadableFilesExitWithTwo)
{
    const QString ok = writeSource("ok.vaz", "HALT\n");
    // Each case exits 2 with a message: a missing path, two sources, a missing or invalid
    // --max-steps value, an unknown option, a folder or /dev/zero as the source, a missing command
    // file, or a folder as pattern data.
    const QStringList cases[] = {
        {"simulate"},
        {"simulate", ok, ok},
        {"simulate", ok, "--max-steps"},
        {"simulate", ok, "--max-steps", "-1"},
        {"simulate", ok, "--max-steps", "12x"},
        {"simulate", ok, "--bogus"},
        {"simulate", dir.filePath("missing.vaz")},
        {"simulate", dir.path()},
        {"simulate", "/dev/zero"},
        {"simulate", ok, "--commands", dir.filePath("missing.kvr")},
        {"simulate", ok, "--patterns", dir.path()},
    };
    for (const QStringList &args : cases) {
        const ToolRun r = runSeqtool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    const ToolRun help = runSeqtool({"simulate", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--max-steps N"));
}

} // namespace
