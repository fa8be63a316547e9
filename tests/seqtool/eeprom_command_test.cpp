// Runs the built seqtool's eeprom command on the simulated module.

#include "pattern/eeprom_data_file.h"
#include "pattern/pattern_table.h"
#include "program/program_files.h"
#include "project/project_file.h"
#include "base/text_file.h"

#include "seqtool_run.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

class SeqtoolEeprom : public seqtooltest::SeqtoolFiles {
protected:
    // Runs seqtool eeprom in the test folder; returns the exit status.
    int run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TEST_BINARY_DIR "/bin/seqtool"), QStringList{"eeprom"} + args);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(1000);
            ADD_FAILURE() << "seqtool did not finish";
            return -1;
        }
        err = QString::fromUtf8(process.readAllStandardError());
        out = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Project P in folder proj/: patterns 2 and 9 in use, a 40-byte image.
    void makeProject()
    {
        QDir(dir.path()).mkpath("proj");
        const QString folder = dir.filePath("proj");
        ASSERT_TRUE(textfile::writeAtomically(folder + "/P.vxj",
                                              formatProjectFile("/elsewhere/P", "P", "v", "English", QDate(2026, 1, 1))));
        table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
        for (int n : {2, 9}) {
            for (int i = 1; i <= regmap::kOperationRegisters; ++i)
                table[n].setWord(i, uint32_t(n * 10 + i));
            table[n].setWord(regmap::RCOM, 0x43);
        }
        ASSERT_TRUE(pattern::writeEepromDataFile(folder + "/P.edt", table, "v"));
        QByteArray lines;
        for (int i = 0; i < 40; ++i)
            image += char(i * 5 + 1);
        for (char b : image)
            lines += QByteArray::number(uchar(b), 16).rightJustified(2, '0') + '\n';
        ASSERT_TRUE(textfile::writeAtomically(folder + "/P.sdc", lines));
    }

    // Takes simulated module SIMk's lock as another program holding it does,
    // signed "4242 lineprog" when `signature` is set; the descriptor (-1 on
    // failure) is to be closed by the caller.
    int holdModule(int k, bool signature = false) const
    {
        // Close-on-exec: a seqtool started meanwhile must not inherit the lock.
        const int fd = ::open(dir.filePath(QString("simulated-module-SIM%1.eeprom.lock").arg(k)).toLocal8Bit().constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        if (fd >= 0 && signature && ::write(fd, "4242 lineprog\n", 14) != 14) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    QStringList lockFiles() const { return QDir(dir.path()).entryList({"*.lock"}, QDir::Files); }

    QByteArray fileBytes(const QString &name) const
    {
        QByteArray bytes;
        EXPECT_TRUE(textfile::readAll(dir.filePath(name), &bytes)) << name.toStdString();
        return bytes;
    }

    QString err;
    QString out;
    pattern::PatternTable table{};
    QByteArray image;
};

TEST_F(SeqtoolEeprom, WritesAProjectAndReadsItBack)
{
    makeProject();
    ASSERT_EQ(run({"write", "proj/P.vxj", "--simulate", "--verify"}), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("seqtool eeprom: Writing to the EEPROM is complete.")) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("simulated-module.eeprom")));
    // What was written and whether it was read back, as JSON.
    EXPECT_EQ(out.trimmed(), R"({"message":null,"patterns_written":[2,9],"program":"written","result":"written","verified":true})");
    ASSERT_EQ(run({"write-data", "proj/P.edt", "--simulate"}), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), R"({"message":null,"patterns_written":[2,9],"program":"none","result":"written","verified":false})");

    ASSERT_EQ(run({"read", "back", "--simulate=2"}), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("Normal end of read data from EEPROM"));
    pattern::PatternTable back = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    ASSERT_TRUE(pattern::readEepromDataFile(dir.filePath("back.edt"), back));
    for (int n = 0; n < pattern::kPatternCount; ++n)
        EXPECT_EQ(pattern::PatternInUse(back[n]), n == 2 || n == 9) << n;
    EXPECT_EQ(back[2].words, table[2].words);
    EXPECT_EQ(back[9].words, table[9].words);
    QByteArray readImage;
    ASSERT_TRUE(seqprog::readProgramImage(dir.filePath("back.sdc"), &readImage));
    EXPECT_EQ(readImage.left(40), image);

    // The image read back writes and verifies as it is; a name ending in
    // .sdc keeps the data file apart.
    EXPECT_EQ(run({"write-program", "back.sdc", "--simulate", "--verify"}), 0) << err.toStdString();
    EXPECT_EQ(run({"read", "again.sdc", "--simulate"}), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("again.edt")));
    EXPECT_TRUE(err.contains("again.edt"));
}

QProcessEnvironment modules(int count);

TEST_F(SeqtoolEeprom, CompareSaysWhetherTheModuleHoldsTheProject)
{
    makeProject();
    const QStringList compare{"compare", "proj/P.vxj", "--simulate"};
    const auto comparison = [&] {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(out.toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
        return o;
    };
    // An erased module: both patterns and the program are missing.
    ASSERT_EQ(run(compare), 4) << err.toStdString();
    QJsonObject o = comparison();
    EXPECT_FALSE(o["same"].toBool());
    EXPECT_EQ(o["patterns"].toArray(), QJsonArray({2, 9}));
    EXPECT_EQ(o["program"].toString(), "missing");
    EXPECT_EQ(o["first_difference"].toObject(),
              QJsonObject({{"area", "pattern"}, {"address", 128}, {"pattern", 2}, {"register", "RENV2"},
                           {"expected", 0}, {"found", 255}}));

    ASSERT_EQ(run({"write", "proj/P.vxj", "--simulate"}), 0) << err.toStdString();
    const QByteArray written = fileBytes("simulated-module.eeprom");
    ASSERT_EQ(run(compare), 0) << err.toStdString();
    EXPECT_EQ(out, "{\"same\": true, \"patterns\": [], \"program\": \"same\", \"first_difference\": null}\n");

    // One pattern changed in the project: that pattern, and the register.
    pattern::PatternTable changed = table;
    changed[9].setWord(regmap::RMV, changed[9].word(regmap::RMV) + 1);
    ASSERT_TRUE(pattern::writeEepromDataFile(dir.filePath("proj/P.edt"), changed, "v"));
    ASSERT_EQ(run(compare), 4);
    o = comparison();
    EXPECT_EQ(o["patterns"].toArray(), QJsonArray({9}));
    EXPECT_EQ(o["program"].toString(), "same");
    EXPECT_EQ(o["first_difference"].toObject()["register"].toString(), "RMV");
    EXPECT_EQ(o["first_difference"].toObject()["pattern"].toInt(), 9);

    // The program changed (its last byte): the program differs, at that byte.
    ASSERT_TRUE(pattern::writeEepromDataFile(dir.filePath("proj/P.edt"), table, "v"));
    QByteArray lines;
    for (int i = 0; i < image.size(); ++i)
        lines += (i == 39 ? QByteArray("EE") : QByteArray::number(uchar(image[i]), 16).rightJustified(2, '0')) + '\n';
    ASSERT_TRUE(textfile::writeAtomically(dir.filePath("proj/P.sdc"), lines));
    ASSERT_EQ(run(compare), 4) << err.toStdString();
    o = comparison();
    EXPECT_TRUE(o["patterns"].toArray().isEmpty());
    EXPECT_EQ(o["program"].toString(), "differs");
    EXPECT_EQ(o["first_difference"].toObject(),
              QJsonObject({{"area", "program"}, {"address", 0x0800 + 39}, {"offset", 39},
                           {"expected", 0xEE}, {"found", uchar(image[39])}}));
    // Comparing wrote nothing.
    EXPECT_EQ(fileBytes("simulated-module.eeprom"), written);

    // Every module: one holds the project (SIM1 gets it), the other not.
    ASSERT_TRUE(textfile::writeAtomically(dir.filePath("proj/P.sdc"), lines.replace("EE", QByteArray::number(uchar(image[39]), 16))));
    ASSERT_EQ(run({"write", "proj/P.vxj", "--simulate", "--bridge", "SIM1"}, modules(2)), 0) << err.toStdString();
    ASSERT_EQ(run({"compare", "proj/P.vxj", "--simulate", "--every-module"}, modules(2)), 4) << err.toStdString();
    const QJsonArray each = QJsonDocument::fromJson(out.toUtf8()).array();
    ASSERT_EQ(each.size(), 2) << out.toStdString();
    EXPECT_EQ(each[0].toObject()["result"].toString(), "same");
    EXPECT_EQ(each[0].toObject()["exit"].toInt(), 0);
    EXPECT_TRUE(each[0].toObject()["same"].toBool());
    EXPECT_EQ(each[1].toObject()["result"].toString(), "different");
    EXPECT_EQ(each[1].toObject()["program"].toString(), "missing");
    EXPECT_EQ(each[1].toObject()["serial"].toString(), "SIM2");
}

TEST_F(SeqtoolEeprom, BadUsageAndBadFilesTouchNothing)
{
    makeProject();
    QByteArray tooLong;
    for (int i = 0; i < 257; ++i)
        tooLong += "01\n";
    ASSERT_TRUE(textfile::writeAtomically(dir.filePath("long.sdc"), tooLong));
    ASSERT_TRUE(textfile::writeAtomically(dir.filePath("noproject.vxj"), "  KVR48 Project file\n"));
    QFile::remove(dir.filePath("proj/P.sdc"));

    struct Case {
        QStringList args;
        int status;
    };
    const Case cases[] = {
        {{}, 2},
        {{"erase", "x", "--simulate"}, 2},
        {{"write", "--simulate"}, 2},
        {{"read", "x", "--verify", "--simulate"}, 2},
        {{"write", "proj/P.vxj", "--simulate=4"}, 2},
        {{"write", "proj/P.vxj", "--simulate"}, 2},   // its image file is missing
        {{"write", "noproject.vxj", "--simulate"}, 2},
        {{"write", "proj", "--simulate"}, 2},         // a folder
        {{"write-program", "long.sdc", "--simulate"}, 2},
        {{"write-data", "proj/P.edt"}, 1},            // no bridge on this machine
        {{"compare", "proj/P.vxj", "--simulate"}, 2}, // its image file is missing
        {{"compare", "noproject.vxj", "--simulate"}, 2},
        {{"compare", "proj/P.vxj", "--simulate", "--verify"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args), c.status) << err.toStdString();
        EXPECT_FALSE(err.isEmpty());
    }
    // Nothing reached the simulated EEPROM.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("simulated-module.eeprom")));
}

// Several simulated modules for the seqtool started by a test.
QProcessEnvironment modules(int count)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LINKBRIDGE_SIM_MODULES", QString::number(count));
    return env;
}

void setModulesInChild()
{
    setenv("LINKBRIDGE_SIM_MODULES", "3", 1);
}

TEST_F(SeqtoolEeprom, ThreeProcessesWriteThreeModulesAtOnce)
{
    makeProject();
    QProcess tools[3];
    for (int k = 0; k < 3; ++k) {
        tools[k].setWorkingDirectory(dir.path());
        tools[k].setProcessEnvironment(modules(3));
        tools[k].start(QStringLiteral(TEST_BINARY_DIR "/bin/seqtool"),
                       {"eeprom", "write", "proj/P.vxj", "--simulate", "--bridge", QString("SIM%1").arg(k + 1),
                        "--verify"});
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        ASSERT_TRUE(tools[k].waitForFinished(60000));
        EXPECT_EQ(tools[k].exitCode(), 0) << tools[k].readAllStandardError().toStdString();
    }
    // Each module's own file holds the project.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const QString file = QString("simulated-module-SIM%1.eeprom").arg(k);
        ASSERT_TRUE(QFileInfo::exists(dir.filePath(file)));
        ASSERT_EQ(run({"read", QString("back%1").arg(k), "--simulate", "--bridge", QString("sim-%1").arg(k)}, modules(3)),
                  0)
            << err.toStdString();
        pattern::PatternTable back = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
        ASSERT_TRUE(pattern::readEepromDataFile(dir.filePath(QString("back%1.edt").arg(k)), back));
        EXPECT_EQ(back[2].words, table[2].words);
        EXPECT_EQ(back[9].words, table[9].words);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("simulated-module.eeprom")));
}

TEST_F(SeqtoolEeprom, ChoosingAModule)
{
    makeProject();
    // Another program holds SIM2: its lock, as a seqtool in the middle of a write holds it.
    const int held = holdModule(2);
    ASSERT_GE(held, 0);

    struct Case {
        QStringList args;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {{"write", "proj/P.vxj", "--simulate"}, 2, "--bridge SIM3"},
        {{"read", "x", "--simulate"}, 2, "choose one with --bridge"},
        {{"write", "proj/P.vxj", "--simulate", "--bridge", "SIM7"}, 1, "\"SIM7\""},
        {{"write", "proj/P.vxj", "--simulate", "--bridge", "SIM2"}, 1, "in use by another program"},
        {{"write", "proj/P.vxj", "--simulate", "--bridge=sim-2"}, 1, "in use by another program"},
        {{"write", "proj/P.vxj", "--simulate", "--bridge"}, 2, "--bridge needs"},
        {{"write", "proj/P.vxj", "--simulate", "--bridge="}, 2, "--bridge needs"},
        {{"write", "proj/P.vxj", "--simulate", "--bridge=sim-3"}, 0, "complete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args, modules(3)), c.status) << err.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
    ::close(held);
    // Only the module chosen was written.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("simulated-module-SIM3.eeprom")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("simulated-module-SIM1.eeprom")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("simulated-module-SIM2.eeprom")));

    // One module: --bridge is not needed, and its serial still selects it.
    EXPECT_EQ(run({"write", "proj/P.vxj", "--simulate"}, modules(1)), 0) << err.toStdString();
    EXPECT_EQ(run({"write", "proj/P.vxj", "--simulate", "--bridge", "SIM1"}, modules(1)), 0) << err.toStdString();
}

TEST_F(SeqtoolEeprom, ListPrintsEveryChannelAsJson)
{
    const int held = holdModule(3);
    ASSERT_GE(held, 0);
    const seqtooltest::ToolRun r = seqtooltest::runSeqtool({"list", "--simulate"}, dir.path(), setModulesInChild);
    ::close(held);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    ASSERT_EQ(list.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QJsonObject o = list[k].toObject();
        EXPECT_EQ(o.keys(), (QStringList{"description", "in_use", "port", "serial"}));
        EXPECT_EQ(o["description"].toString(), "Dual RS232 A");
        EXPECT_EQ(o["serial"].toString(), QString("SIM%1").arg(k + 1));
        EXPECT_EQ(o["port"].toString(), QString("sim-%1").arg(k + 1));
        EXPECT_EQ(o["in_use"].toBool(), k == 2);
    }
    EXPECT_EQ(seqtooltest::runSeqtool({"list", "--bridge", "x"}, dir.path()).exitCode, 2);
}

TEST_F(SeqtoolEeprom, EveryModuleIsWrittenAtOnceAndEachResultReported)
{
    makeProject();
    // Another program holds SIM2: that module fails, the others are written.
    const int held = holdModule(2);
    ASSERT_GE(held, 0);
    const QStringList writeAll{"eeprom", "write", "proj/P.vxj", "--simulate", "--every-module", "--verify"};
    seqtooltest::ToolRun r = seqtooltest::runSeqtool(writeAll, dir.path(), setModulesInChild);
    ::close(held);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    QJsonParseError error;
    QJsonArray results = QJsonDocument::fromJson(r.out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    ASSERT_EQ(results.size(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const QJsonObject o = results[k].toObject();
        EXPECT_EQ(o["serial"].toString(), QString("SIM%1").arg(k + 1));
        EXPECT_EQ(o["port"].toString(), QString("sim-%1").arg(k + 1));
        EXPECT_EQ(o["result"].toString(), k == 1 ? "failed" : "written");
        EXPECT_EQ(o["exit"].toInt(), k == 1 ? 1 : 0);
        EXPECT_TRUE(o["message"].toString().contains(k == 1 ? "in use by another program" : "complete"))
            << o["message"].toString().toStdString();
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString("simulated-module-SIM%1.eeprom").arg(k + 1))), k != 1);
        // Each module's own account of its write.
        EXPECT_EQ(o["verified"].toBool(), k != 1);
        if (k != 1)
            EXPECT_EQ(o["patterns_written"].toArray(), QJsonArray({2, 9}));
    }
    // The operator sees each module's messages, led by its name.
    EXPECT_TRUE(r.err.contains("[SIM2] ")) << r.err.toStdString();

    r = seqtooltest::runSeqtool(writeAll, dir.path(), setModulesInChild);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    results = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(results.size(), 3);
    for (const QJsonValue v : results)
        EXPECT_EQ(v.toObject()["result"].toString(), "written");

    // Refused before any module is touched.
    struct Case {
        QStringList args;
        const char *message;
    };
    const Case refusals[] = {
        {{"eeprom", "write", "proj/P.vxj", "--simulate", "--every-module", "--bridge", "SIM1"}, "exclude each other"},
        {{"eeprom", "read", "back", "--simulate", "--every-module"}, "goes with a write"},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        r = seqtooltest::runSeqtool(c.args, dir.path(), setModulesInChild);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// With --every-module a refusal before any module is touched is one JSON
// object, so that a line reading the output learns of it there too.
TEST_F(SeqtoolEeprom, EveryModuleRefusalsAreOneJsonObject)
{
    makeProject();
    ASSERT_TRUE(textfile::writeAtomically(dir.filePath("bad.edt"), "not a data file\n"));
    struct Case {
        QStringList args;
        const char *count;
        const char *message;
    };
    const Case cases[] = {
        {{"write", "proj/missing.vxj", "--simulate", "--every-module"}, "3", "missing.vxj"},
        {{"write-data", "bad.edt", "--simulate", "--every-module"}, "3", "bad.edt"},
        {{"write", "proj/P.vxj", "--simulate", "--every-module"}, "33", "from 1 to 32, not \"33\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINKBRIDGE_SIM_MODULES", c.count);
        EXPECT_EQ(run(c.args, env), 2) << err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
        EXPECT_EQ(o.keys(), (QStringList{"exit", "message", "result"})) << out.toStdString();
        EXPECT_EQ(o["result"].toString(), "refused");
        EXPECT_EQ(o["exit"].toInt(), 2);
        EXPECT_TRUE(o["message"].toString().contains(c.message)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"simulated-module*"}).isEmpty());
}

// LINKBRIDGE_SIM_MODULES outside 1..32, or not a number, is refused with the
// range by every command before anything is written; 32 modules are listed.
TEST_F(SeqtoolEeprom, SimulatedModuleCountOutsideItsRangeIsRefused)
{
    makeProject();
    for (const char *value : {"0", "33", "abc", "-1", "3x", " 3", "1e1"}) {
        SCOPED_TRACE(value);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINKBRIDGE_SIM_MODULES", value);
        for (const QStringList &args : {QStringList{"write", "proj/P.vxj", "--simulate", "--bridge", "SIM1"},
                                        QStringList{"read", "back", "--simulate"}}) {
            EXPECT_EQ(run(args, env), 2);
            EXPECT_TRUE(err.contains(QString("LINKBRIDGE_SIM_MODULES must be a whole number from 1 to 32, not \"%1\"")
                                         .arg(value)))
                << err.toStdString();
        }
        const seqtooltest::ToolRun list = seqtooltest::runSeqtool({"list", "--simulate"}, dir.path(), [value] {
            setenv("LINKBRIDGE_SIM_MODULES", value, 1);
        });
        EXPECT_EQ(list.exitCode, 2);
        EXPECT_TRUE(list.out.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"simulated-module*", "back*"}).isEmpty());
    const seqtooltest::ToolRun most = seqtooltest::runSeqtool({"list", "--simulate"}, dir.path(), [] {
        setenv("LINKBRIDGE_SIM_MODULES", "32", 1);
    });
    EXPECT_EQ(QJsonDocument::fromJson(most.out.toUtf8()).array().size(), 32);
}

// A module in use names the program holding it; --wait waits for it to be
// let go; no lock file stays behind once seqtool has ended.
TEST_F(SeqtoolEeprom, AModuleInUseNamesItsHolderAndCanBeWaitedFor)
{
    makeProject();
    const QStringList write{"write", "proj/P.vxj", "--simulate", "--bridge", "SIM2"};
    int held = holdModule(2, true);
    ASSERT_GE(held, 0);
    EXPECT_EQ(run(write, modules(3)), 1);
    EXPECT_TRUE(err.contains("is in use by another program (lineprog, process 4242)")) << err.toStdString();
    EXPECT_EQ(err.count("in use"), 1) << err.toStdString();
    EXPECT_EQ(run(write + QStringList{"--wait", "0.3"}, modules(3)), 1);
    EXPECT_TRUE(err.contains("(waited 0.3 s)")) << err.toStdString();
    EXPECT_EQ(run(write + QStringList{"--wait", "-1"}, modules(3)), 2);
    EXPECT_TRUE(err.contains("--wait takes a number of seconds")) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("simulated-module-SIM2.eeprom")));

    // Let go while seqtool waits: it writes.
    QProcess waiting;
    waiting.setWorkingDirectory(dir.path());
    waiting.setProcessEnvironment(modules(3));
    waiting.start(QStringLiteral(TEST_BINARY_DIR "/bin/seqtool"), QStringList{"eeprom"} + write + QStringList{"--wait", "60"});
    ASSERT_TRUE(waiting.waitForStarted());
    QThread::msleep(500);
    ::close(held);
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("simulated-module-SIM2.eeprom")));
    QFile::remove(dir.filePath("simulated-module-SIM2.eeprom.lock")); // the stand-in's, unsigned now

    // seqtool's own locks are gone after it ends.
    EXPECT_EQ(run({"write", "proj/P.vxj", "--simulate", "--every-module"}, modules(3)), 0) << err.toStdString();
    EXPECT_EQ(run({"read", "back", "--simulate"}), 0) << err.toStdString();
    EXPECT_TRUE(lockFiles().isEmpty()) << lockFiles().join(' ').toStdString();
}

} // namespace

namespace {

// Starts `seqtool eeprom ARGS` in `folder` with USB timing; once every file
// of `opened` exists (the modules are open), sends `signal` to it alone and
// waits for its end.
seqtooltest::ToolRun interruptedWrite(const QString &folder, const QStringList &args, const QStringList &opened,
                                      int signal, int modules = 0)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LINKBRIDGE_SIM_USB_TIMING", "1");
    if (modules > 0)
        env.insert("LINKBRIDGE_SIM_MODULES", QString::number(modules));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TEST_BINARY_DIR "/bin/seqtool"), QStringList{"eeprom"} + args);
    seqtooltest::ToolRun run;
    if (!process.waitForStarted())
        return run;
    const auto allOpen = [&] {
        for (const QString &name : opened)
            if (!QFileInfo::exists(QDir(folder).filePath(name)))
                return false;
        return true;
    };
    for (int i = 0; i < 20000 && !allOpen() && process.state() == QProcess::Running; ++i)
        QThread::usleep(500);
    ::kill(pid_t(process.processId()), signal);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Written patterns are the first ones in use, in order: 0, 1, 2, ...
void expectAPrefixOfAllPatterns(const QJsonObject &o)
{
    const QJsonArray written = o["patterns_written"].toArray();
    EXPECT_LT(written.size(), pattern::kPatternCount) << "the write was not interrupted";
    for (int k = 0; k < written.size(); ++k)
        EXPECT_EQ(written[k].toInt(), k);
}

} // namespace

// Ctrl+C or SIGTERM ends a write between two patterns: an "interrupted"
// result that names what was written, exit status 130, and the simulated
// EEPROM's file saved whole (no temporary file beside it).
TEST_F(SeqtoolEeprom, AnInterruptedWriteSaysWhatItWroteAndLeavesNoTemporaryFile)
{
    // All 32 patterns in use: a write long enough to be interrupted.
    pattern::PatternTable all = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        for (int i = 1; i <= regmap::kOperationRegisters; ++i)
            all[n].setWord(i, uint32_t(n * 10 + i));
        all[n].setWord(regmap::RCOM, 0x43);
    }
    const QString data = dir.filePath("all_patterns.edt");
    ASSERT_TRUE(pattern::writeEepromDataFile(data, all, "v"));
    seqtooltest::ToolRun r = interruptedWrite(dir.path(), {"write-data", data, "--simulate", "--verify"},
                                              {"simulated-module.eeprom.lock"}, SIGINT);
    EXPECT_EQ(r.exitCode, 130) << r.err.toStdString();
    const QJsonObject single = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(single["result"].toString(), "interrupted") << r.out.toStdString();
    EXPECT_FALSE(single["verified"].toBool());
    expectAPrefixOfAllPatterns(single);
    EXPECT_TRUE(r.err.contains("seqtool eeprom: interrupted (Ctrl+C or SIGTERM) while writing all_patterns.edt"))
        << r.err.toStdString();

    // Every module at once: SIGTERM to seqtool alone reaches each module's process.
    r = interruptedWrite(dir.path(), {"write-data", data, "--simulate", "--every-module"},
                         {"simulated-module-SIM1.eeprom.lock", "simulated-module-SIM2.eeprom.lock"}, SIGTERM, 2);
    EXPECT_EQ(r.exitCode, 130) << r.err.toStdString();
    const QJsonArray results = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(results.size(), 2) << r.out.toStdString();
    for (const QJsonValue v : results) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o["result"].toString(), "interrupted") << r.out.toStdString();
        EXPECT_EQ(o["exit"].toInt(), 130);
        EXPECT_TRUE(o["message"].toString().startsWith("interrupted: ")) << r.out.toStdString();
        expectAPrefixOfAllPatterns(o);
    }

    const QStringList left = QDir(dir.path()).entryList({"simulated-module*"}, QDir::Files);
    for (const QString &name : left)
        EXPECT_TRUE(name.endsWith(".eeprom") || name.endsWith(".lock")) << name.toStdString();
}

// Sixteen processes start together, each listing all sixteen modules (the
// listing tests each module's lock) and opening its own: none may take
// another's in-use test for a holder. A few rounds, as a line starts them.
TEST_F(SeqtoolEeprom, ManyProcessesOpeningAtOnceAreNotRefusedAsInUse)
{
    makeProject();
    QProcessEnvironment env = modules(16);
    env.insert("LINKBRIDGE_SIM_USB_TIMING", "1");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(run({"write", "proj/P.vxj", "--simulate", "--every-module"}, env), 0) << out.toStdString();
        const QJsonArray results = QJsonDocument::fromJson(out.toUtf8()).array();
        EXPECT_EQ(results.size(), 16);
        for (const QJsonValue v : results)
            EXPECT_EQ(v.toObject()["result"].toString(), "written") << v.toObject()["message"].toString().toStdString();
    }
}

// Another program's listing tests the module's lock (takes it for an
// instant) again and again while seqtool opens the module: the open tries
// again past those instants instead of refusing a module nobody holds. The
// lock file is there from the start, as one left by a killed holder is.
TEST_F(SeqtoolEeprom, AnotherProgramsInUseTestsDoNotMakeAModuleInUse)
{
    makeProject();
    const std::string lock = dir.filePath("simulated-module.eeprom.lock").toStdString();
    ::close(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    std::atomic<bool> done{false};
    std::thread listing([&] {
        while (!done.load()) {
            const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    QThread::usleep(20); // a listing descheduled while it tests
                    ::flock(fd, LOCK_UN);
                }
                ::close(fd);
            }
            QThread::usleep(200);
        }
    });
    int refused = 0;
    for (int k = 0; k < 30; ++k) {
        const int status = run({"compare", "proj/P.vxj", "--simulate"});
        refused += err.contains("in use") ? 1 : 0;
        EXPECT_TRUE(status == 0 || status == 4) << err.toStdString();
        ::close(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)); // its holder removes it
    }
    done.store(true);
    listing.join();
    EXPECT_EQ(refused, 0);
}
