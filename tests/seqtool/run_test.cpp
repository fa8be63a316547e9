// seqtool run: the built program on the simulated module, in real time, with
// small projects; each way a run ends, and the refusals before it starts.

#include "seqtool_run.h"

#include "project/project_file.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <csignal>

namespace {

using namespace seqtooltest;

// Each test gets its own temporary folder from SeqtoolFiles. project() writes the three files a
// project needs into it, and run() starts seqtool with that folder as the working directory, so
// the simulated module's EEPROM file lands there too.
class SeqtoolRun : public SeqtoolFiles {
protected:
    // A project "p" in the test folder: the source given, the demo's patterns.
    QString project(const QByteArray &source, const QString &name = "p")
    {
        // The source goes to NAME.vaz, the demo's pattern data to NAME.edt and the project file to
        // NAME.vxj. The returned path is that of the .vxj, which is what "seqtool run" takes.
        writeSource(name + ".vaz", source);
        // QFile::copy fails when the target exists. A second project() with the same name in one
        // test, as the loop in the first test does per case, would otherwise trip the check below.
        QFile::remove(dir.filePath(name + ".edt"));
        EXPECT_TRUE(QFile::copy(TEST_SOURCE_DIR "/data/demo/demo1.edt", dir.filePath(name + ".edt")));
        // The project file points at the test folder. The fixed date keeps its contents the same
        // from run to run.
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
        // If the file cannot be opened, readAll gives nothing, and splitting it yields one empty
        // row, so the callers' ASSERT_GE(rows.size(), 2) fails rather than reading garbage.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // trimmed drops the final newline, so the split gives no empty last row and back() is the
        // last data row; "h\n1,2\n" gives ["h", "1,2"].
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
    // Halt exits 0. Running past the last instruction exits 3 with "end-of-image". An endless WAIT
    // loop is stopped by the 1.5 s time-out, exits 3 and reports "timeout".
    const Case cases[] = {
        {"halt", "EX_ON\nP3\nEX_OFF\nHALT\n", {}, 0, "halt"},
        {"end of image", "EX_ON\nP3\n", {}, 3, "end-of-image"},
        {"waits forever", ":L\nWAIT 10\nJMP L\n", {"--timeout", "1.5"}, 3, "timeout"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The trace is named by exit code, so the last two cases share trace-3.csv. Removing it
        // first keeps one case from reading the other's leftover rows.
        const QString trace = dir.filePath(QStringLiteral("trace-%1.csv").arg(c.exitCode));
        QFile::remove(trace);
        const ToolRun r = run(QStringList{project(c.source), "--simulate", "--trace", trace} + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // The key order and spacing --help shows; numbers without exponents.
        static const QRegularExpression layout(
            R"(^\{"end": "[a-z-]+", "duration_ms": \d+, "tick_ms": 100, "position": -?\d+, "steps": \d+, )"
            R"("patterns": \[((, )?\{"line": (\d+|null), "pattern": \d+, "start_ms": \d+, "end_ms": \d+, )"
            R"("pulses": -?\d+, "planned_ms": (\d+(\.\d+)?|null), "done": (true|false)\})*\]\}\n$)");
        // The regular expression pins the exact text: key order, ", " spacing, integer numbers
        // without exponents and the one closing newline. The JSON parse that follows ignores all
        // of these.
        EXPECT_TRUE(layout.match(r.out).hasMatch()) << r.out.toStdString();
        const QJsonObject o = json(r);
        EXPECT_EQ(o["end"].toString().toStdString(), c.end);
        const QList<QByteArray> rows = traceRows(trace);
        // At least the header and one sample row.
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0], "time_ms,position,speed_pps,line,pattern");
        // The last row's second column is the position. value(1) on a short row yields an empty
        // cell, which reads as 0 and would then have to match the JSON position.
        EXPECT_EQ(rows.back().split(',').value(1).toLongLong(), o["position"].toInteger());
        // Only the time-out case: it ran at least 1500 ms, and its loop starts no pattern.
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
            // Pattern 3 in the demo data is 400 pulses.
            EXPECT_EQ(p["pulses"].toInt(), 400);
            EXPECT_TRUE(p["done"].toBool());
            ASSERT_TRUE(p["planned_ms"].isDouble());
            // start_ms and end_ms are stamped on service ticks. The window is one ms below the
            // plan for rounding, and up to two ticks above it. With planned_ms 2000, for example,
            // any measured value from 1999 to 2200 passes.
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
    // The invalid program is a second project named "bad", so its error names bad.vaz.
    const QString good = project("HALT\n");
    const QString notProject = writeSource("x.vxj", "hello\n");
    const QString badProgram = project("HALT\nFOO\n", "bad");
    // Usage and file problems exit 2. A program that does not assemble, or a missing module, exits
    // 1.
    const Case cases[] = {
        {"no project", {}, 2, "no project file"},
        {"missing project", {dir.filePath("none.vxj"), "--simulate"}, 2, "Not open file"},
        {"not a project", {notProject, "--simulate"}, 2, "not a KVR48 project file"},
        {"bad timeout", {good, "--simulate", "--timeout", "0"}, 2, "--timeout"},
        {"trace into a missing folder", {good, "--simulate", "--trace", dir.filePath("none/t.csv")}, 2,
         "cannot write"},
        {"trace onto a folder", {good, "--simulate", "--trace", dir.path()}, 2, "not a regular file"},
        {"bad --wait", {good, "--simulate", "--wait", "x"}, 2, "--wait takes"},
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
        // The missing-module reason is printed once: stderr holds exactly one line.
        if (QByteArray(c.name) == "no module") {
            EXPECT_EQ(r.err.count('\n'), 1) << "the reason once: " << r.err.toStdString();
        }
        // No refusal prints the JSON result.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Nothing reached a module.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("simulated-module.eeprom")));

    // The modifier runs in the child only, so the test process's own environment is untouched. The
    // value 99 lies outside the range the message names.
    const ToolRun refused = runSeqtool({"run", good, "--simulate"}, dir.path(),
                                       [] { setenv("LINKBRIDGE_SIM_MODULES", "99", 1); });
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("from 1 to 32")) << refused.err.toStdString();
}

TEST_F(SeqtoolRun, APatternCutOffIsNotDoneAndTheTraceKeepsWholeNumbers)
{
    const QString trace = dir.filePath("cut.csv");
    // Pattern 3 (400 pulses at 200 pps, about 2 s) runs whole, then again
    // until the time-out cuts it off.
    const ToolRun r = run({project("EX_ON\nP3\nP3\nHALT\n"), "--simulate", "--trace", trace, "--timeout", "3"});
    // Exit 3: the 3 s time-out ended the run.
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    const QJsonObject o = json(r);
    EXPECT_EQ(o["tick_ms"].toInt(), 100);
    const QJsonArray patterns = o["patterns"].toArray();
    // One entry per pattern started: the first P3 ran whole in about 2 s, and the second was still
    // running at 3 s.
    ASSERT_EQ(patterns.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(patterns[0].toObject()["done"].toBool());
    EXPECT_FALSE(patterns[1].toObject()["done"].toBool());
    // Between and after patterns the pattern column is -1, never blank.
    QSet<QByteArray> seen;
    // mid(1) skips the header row.
    for (const QByteArray &row : traceRows(trace).mid(1)) {
        const QList<QByteArray> cells = row.split(',');
        ASSERT_EQ(cells.size(), 5) << row.toStdString();
        bool whole = false;
        // toInt sets whole only for an integer cell, so a blank cell or one like "3.0" fails the
        // check.
        cells[4].toInt(&whole);
        EXPECT_TRUE(whole) << row.toStdString();
        seen.insert(cells[4]);
    }
    // Both the -1 rows and the pattern-3 rows must occur. On failure, the message lists every
    // value seen.
    EXPECT_TRUE(seen.contains("-1") && seen.contains("3")) << QByteArrayList(seen.begin(), seen.end()).join(' ').toStdString();
}

TEST_F(SeqtoolRun, CheckedRunsGiveAVerdictAgainstThePlan)
{
    // Pattern 2: 6000 pulses in 1762.57 ms planned, measured on the ticks.
    const QString good = project("EX_ON\nP2\nHALT\n");
    struct Case {
        const char *name;
        QStringList options;
        int exitCode;
        const char *verdict;
        const char *reason; // of the pattern
    };
    // The planned 1762.57 ms has a fraction, while the measured time is whole ticks apart, so zero
    // tolerance always fails. A 1 s time-out ends the run before the plan, so the pattern is
    // reported as cut off. A failed check exits 4.
    const Case cases[] = {
        {"default tolerance", {"--check"}, 0, "pass", "6000 pulses as commanded"},
        // A planned time between two ticks is never met exactly.
        {"exact match", {"--check", "--tolerance-ms", "0", "--tolerance-percent", "0"}, 4, "fail",
         "ms planned, 0.00 ms allowed"},
        {"cut off by the time-out", {"--check", "--timeout", "1"}, 4, "fail", "cut off"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(QStringList{good, "--simulate"} + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString() << r.out.toStdString();
        static const QRegularExpression layout(
            R"re(^\{"end": "[a-z-]+", "duration_ms": \d+, "tick_ms": 100, "position": -?\d+, "steps": \d+, )re"
            R"re("verdict": "(pass|fail)", "reason": (null|"[^"]+"), "patterns": \[\{"line": 2, "pattern": 2, )re"
            R"re("start_ms": \d+, "end_ms": \d+, "pulses": -?\d+, "planned_ms": 1762.57, "done": (true|false), )re"
            R"re("verdict": "(pass|fail)", "reason": "[^"]+"\}\]\}\n$)re");
        EXPECT_TRUE(layout.match(r.out).hasMatch()) << r.out.toStdString();
        const QJsonObject o = json(r);
        EXPECT_EQ(o["verdict"].toString().toStdString(), c.verdict);
        // The top-level reason is null exactly when the run passed.
        EXPECT_EQ(o["reason"].isNull(), c.exitCode == 0);
        const QJsonObject p = o["patterns"].toArray()[0].toObject();
        EXPECT_EQ(p["verdict"].toString().toStdString(), c.verdict);
        EXPECT_TRUE(p["reason"].toString().contains(c.reason)) << p["reason"].toString().toStdString();
    }

    // Without --check the JSON is as it was; a tolerance alone is refused.
    const ToolRun plain = run({good, "--simulate"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_FALSE(plain.out.contains("verdict"));
    // A tolerance without --check, a negative percent and a non-numeric ms value are each refused
    // with exit 2 before anything is printed.
    for (const QStringList &args : {QStringList{good, "--simulate", "--tolerance-ms", "5"},
                                    QStringList{good, "--simulate", "--check", "--tolerance-percent", "-1"},
                                    QStringList{good, "--simulate", "--check", "--tolerance-ms", "x"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(SeqtoolRun, HelpExplainsTheCommand)
{
    const ToolRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // Each phrase must appear somewhere in the help text; the failure names the missing one.
    for (const char *text : {"Usage: seqtool run PROJECT.vxj", "--trace FILE.csv", "--timeout SECONDS",
                             "planned_ms", "Exit status: 0 the program halted", "\"interrupted\"",
                             "\"device-failure\"", "\"tick_ms\": 100", "done", "-1 between patterns",
                             "130 interrupted by Ctrl+C or SIGTERM", "--wait SECONDS", "--check",
                             "--tolerance-ms T", "--tolerance-percent P", "\"verdict\"", "4 it failed",
                             "stops the chip with its EMGSP command (0x30, immediate stop)"})
        EXPECT_TRUE(r.out.contains(text)) << text;
}

TEST_F(SeqtoolRun, CtrlCEndsTheRunAndStillPrintsIt)
{
    // QProcess is used directly instead of runSeqtool, because the test must signal the process
    // while it runs.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    const QString trace = dir.filePath("interrupted.csv");
    // P1 and P2 in an endless loop, so only the signal can end it.
    process.start(QStringLiteral(TEST_BINARY_DIR "/bin/seqtool"),
                  {"run", project(":L\nP1\nP2\nJMP L\n"), "--simulate", "--trace", trace});
    ASSERT_TRUE(process.waitForStarted());
    // Gives the run time to start and write trace rows before the interrupt.
    QThread::msleep(1500);
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    // NormalExit means seqtool caught SIGINT and exited with status 130 itself, instead of being
    // ended by the signal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    // Even when interrupted, the JSON result is printed, and the trace has its header and at least
    // one row.
    const QJsonObject o = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(o["end"].toString(), "interrupted");
    EXPECT_GE(traceRows(trace).size(), 2);
}

} // namespace
