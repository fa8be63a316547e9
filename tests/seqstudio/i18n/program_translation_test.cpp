// The program's own texts in Japanese: the compiled translation loads from
// the data folders, windows re-set their texts at once on a change either
// way, and a missing or damaged file leaves English without complaint.
#include "seqstudio/support/app_test_support.h"

#include "i18n/program_translation.h"
#include "shared_windows/retranslate_ui.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProgramTranslationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { apptest::app(); }
    void TearDown() override { i18n::UseProgramTranslation(false, {}); }

    // A folder holding translations/seqstudio_ja.qm with the given bytes.
    QString folderWith(const QByteArray &bytes)
    {
        QDir(dir.path()).mkpath(QStringLiteral("translations"));
        QFile f(dir.path() + QStringLiteral("/translations/seqstudio_ja.qm"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.path();
    }
    static QString builtFolder() { return QStringLiteral(TEST_BINARY_DIR "/bin"); }
    static QString total() { return QCoreApplication::translate("PatternDesignerWindow", "Total"); }

    QTemporaryDir dir;
};

TEST_F(ProgramTranslationTest, JapaneseComesFromTheFirstFolderThatHoldsAGoodFile)
{
    ASSERT_TRUE(QFile::exists(builtFolder() + "/translations/seqstudio_ja.qm"));
    EXPECT_TRUE(i18n::UseProgramTranslation(true, {dir.path(), builtFolder()}));
    EXPECT_TRUE(i18n::ProgramTranslationJapanese());
    EXPECT_EQ(total(), QString::fromUtf8("総移動量"));
    // Register names, mnemonics and units stay as they are.
    EXPECT_EQ(QCoreApplication::translate("PatternDesignerWindow", "FH"), "FH");
    // The file dialog's type column, which Qt's own Japanese lacks.
    EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QString::fromUtf8("フォルダ"));

    EXPECT_FALSE(i18n::UseProgramTranslation(false, {builtFolder()}));
    EXPECT_EQ(total(), "Total");
}

TEST_F(ProgramTranslationTest, MissingOrDamagedFilesLeaveEnglish)
{
    QByteArray truncated;
    {
        QFile good(builtFolder() + "/translations/seqstudio_ja.qm");
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        truncated = good.read(40);
    }
    const QList<QByteArray> bad = {QByteArray(), QByteArray("not a translation file\n"),
                                   QByteArray(4096, '\xff'), truncated};
    EXPECT_FALSE(i18n::UseProgramTranslation(true, {dir.path() + "/none"}));
    for (const QByteArray &bytes : bad) {
        EXPECT_FALSE(i18n::UseProgramTranslation(true, {folderWith(bytes)})) << bytes.size();
        EXPECT_FALSE(i18n::ProgramTranslationJapanese());
        EXPECT_EQ(total(), "Total");
    }
}

TEST_F(ProgramTranslationTest, WindowsReSetTheirTextsAtOnceBothWays)
{
    QWidget window;
    auto *label = new QLabel(&window);
    auto *hiddenTopLevel = new QWidget(&window, Qt::Tool); // a hidden tool window
    auto *toolLabel = new QLabel(hiddenTopLevel);
    Retranslated(&window, [label] { label->setText(QCoreApplication::translate("PatternDesignerWindow", "Total")); });
    Retranslated(hiddenTopLevel, [toolLabel] {
        toolLabel->setText(QCoreApplication::translate("MonitorWindow", "Close"));
    });
    EXPECT_EQ(label->text(), "Total");

    ASSERT_TRUE(i18n::UseProgramTranslation(true, {builtFolder()}));
    EXPECT_EQ(label->text(), QString::fromUtf8("総移動量"));
    EXPECT_EQ(toolLabel->text(), QString::fromUtf8("閉じる"));

    i18n::UseProgramTranslation(false, {builtFolder()});
    EXPECT_EQ(label->text(), "Total");
    EXPECT_EQ(toolLabel->text(), "Close");
}

} // namespace
