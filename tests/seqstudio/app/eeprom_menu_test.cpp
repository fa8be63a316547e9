// The main window's EEPROM menu on the simulated module: the refusals of
// "Write to EEPROM", the project write and read-back, the single-pattern
// write of the service tick, and polling restored on every way out.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/eeprom_number_dialog.h"
#include "app/main_window.h"
#include "pattern/eeprom_data_file.h"
#include "app/project_ui.h"
#include "base/text_file.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using Kind = ScriptedMessages::Kind;

namespace {

class EepromMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = apptest::startSimulatedWindow(device, options, "eeprom");
        form->Activate();
        ASSERT_TRUE(form->link().pollingActive());
        c = &form->projectController();
        c->newProjectDialog = [this](const QString &) {
            return ProjectController::NewProjectChoice{true, folder.path(), "E"};
        };
        c->saveFileDialog = [this](const QString &, const QString &) { return nextFile; };
        c->openFileDialog = c->saveFileDialog;
        c->NewProject();
        form->state().PatternTable[7].setWord(regmap::RMV, 1234);
        form->state().PatternTable[7].setWord(regmap::RCOM, 0x41);
        ASSERT_TRUE(textfile::writeAtomically(c->Project.filePath(".sdc"), "# image\n01\n02\nFF\n"));
        messages().clearRecords();
    }
    void TearDown() override
    {
        sim::clearFaults();
        form.reset();
        scriptedMessages().stop();
    }
    ScriptedMessages &messages() { return scriptedMessages(); }
    static QByteArray eeprom(int address, int length)
    {
        const std::vector<uint8_t> all = sim::eepromContents();
        return QByteArray(reinterpret_cast<const char *>(all.data()) + address, length);
    }

    apptest::StartFolder folder;
    apptest::RecordingDevice device;
    MainWindowOptions options;
    std::unique_ptr<MainWindow> form;
    ProjectController *c = nullptr;
    QString nextFile;
};

TEST_F(EepromMenuTest, WriteToEepromRefusesUnsavedOrRunningWork)
{
    struct Case {
        int patterns, program;
        bool running;
        int text;
    };
    for (const Case k : {Case{0, 0, true, 10}, Case{1, 0, false, 12}, Case{0, 2, false, 8},
                         Case{0, 20, false, 8}, Case{0, 10, false, 11}}) {
        SCOPED_TRACE(k.text);
        form->state().setProgramRunning(k.running);
        form->state().setPatternsModified(k.patterns);
        form->state().setProgramChanges(seqprog::ProgramChanges(k.program));
        messages().clearRecords();
        apptest::child<QAction>(*form, "WritetoEEPROME1").trigger();
        EXPECT_EQ(messages().texts(Kind::Message), QStringList{form->languageText(k.text)});
        EXPECT_EQ(eeprom(7 * 64, 1), QByteArray(1, char(0xFF)));
        EXPECT_TRUE(form->link().pollingActive());
    }
}

TEST_F(EepromMenuTest, WritesTheProjectAndReadsItBackIntoFiles)
{
    apptest::child<QAction>(*form, "WritetoEEPROME1").trigger();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{form->languageText(2)});
    EXPECT_EQ(messages().texts(Kind::Progress).last(), "Data number 7 is written to EEPROM");
    EXPECT_EQ(eeprom(0x0800, 4), QByteArray("\x01\x02\xFF\xFF", 4));
    EXPECT_EQ(eeprom(0x0900, 1), QByteArray(1, char(0)));
    EXPECT_TRUE(form->link().pollingActive());

    // Cancelled read: polling goes on.
    messages().clearRecords();
    nextFile.clear();
    apptest::child<QAction>(*form, "ReaddatafromEEPROMR1").trigger();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{"Processing was canceled."});
    EXPECT_TRUE(form->link().pollingActive());

    // Read into job.sdc: the patterns go to job.edt and come into the table.
    form->state().PatternTable = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    messages().clearRecords();
    nextFile = folder.path() + "/job.sdc";
    apptest::child<QAction>(*form, "ReaddatafromEEPROMR1").trigger();
    const QStringList shown = messages().texts(Kind::Message);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains("job.edt"));
    EXPECT_EQ(shown[1], "Normal end of read data from EEPROM");
    EXPECT_EQ(form->state().PatternTable[7].word(regmap::RMV), 1234u);
    EXPECT_EQ(form->link().pendingRequest(), ServiceRequest::RegisterSetWrite);
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "/job.sdc"));

    // Both files exist now: "no" to the first question asks for a name again.
    messages().clearRecords();
    messages().queueAnswer(0);
    int asked = 0;
    c->saveFileDialog = [&](const QString &, const QString &) {
        return ++asked == 1 ? folder.path() + "/job" : QString();
    };
    apptest::child<QAction>(*form, "ReaddatafromEEPROMR1").trigger();
    EXPECT_EQ(messages().texts(Kind::YesNo), QStringList{"[job.edt] Do you overwrite ?"});
    EXPECT_EQ(asked, 2);
}

// The EEPROM holds no comments or designer inputs: reading it back keeps
// those of each pattern the module holds unchanged, and a pattern the module
// holds otherwise takes the module's values and offers the save.
TEST_F(EepromMenuTest, ReadingBackKeepsTheCommentsOfPatternsTheModuleHoldsUnchanged)
{
    pattern::PatternTable &table = form->state().PatternTable;
    table[3] = table[7];
    table[3].setWord(regmap::RMV, 500);
    table[3].comment = "back";
    table[7].comment = "feed";
    table[7].workValues = {"1000", "1234", "9.8304", "500", "100", "100"};
    c->SaveProject();
    apptest::child<QAction>(*form, "WritetoEEPROME1").trigger();
    ASSERT_EQ(messages().texts(Kind::Message), QStringList{form->languageText(2)});
    const pattern::PatternTable written = table;
    QAction &saveProject = apptest::child<QAction>(*form, "SaveProjectK1");
    const auto readBack = [&](const char *name) {
        messages().clearRecords();
        nextFile = folder.path() + "/" + name;
        apptest::child<QAction>(*form, "ReaddatafromEEPROMR1").trigger();
        EXPECT_EQ(messages().lastText(), "Normal end of read data from EEPROM");
    };

    readBack("same");
    EXPECT_EQ(table, written);
    EXPECT_EQ(form->state().patternsModified(), 0);
    EXPECT_FALSE(saveProject.isEnabled());

    // The module's pattern 7 was written from another project meanwhile.
    table[7].setWord(regmap::RMV, 999);
    apptest::child<QAction>(*form, "WritetoEEPROME1").trigger();
    table = written;
    readBack("other");
    EXPECT_EQ(table[3], written[3]);
    EXPECT_EQ(table[7].word(regmap::RMV), 999u);
    EXPECT_TRUE(table[7].comment.isEmpty());
    EXPECT_EQ(form->state().patternsModified(), 1);
    EXPECT_TRUE(saveProject.isEnabled());
    c->SaveProject();
    const QByteArray edt = apptest::fileBytes(c->Project.filePath(".edt"));
    EXPECT_TRUE(edt.contains("\r\nback\r\n"));
    EXPECT_TRUE(edt.contains("\r\n999\r\n"));
}

TEST_F(EepromMenuTest, MissingImageAndUnpluggedModuleEndWithTheirMessages)
{
    QFile::remove(c->Project.filePath(".sdc"));
    apptest::child<QAction>(*form, "WritetoEEPROME1").trigger();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{form->languageText(9)});

    ASSERT_TRUE(textfile::writeAtomically(c->Project.filePath(".sdc"), "01\n"));
    for (int n = 0; n < 32; ++n)
        form->state().PatternTable[n].setWord(regmap::RCOM, 0x41);
    messages().clearRecords();
    sim::injectFault(sim::Fault::Unplugged, 40);
    apptest::child<QAction>(*form, "WritetoEEPROME1").trigger();
    // The transfer's own failure message, as after any transfer.
    QStringList shown = messages().texts(Kind::Message);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("M000")) << shown[0].toStdString();
    EXPECT_FALSE(messages().texts(Kind::HideProgress).isEmpty());
    // Polling resumes and the next tick reports the lost link.
    EXPECT_TRUE(form->link().pollingActive());
    form->link().tick();
    EXPECT_FALSE(form->link().pollingActive());
    shown = messages().texts(Kind::Message);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].startsWith("There is no response from USB."));
    EXPECT_FALSE(apptest::child<QAction>(*form, "WritetoEEPROME1").isEnabled());
}

// A lost link turns off the items that need the module and a project; the
// chip search brings back the hardware group only, and opening the project
// again the rest.
TEST_F(EepromMenuTest, ItemsOffAfterALostLinkComeBackWithTheProjectNotTheChipSearch)
{
    const QStringList withProject = {"InchingOperationM1", "ReaddatafromEEPROMR1", "WritetoEEPROME1",
                                     "ComparewiththemoduleC1"};
    for (const QString &name : withProject)
        ASSERT_TRUE(apptest::child<QAction>(*form, name.toLatin1().constData()).isEnabled()) << name.toStdString();
    sim::injectFault(sim::Fault::Unplugged);
    form->link().tick();
    ASSERT_FALSE(form->link().linkUp());
    for (const QString &name : withProject + QStringList{"Comsel", "v_RSTS"})
        EXPECT_FALSE(apptest::child<QAction>(*form, name.toLatin1().constData()).isEnabled()) << name.toStdString();

    sim::clearFaults();
    apptest::child<QAction>(*form, "Initial").trigger();
    ASSERT_TRUE(form->link().pollingActive());
    EXPECT_TRUE(apptest::child<QAction>(*form, "Comsel").isEnabled());
    EXPECT_TRUE(apptest::child<QAction>(*form, "v_RSTS").isEnabled());
    for (const QString &name : withProject)
        EXPECT_FALSE(apptest::child<QAction>(*form, name.toLatin1().constData()).isEnabled()) << name.toStdString();
    // The same after Search HXM5847 and an address choice.
    form->link().chipSearch();
    apptest::child<QAction>(*form, "ADD1").trigger();
    for (const QString &name : withProject)
        EXPECT_FALSE(apptest::child<QAction>(*form, name.toLatin1().constData()).isEnabled()) << name.toStdString();

    // Opening the project again (from the recent list) brings them back.
    messages().clearRecords();
    apptest::child<QAction>(*form, "x0").trigger();
    EXPECT_TRUE(messages().texts(Kind::Message).isEmpty()) << messages().lastText().toStdString();
    for (const QString &name : withProject)
        EXPECT_TRUE(apptest::child<QAction>(*form, name.toLatin1().constData()).isEnabled()) << name.toStdString();
}

TEST_F(EepromMenuTest, CompareTellsWhetherTheModuleHoldsTheProject)
{
    QAction &compare = apptest::child<QAction>(*form, "ComparewiththemoduleC1");
    ASSERT_TRUE(compare.isEnabled());
    const auto answer = [&] {
        messages().clearRecords();
        compare.trigger();
        EXPECT_TRUE(form->link().pollingActive());
        const QStringList shown = messages().texts(Kind::Message);
        return shown.size() == 1 ? shown[0] : shown.join(" | ");
    };
    // An erased module holds neither the pattern nor the program.
    EXPECT_EQ(answer(), "The module does not hold this project.\nPatterns that differ: 7\n"
                        "The module holds no program.");
    apptest::child<QAction>(*form, "WritetoEEPROME1").trigger();
    const QByteArray written = eeprom(0, 0x0A00);
    EXPECT_EQ(answer(), "The module holds this project: its patterns in use and its program are the same.");

    // A pattern changed and saved, and another program image: each named.
    form->state().PatternTable[7].setWord(regmap::RMV, 1235);
    form->state().PatternTable[3].setWord(regmap::RCOM, 0x41);
    ASSERT_TRUE(textfile::writeAtomically(c->Project.filePath(".sdc"), "01\n03\nFF\n"));
    EXPECT_EQ(answer(), "The module does not hold this project.\nPatterns that differ: 3, 7\nThe program differs.");
    // Nothing was written.
    EXPECT_EQ(eeprom(0, 0x0A00), written);

    // Refused as the write is.
    form->state().setPatternsModified(1);
    EXPECT_EQ(answer(), form->languageText(12));
    form->state().setPatternsModified(0);

    // Unplugged while reading: the comparison's own message, then the lost link.
    sim::injectFault(sim::Fault::Unplugged, 10);
    EXPECT_NE(answer(), "");
    form->link().tick();
    EXPECT_TRUE(messages().lastText().startsWith("There is no response from USB."));
    EXPECT_FALSE(compare.isEnabled());
}

TEST_F(EepromMenuTest, DataNumberDialogAndTheServiceTicksPatternWrite)
{
    auto *d = &form->dataNumberDialog();
    ASSERT_NE(d, nullptr);
    QTimer::singleShot(0, d, [d] {
        d->downClick();
        EXPECT_EQ(d->rab->text(), "0");
        for (int i = 0; i < 40; ++i)
            d->upClick();
        EXPECT_EQ(d->rab->text(), "31");
        d->downClick();
        d->Write->click();
    });
    apptest::child<QAction>(*form, "WritedatatoEEPROMW1").setEnabled(true);
    apptest::child<QAction>(*form, "WritedatatoEEPROMW1").trigger();
    ASSERT_EQ(form->link().pendingPatternWrite(), 30);

    form->link().tick();
    EXPECT_EQ(form->link().pendingPatternWrite(), -1);
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{form->languageText(2)});
    // The slot holds the registers just read from the chip.
    const regmap::RegisterImage &image = form->link().registers();
    int64_t values[15] = {};
    for (int i = 1; i <= 14; ++i)
        values[i] = image[i];
    const regmap::OperationImage expected = regmap::packOneBased(values);
    EXPECT_EQ(eeprom(30 * 64, 34), QByteArray(reinterpret_cast<const char *>(expected.data()), 34));

    QTimer::singleShot(0, d, [d] { d->Cancel->click(); });
    apptest::child<QAction>(*form, "WritedatatoEEPROMW1").trigger();
    EXPECT_EQ(form->link().pendingPatternWrite(), -1);
}

// The message of a transfer comes after its last frame, with no frame of its
// own: the wire trace of the service tick's pattern write ends with the
// write's own frames, not with an extra NoCsClk.
TEST_F(EepromMenuTest, ATransfersMessageSendsNoFrameOfItsOwn)
{
    const QString trace = folder.path() + "/wire.trace";
    qputenv("LINKBRIDGE_TRACE", QFile::encodeName(trace));
    form->InitialClick(); // the trace starts with the next open
    qunsetenv("LINKBRIDGE_TRACE");
    ASSERT_TRUE(form->link().pollingActive());
    form->link().tick(); // what the start-up left for the first tick
    const auto lastSent = [&] {
        QFile f(trace);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray last;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (const qsizetype at = line.indexOf(" TX "); at >= 0)
                last = line.mid(at + 1); // without the time stamp
        return last;
    };
    form->link().device().NoCsClk();
    const QByteArray noCsClkFrame = lastSent();
    ASSERT_FALSE(noCsClkFrame.isEmpty());

    form->link().writePatternFromImage(3);
    messages().clearRecords();
    device.calls.clear();
    form->link().tick();
    EXPECT_EQ(messages().texts(Kind::Message), QStringList{form->languageText(2)});
    EXPECT_NE(lastSent(), noCsClkFrame);
    EXPECT_EQ(device.calls, (QStringList{"NoCsClk", "AllRegRead"})) << "the tick's own read, nothing after the write";

    // The trace ends for the tests after this one.
    form->InitialClick();
}

} // namespace
