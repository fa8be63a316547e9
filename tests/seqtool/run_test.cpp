// seqtool run: the built program on the simulated module, in real time, with
// small projects; each way a run ends, and the refusals before it starts.

#include "seqtool_run.h"

#include "project/project_file.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

namespace {

using namespace seqtooltest;

class SeqtoolRun : public SeqtoolFiles {
protected:
    // A project "p" in the test folder: the source given, the demo's patterns.
    QString project(const QByteArray &source, const QString &name = "p")
    {
        writeSource(name + ".vaz", source);
        QFile::remove(dir.filePath(name + ".edt"));
        EXPECT_TRUE(QFile::copy(TEST_SOURCE_DIR "/data/demo/demo1.edt", dir.filePath(name + ".edt")));
        return writeSource(name + ".vxj",
                           formatProjectFile(dir.path(), name, "PCver 1.04", "English", QDate(2026, 1, 1)));
    }
    ToolRun run(const QStringList &args)
    {
        // The command file comes from the data staged beside seqtool; the
        // simulated module keeps its EEPROM file in the test folder.
        return runSeqtool(QStringList{"run"} + args, dir.path());
    }
    // The trace's rows, header first.
    QList<QByteArray> traceRows(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll().trimmed().split('\n');
    }
};

TEST_F(SeqtoolRun, EachEndHasItsStatusAndTheTraceIsWritten)
{
    struct Case {
        const char *name;
        QByteArray source;
        QStringList options;
        int exitCode;
        const char *end;
    };
    const Case cases[] = {
        {"halt", "EX_ON\nP3\nEX_OFF\nHALT\n", {}, 0, "halt"},
        {"end of image", "EX_ON\nP3\n", {}, 3, "end-of-image"},
        {"waits forever", ":L\nWAIT 10\nJMP L\n", {"--timeout", "1.5"}, 3, "timeout"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString trace = dir.filePath(QStringLiteral("trace-%1.csv").arg(c.exitCode));
        QFile::remove(trace);
        const ToolRun r = run(QStringList{project(c.source), "--simulate", "--trace", trace} + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // The key order and spacing --help shows; numbers without exponents.
        static const QRegularExpression layout(
            R"(^\{"end": "[a-z-]+", "duration_ms": \d+, "position": -?\d+, "steps": \d+, "patterns": \[)"
            R"(((, )?\{"line": (\d+|null), "pattern": \d+, "start_ms": \d+, "end_ms": \d+, "pulses": -?\d+, )"
            R"("planned_ms": (\d+(\.\d+)?|null)\})*\]\}\n$)");
        EXPECT_TRUE(layout.match(r.out).hasMatch()) << r.out.toStdString();
        const QJsonObject o = json(r);
        EXPECT_EQ(o["end"].toString().toStdString(), c.end);
        const QList<QByteArray> rows = traceRows(trace);
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0], "time_ms,position,speed_pps,line,pattern");
        EXPECT_EQ(rows.back().split(',').value(1).toLongLong(), o["position"].toInteger());
        if (c.exitCode == 3 && QByteArray(c.end) == "timeout") {
            EXPECT_GE(o["duration_ms"].toInteger(), 1500);
            EXPECT_TRUE(o["patterns"].toArray().isEmpty());
        }
        if (c.source.contains("P3")) {
            const QJsonArray patterns = o["patterns"].toArray();
            ASSERT_EQ(patterns.size(), 1);
            const QJsonObject p = patterns[0].toObject();
            EXPECT_EQ(p["line"].toInt(), 2);
            EXPECT_EQ(p["pattern"].toInt(), 3);
            EXPECT_EQ(p["pulses"].toInt(), 400);
            ASSERT_TRUE(p["planned_ms"].isDouble());
            const double measured = p["end_ms"].toDouble() - p["start_ms"].toDouble();
            // Service ticks are 100 ms apart; allow one more for a busy machine.
            EXPECT_GE(measured, p["planned_ms"].toDouble() - 1);
            EXPECT_LE(measured, p["planned_ms"].toDouble() + 200);
        }
    }
}

TEST_F(SeqtoolRun, RefusalsBeforeTheRun)
{
    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        const char *message;
    };
    const QString good = project("HALT\n");
    const QString notProject = writeSource("x.vxj", "hello\n");
    const QString badProgram = project("HALT\nFOO\n", "bad");
    const Case cases[] = {
        {"no project", {}, 2, "no project file"},
        {"missing project", {dir.filePath("none.vxj"), "--simulate"}, 2, "Not open file"},
        {"not a project", {notProject, "--simulate"}, 2, "not a KVR48 project file"},
        {"bad timeout", {good, "--simulate", "--timeout", "0"}, 2, "--timeout"},
        {"unknown option", {good, "--fast"}, 2, "unknown option"},
        {"does not assemble", {badProgram, "--simulate"}, 1, "bad.vaz:2: error 286"},
        // No bridge attached (the tests run without hardware).
        {"no module", {good}, 1, "M0017"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST_F(SeqtoolRun, HelpExplainsTheCommand)
{
    const ToolRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char *text : {"Usage: seqtool run PROJECT.vxj", "--trace FILE.csv", "--timeout SECONDS",
                             "planned_ms", "Exit status: 0 the program halted"})
        EXPECT_TRUE(r.out.contains(text)) << text;
}

TEST_F(SeqtoolRun, CtrlCEndsTheRunAndStillPrintsIt)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    const QString trace = dir.filePath("interrupted.csv");
    process.start(QStringLiteral(TEST_BINARY_DIR "/bin/seqtool"),
                  {"run", project(":L\nP1\nP2\nJMP L\n"), "--simulate", "--trace", trace});
    ASSERT_TRUE(process.waitForStarted());
    QThread::msleep(1500);
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    const QJsonObject o = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(o["end"].toString(), "interrupted");
    EXPECT_GE(traceRows(trace).size(), 2);
}

} // namespace
