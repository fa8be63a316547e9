#pragma once
// Runs the built seqtool and keeps the test files of a seqtool test.

#include "pattern/eeprom_data_file.h"
#include "pattern/pattern_table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace seqtooltest {

inline const QString kFixtures = TEST_SOURCE_DIR "/tests/seqtool/fixtures/";
inline const QString kCommands = TEST_SOURCE_DIR "/data/commands/VAZ_COM.kvr";
inline const QString kEnglish = TEST_SOURCE_DIR "/data/Language/English.mes";

struct ToolRun {
    int exitCode = -1; // -1: crashed or did not finish
    QString out;
    QString err;
};

// Runs seqtool with args, in workingDirectory when one is given; `inChild`
// runs in the child process just before seqtool starts (limits, signals).
inline ToolRun runSeqtool(const QStringList &args, const QString &workingDirectory = QString(),
                          const std::function<void()> &inChild = {})
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(TEST_BINARY_DIR "/bin/seqtool"), args);
    ToolRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        ADD_FAILURE() << "seqtool did not finish: " << process.errorString().toStdString();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

inline QJsonObject json(const ToolRun &run)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// A temporary folder for the files of one test.
class SeqtoolFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "seqtool_test";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    // Writes a source file into the test folder and returns its path.
    QString writeSource(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // A data file in which every pattern is defined.
    QString allPatternsFile()
    {
        pattern::PatternTable table = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
        for (pattern::PatternRecord &r : table) {
            r.workValues[pattern::WorkClock] = "9.8304";
            r.workValues[pattern::WorkFL] = "500";
        }
        const QString path = dir.filePath("all_patterns.edt");
        EXPECT_TRUE(pattern::writeEepromDataFile(path, table, "1.04"));
        return path;
    }

    QTemporaryDir dir;
};

} // namespace seqtooltest
