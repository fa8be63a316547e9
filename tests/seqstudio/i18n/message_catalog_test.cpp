// Loading language files into the message catalog.
#include "i18n/language_slots.h"
#include "i18n/message_catalog.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QByteArray TextLine(int n, const QByteArray &text)
{
    // The label is the number padded to three digits plus a space, so TextLine(7, "x") gives "007
    // x", with four bytes before the text.
    return QByteArray::number(n).rightJustified(3, '0') + ' ' + text;
}

// A file with `count` text lines "NNN text N", each preceded by `before`.
QByteArray MakeFile(int count, const QList<QByteArray> &before = {}, const char *eol = "\r\n")
{
    QByteArray file;
    for (int n = 1; n <= count; ++n) {
        for (const QByteArray &line : before)
            file += line + eol;
        file += TextLine(n, "text " + QByteArray::number(n)) + eol;
    }
    return file;
}

MessageCatalog PresetCatalog()
{
    // Every text starts as "old", so a text the file did not supply can be told apart.
    MessageCatalog catalog;
    for (int n = 1; n <= MessageCatalog::kTextCount; ++n)
        catalog.setText(n, QStringLiteral("old"));
    return catalog;
}

struct LoadCase {
    const char *name;
    QByteArray file;
    int filled;
    int lastReads;
    bool illegalAtStartUp;
    bool illegalAfterMenu;
};

TEST(MessageCatalogLoad, ReadLimitsAndIllegalFiles)
{
    QByteArray comments99;
    for (int i = 0; i < 99; ++i)
        comments99 += "/ comment\n";
    // Text 360 must be reached within about 100 reads. Lone CRs end lines, so "lone CR" takes one
    // empty line plus the text, 2 reads. With 99 comment lines, text 360 comes on the 100th read:
    // it is filled but illegal at start-up, yet accepted after a menu choice. One more empty line
    // makes it 101 reads, so text 360 stays old and both checks fail.
    const LoadCase cases[] = {
        {"plain", MakeFile(360), 360, 1, false, false},
        {"comment and empty line before each text", MakeFile(360, {"/ note", ""}), 360, 3, false,
         false},
        {"lone CR line ends", MakeFile(360, {""}, "\r"), 360, 2, false, false},
        {"359 texts", MakeFile(359), 359, 101, true, true},
        {"99 skipped lines before the last text",
         MakeFile(359) + comments99 + TextLine(360, "last") + "\n", 360, 100, true, false},
        {"100 skipped lines before the last text",
         MakeFile(359) + comments99 + "\n" + TextLine(360, "last") + "\n", 359, 101, true, true},
        {"empty file", QByteArray(), 0, 101, true, true},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        MessageCatalog catalog = PresetCatalog();
        const LanguageLoadResult r = LoadLanguageText(catalog, c.file);
        EXPECT_TRUE(r.opened);
        EXPECT_EQ(r.textsFilled, c.filled);
        EXPECT_EQ(r.lastTextReads, c.lastReads);
        EXPECT_EQ(r.illegalAtStartUp(), c.illegalAtStartUp);
        EXPECT_EQ(r.illegalAfterMenuChoice(), c.illegalAfterMenu);
        // A text the file did not supply keeps its previous value.
        const QString expected360 = c.filled == 360 ? (c.lastReads >= 100 ? "last" : "text 360")
                                                    : "old";
        EXPECT_EQ(catalog.text(360), expected360);
    }
}

TEST(MessageCatalogLoad, LineLabelsCommentsAndPrefixes)
{
    QByteArray file;
    file += "0001\n";                      // text 1: nothing after the label
    file += "/002 looks like a text\n";    // a comment all the same
    file += "02\n";                        // text 2: shorter than the label
    file += "003  leading blank\n";        // text 3 keeps its blank
    for (int n = 4; n <= 360; ++n)
        file += TextLine(n, "t" + QByteArray::number(n)) + "\n";
    MessageCatalog catalog;
    LoadLanguageText(catalog, file);
    // Text 1 gains an identifier prefix, as do texts 259 to 268 with their own numbers, while 258
    // and 269 get none.
    EXPECT_EQ(catalog.text(1), "M0019 : ");
    EXPECT_EQ(catalog.text(2), "");
    EXPECT_EQ(catalog.text(3), " leading blank");
    EXPECT_EQ(catalog.text(258), "t258");
    EXPECT_EQ(catalog.text(259), "M0007 : t259");
    EXPECT_EQ(catalog.text(260), "M0006 : t260");
    EXPECT_EQ(catalog.text(261), "M0008 : t261");
    EXPECT_EQ(catalog.text(266), "M0013 : t266");
    EXPECT_EQ(catalog.text(267), "M0015 : t267");
    EXPECT_EQ(catalog.text(268), "M0014 : t268");
    EXPECT_EQ(catalog.text(269), "t269");
    // A number outside 1..360 gives an empty text.
    EXPECT_EQ(catalog.text(0), "");
    EXPECT_EQ(catalog.text(361), "");
}

TEST(MessageCatalogLoad, LongLinesAreReadInPiecesOf255Bytes)
{
    // 304 bytes: the first read takes 255 bytes, the rest is the next text.
    QByteArray file = "001 " + QByteArray(300, 'a') + "\n";
    // Dropping the first two lines of a full file leaves texts 3..360.
    file += MakeFile(360).mid(MakeFile(2).size()); // texts 3..360
    MessageCatalog catalog;
    LoadLanguageText(catalog, file);
    // The first read is 255 bytes: the 4-byte label and 251 'a'. The remaining 49 'a' form the
    // next line, whose first 4 bytes are taken as its label, leaving 45 for text 2.
    EXPECT_EQ(catalog.text(1), "M0019 : " + QString(251, 'a'));
    EXPECT_EQ(catalog.text(2), QString(45, 'a'));
    EXPECT_EQ(catalog.text(3), "text 3");

    // A line of 254 bytes and its end fit one read; at 255 bytes the line
    // end is left for a read of its own, which is skipped as an empty line.
    for (int length : {254, 255}) {
        SCOPED_TRACE(length);
        // TextLine makes the line exactly length bytes long: the 4-byte label plus length - 4 'b'.
        QByteArray f = MakeFile(358) + TextLine(359, QByteArray(length - 4, 'b')) + "\r\n";
        f += TextLine(360, "end") + "\r\n";
        MessageCatalog c;
        const LanguageLoadResult r = LoadLanguageText(c, f);
        EXPECT_EQ(c.text(359), QString(length - 4, 'b'));
        EXPECT_EQ(c.text(360), "end");
        // Text 360 needs one read after text 359 when the line is 254 bytes long, and two when it
        // is 255.
        EXPECT_EQ(r.lastTextReads, length == 254 ? 1 : 2);
    }
}

TEST(MessageCatalogLoad, DecodesUtf8WithBomAndShiftJis)
{
    // Needs a Qt build that provides the CP932 codec, or the test fails here.
    QStringEncoder cp932("CP932");
    ASSERT_TRUE(cp932.isValid());
    const QString stop = QString::fromUtf8("停止中");
    QByteArray file = "\xEF\xBB\xBF" + TextLine(1, "first") + "\n";
    file += TextLine(2, QByteArray(cp932(stop))) + "\n";
    file += TextLine(3, stop.toUtf8()) + "\n";
    MessageCatalog catalog;
    LoadLanguageText(catalog, file);
    EXPECT_EQ(catalog.text(1), "M0019 : first");
    EXPECT_EQ(catalog.text(2), stop);
    EXPECT_EQ(catalog.text(3), stop);
}

TEST(MessageCatalogLoad, Utf8TextCutInsideACharacterStaysUtf8)
{
    // 4 + 3 * 90 bytes: the 255-byte read ends inside the 84th character.
    const QString kana(90, QChar(0x30A2));
    QByteArray file = TextLine(1, kana.toUtf8()) + "\n" + TextLine(3, "next") + "\n";
    MessageCatalog catalog;
    LoadLanguageText(catalog, file);
    EXPECT_TRUE(catalog.text(1).startsWith("M0019 : " + kana.left(83)));
    EXPECT_EQ(catalog.text(3), "next");
}

TEST(MessageCatalogLoad, MissingFileLeavesCatalogAlone)
{
    MessageCatalog catalog = PresetCatalog();
    // A missing file reports not opened, counts as illegal in both checks and changes no text.
    const LanguageLoadResult r = LoadLanguageFile(catalog, "/nonexistent/Language/X.mes");
    EXPECT_FALSE(r.opened);
    EXPECT_TRUE(r.illegalAtStartUp());
    EXPECT_TRUE(r.illegalAfterMenuChoice());
    EXPECT_EQ(catalog.text(1), "old");
}

TEST(ShippedLanguageFiles, LoadCompletelyWithEveryUsedTextWritten)
{
    for (const char *language : {"English", "Japanese"}) {
        SCOPED_TRACE(language);
        MessageCatalog catalog;
        const LanguageLoadResult r = LoadLanguageFile(catalog, TEST_SOURCE_DIR "/data", language);
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.textsFilled, 360);
        EXPECT_FALSE(r.illegalAtStartUp());
        for (int n = 1; n <= 360; ++n) {
            // Each text is compared after its identifier prefix is cut, so the 251-byte bound is
            // the 255-byte read less the 4-byte label.
            const QString text = catalog.text(n).mid(MessageIdentifierPrefix(n).size());
            if (IsUnusedLanguageLine(n))
                EXPECT_EQ(text, "-") << n;
            else
                EXPECT_FALSE(text.trimmed().isEmpty()) << n;
            EXPECT_LE(text.toUtf8().size(), 251) << n;
        }

        // Each text line's label is its own number, so comments never
        // shifted the numbering.
        QFile file(QStringLiteral(TEST_SOURCE_DIR "/data/Language/%1.mes").arg(language));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        int n = 0;
        // Splitting on LF keeps any CR. Each line must stay under 255 bytes so that one read holds
        // it. Empty lines and lines starting with / are skipped here.
        for (const QByteArray &line : file.readAll().split('\n')) {
            EXPECT_LT(line.size(), 255);
            if (line.isEmpty() || line.startsWith('/'))
                continue;
            ++n;
            EXPECT_TRUE(line.startsWith(QByteArray::number(n).rightJustified(3, '0') + ' '))
                << line.constData();
        }
        EXPECT_EQ(n, 360);
    }
}

TEST(ShippedLanguageFiles, EnglishCaptionsMatchTheProgramsOwnTexts)
{
    MessageCatalog catalog;
    LoadLanguageFile(catalog, TEST_SOURCE_DIR "/data", "English");
    EXPECT_EQ(catalog.text(13), "File (&F)");
    EXPECT_EQ(catalog.text(37), "Language select (&L)");
    // Text 132 contains an ideographic space, U+3000, which must be kept as it is.
    EXPECT_EQ(catalog.text(132), QString::fromUtf8("Set the idling\u3000pulse counts."));
    EXPECT_EQ(catalog.text(242), " Stop by immediately-command or decel-stop-command");
    EXPECT_EQ(catalog.text(360), "Set the noise filter to PEL,MEL,SD,ORG,STP,INP.");
}

} // namespace
