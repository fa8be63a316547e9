// Runs the built seqtool's eeprom command on the simulated module.

#include "pattern/eeprom_data_file.h"
#include "pattern/pattern_table.h"
#include "program/program_files.h"
#include "project/project_file.h"
#include "base/text_file.h"

#include "seqtool_run.h"

#include <QDir>

namespace {

class SeqtoolEeprom : public seqtooltest::SeqtoolFiles {
protected:
    // Runs seqtool eeprom in the test folder; returns the exit status.
    int run(const QStringList &args)
    {
        const seqtooltest::ToolRun r = seqtooltest::runSeqtool(QStringList{"eeprom"} + args, dir.path());
        err = r.err;
        return r.exitCode;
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

    QString err;
    pattern::PatternTable table{};
    QByteArray image;
};

TEST_F(SeqtoolEeprom, WritesAProjectAndReadsItBack)
{
    makeProject();
    ASSERT_EQ(run({"write", "proj/P.vxj", "--simulate", "--verify"}), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("Writing to the EEPROM is complete.")) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("simulated-module.eeprom")));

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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args), c.status) << err.toStdString();
        EXPECT_FALSE(err.isEmpty());
    }
    // Nothing reached the simulated EEPROM.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("simulated-module.eeprom")));
}

} // namespace
