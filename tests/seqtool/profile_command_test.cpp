/*
 * Runs the seqtool profile command through runSeqtool and checks three things: the JSON of
 * registers and outputs on standard output, the output names on standard error, and the exit
 * status. In these tests status 0 comes with every output valid. Status 1 means some output is
 * invalid, and the JSON is still printed. Status 2 is a bad command line, with nothing on standard
 * output. Some checks compare raw text to pin the layout, and others parse it with json().
 */
#include "seqtool_run.h"

#include <QRegularExpression>

namespace {

using seqtooltest::json;
using seqtooltest::ToolRun;

// Every test goes through this wrapper, so each argument list starts with the command word.
ToolRun seqtool(const QStringList &args) { return seqtooltest::runSeqtool(args); }

TEST(SeqtoolProfile, DefaultsPrintTheFormDefaults)
{
    // With no options every input keeps its default, so these texts are the baseline that the
    // other tests change.
    const ToolRun run = seqtool({"profile"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Raw text is compared, so the spacing and the order of text then valid are fixed too; 2665 h
    // is RUR in hex, 0x2665 = 9829, as checked below.
    EXPECT_TRUE(run.out.contains(R"("SetRUR": {"text": "2665 h", "valid": true})")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(R"("RealTopSec": {"text": "502.00 ms", "valid": true})"));
    // Registers one a line, in the chip's order.
    EXPECT_TRUE(run.out.startsWith("{\n  \"registers\": {\n    \"RMG\": 1199,\n    \"RFH1\": ")) << run.out.toStdString();

    const QJsonObject o = json(run);
    const QJsonObject registers = o["registers"].toObject();
    // QJsonObject keeps its keys sorted, so this list is alphabetical whatever order was printed;
    // only the startsWith check above pins the printed order.
    EXPECT_EQ(registers.keys(), (QStringList{"RDP", "RDR", "RFH1", "RFL", "RMG", "RMV", "RUR"}));
    EXPECT_EQ(registers["RMG"].toDouble(), 1199);
    EXPECT_EQ(registers["RUR"].toDouble(), 9829);
    // The 0.02 tolerance lets RDP come out as a number that is not whole.
    EXPECT_NEAR(registers["RDP"].toDouble(), 749.98, 0.02);
    // Adding or dropping any output changes this count and fails here.
    EXPECT_EQ(o["outputs"].toObject().size(), 17);
}

TEST(SeqtoolProfile, WholeNumbersArePrintedWhole)
{
    const ToolRun run = seqtool({"profile", "--fh", "1e6", "--pulses", "100000000"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The expected text has no decimal point or exponent, so a large whole value prints as an
    // integer; RMV has no comma because it is printed last.
    EXPECT_TRUE(run.out.contains("\"RFH1\": 5000,\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\"RMV\": 100000000\n"));
}

TEST(SeqtoolProfile, OptionsAreTheDesignerInputs)
{
    // Every designer input changes at once; SetRUR's 0102 h is 258 in hex.
    const ToolRun run = seqtool({"profile", "--fh", "20000", "--fl", "1000", "--up", "200", "--down",
                             "300", "--pulses", "100000"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject outputs = json(run)["outputs"].toObject();
    EXPECT_EQ(outputs["bairitu"].toObject()["text"].toString(), "x 5");
    EXPECT_EQ(outputs["SetRUR"].toObject()["text"].toString(), "0102 h");
    EXPECT_EQ(outputs["RealTopSec"].toObject()["text"].toString(), "4737.45 ms");

    // Flags, "--opt=value", RMD in hex, and a number with an exponent.
    const ToolRun more = seqtool({"profile", "--scurve", "--rmd=0x1005", "--down", "500", "--fh", "1e3"});
    ASSERT_EQ(more.exitCode, 0) << more.err.toStdString();
    const QJsonObject o = json(more)["outputs"].toObject();
    // 03E8 h is 1000, the same number as --fh 1e3 in this run.
    EXPECT_EQ(o["SetRUR"].toObject()["text"].toString(), "1332 h");
    EXPECT_EQ(o["SetRFH1"].toObject()["text"].toString(), "03E8 h");

}

// Status 1 marks an invalid output, not bad usage, so standard output still carries the JSON that
// the loop parses.
TEST(SeqtoolProfile, AnyInvalidOutputEndsWithStatusOne)
{
    // Each run invalidates a different output; the JSON still comes out.
    struct Case {
        QStringList args;
        const char *invalidOutput;
    };
    for (const Case &c : {Case{{"--clock", "0"}, "bairitu"},
                          Case{{"--pulses", "500"}, "RealTopCnt"},
                          Case{{"--fh", "500", "--fl", "500"}, "SetRUR"},
                          Case{{"--up", "100000000"}, "RealUpSec"},
                          Case{{"--pulses", "268435456"}, "RealRMV"}}) {
        // Cases hold only options; the command word is put in front here.
        const ToolRun run = seqtool(QStringList{"profile"} + c.args);
        EXPECT_EQ(run.exitCode, 1) << c.invalidOutput;
        const QJsonObject output = json(run)["outputs"].toObject()[c.invalidOutput].toObject();
        EXPECT_FALSE(output["valid"].toBool()) << c.invalidOutput;
        // Standard error must name the failing output so a script can tell which one it was.
        EXPECT_TRUE(run.err.contains(c.invalidOutput)) << run.err.toStdString();
    }
}

TEST(SeqtoolProfile, RampCountsAndTheRampDownPointAreNeverInvalid)
{
    // FL above FH: the ramp times are invalid, the ramp counts (negative) and
    // the ramp-down point are not.
    const ToolRun run = seqtool({"profile", "--fh", "500", "--fl", "20000"});
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject outputs = json(run)["outputs"].toObject();
    // An invalid time prints XXX in place of its number and keeps the unit.
    EXPECT_EQ(outputs["RealUpSec"].toObject()["text"].toString(), "XXX ms");
    EXPECT_EQ(outputs["SetRDP"].toObject()["text"].toString(), "FFFFFFF0 h");
    EXPECT_TRUE(outputs["SetRDP"].toObject()["valid"].toBool());
    EXPECT_FALSE(run.err.contains("SetRDP")) << run.err.toStdString();
    for (const char *name : {"RealUpCnt", "RealDwCnt"}) {
        EXPECT_TRUE(outputs[name].toObject()["valid"].toBool()) << name;
        EXPECT_TRUE(outputs[name].toObject()["text"].toString().startsWith('-')) << name;
        EXPECT_FALSE(run.err.contains(name)) << run.err.toStdString();
    }

    // A ramp-down point beyond the register's 24 bits alone fails nothing.
    const ToolRun wide = seqtool({"profile", "--fh", "2457300", "--fl", "300", "--down", "100000", "--pulses",
                                  "200000000"});
    // Status 0 even though RDP is above 0xFFFFFF (16777215), the largest 24-bit value.
    EXPECT_EQ(wide.exitCode, 0) << wide.err.toStdString();
    const QJsonObject o = json(wide);
    EXPECT_GT(o["registers"].toObject()["RDP"].toDouble(), 0xFFFFFF);
    EXPECT_TRUE(o["outputs"].toObject()["SetRDP"].toObject()["valid"].toBool());
}

TEST(SeqtoolProfile, ConstantSpeedStartsFromTheVariableRun)
{
    const ToolRun run = seqtool({"profile", "--const"});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject o = json(run);
    EXPECT_EQ(o["registers"].toObject()["RFH1"].toDouble(), 1000);
    EXPECT_EQ(o["registers"].toObject()["RUR"].toDouble(), 0);
    EXPECT_EQ(o["outputs"].toObject()["RealTopSec"].toObject()["text"].toString(), "4000.00 ms");
}

TEST(SeqtoolProfile, HelpAndBadUsage)
{
    // The help explains every key the JSON can hold.
    const ToolRun help = seqtool({"profile", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--pulses"));
    // Keys come from a default run: top level, registers and outputs together, so a new key with
    // no help entry fails.
    const QJsonObject o = json(seqtool({"profile"}));
    // \b on each side makes a key match only as a whole word, so RFH1 inside RFH10 would not
    // count.
    for (const QString &key : o.keys() + o["registers"].toObject().keys() + o["outputs"].toObject().keys())
        EXPECT_TRUE(QRegularExpression("\\b" + key + "\\b").match(help.out).hasMatch()) << key.toStdString();

    struct Bad {
        QStringList args;
        const char *message;
    };
    for (const Bad &bad : {Bad{{"profile", "--bogus"}, "unknown option '--bogus'"},
                           Bad{{"profile", "--fh"}, "--fh needs a value"},
                           Bad{{"profile", "--rds", "70000"}, "bad --rds value"},
                           Bad{{"profile", "--rmd", "12z"}, "bad --rmd value"},
                           Bad{{"profile", "--half=1"}, "--half takes no value"}}) {
        const ToolRun run = seqtool(bad.args);
        // Usage errors exit 2 and leave standard output empty, so no partial JSON reaches a
        // script.
        EXPECT_EQ(run.exitCode, 2) << bad.message;
        EXPECT_TRUE(run.err.contains(bad.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
