#pragma once
// The numbered texts of the current interface language.
//
// A language file holds 360 texts in a fixed order; text N is shown wherever
// the program needs "language text N". Loading reads the file the way the
// program always has: line by line, at most 255 bytes per read (a longer line
// is read as several lines), skipping comment lines ("/" first) and empty
// lines, with at most 100 reads spent on each text. The first four characters
// of a text line are a line label and not part of the text.

#include <QByteArray>
#include <QString>
#include <array>

class MessageCatalog {
public:
    static constexpr int kTextCount = 360;

    // Language text n (1..360); an empty text for any other n.
    const QString &text(int n) const;
    void setText(int n, const QString &text);

private:
    std::array<QString, kTextCount> texts_;
};

// How a load went. The last text (360) decides whether a file is illegal:
// a text that needed too many reads means the file is short or malformed.
struct LanguageLoadResult {
    bool opened = false;     // the file could be read at all
    int textsFilled = 0;     // entries that received a text in this load
    int lastTextReads = 0;   // reads spent on text 360 (101 when it gave up)
    bool lastTextGaveUp = false;

    // At start-up the file counts as illegal when text 360 needed 100 reads
    // or more; after a choice from the language menu only when it gave up.
    bool illegalAtStartUp() const { return !opened || lastTextReads >= 100; }
    bool illegalAfterMenuChoice() const { return !opened || lastTextGaveUp; }
};

// Fills the catalog from the bytes of a language file. Entries the file does
// not supply keep their previous text. Texts 1 and 259..268 receive their
// message identifier ("M0019 : ", "M0007 : ", ...) in front.
LanguageLoadResult LoadLanguageText(MessageCatalog &catalog, const QByteArray &fileBytes);

// Reads a language file from a path. When the file cannot be read the
// catalog is left as it was and the result says !opened.
LanguageLoadResult LoadLanguageFile(MessageCatalog &catalog, const QString &path);

// Reads "<startDir>/Language/<language>.mes" (the folder name in any case).
LanguageLoadResult LoadLanguageFile(MessageCatalog &catalog, const QString &startDir,
                                    const QString &language);

// The message identifier put in front of text n on loading, or an empty
// string when the text has none.
QString MessageIdentifierPrefix(int n);
