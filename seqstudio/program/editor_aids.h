#pragma once
// The program editor's aids that need no window: the lines the insert menu
// writes, the input box's number reading and the find function.

#include <QString>

namespace seqprog {

// Insert-menu lines; `value` is the input box's whole text.
QString waitLine(const QString &value);            // "WAIT  v        # WAIT v0 msec"
QString millisecondWaitLine(const QString &value); // "WAT  v         # WAIT v msec"
QString registerLine(int r, const QString &value); // "REGr  v"
// "JNZ REGr  label", "JMP  label", "JPI  label": `head` is the mnemonic part.
QString jumpLine(const QString &head, const QString &label);
QString labelLine(const QString &name); // ":name"
// "Pn" or "Sn" (STA_edge), blanks up to the remark column, "# " and the
// pattern's comment.
QString patternLine(int n, bool staEdge, const QString &comment);

// The input box's number: leading blanks, an optional sign and the leading
// digits; a text without leading digits reads 0. Clamped to +-999999999.
long long readLeadingInteger(const QString &text);

struct FindOptions {
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// Where `what` is found in `text` searching from `from`: down, the first
// match at or after it; up, the last match that ends at or before it.
// A whole word is not preceded or followed by a letter, digit or "_".
// -1 when there is none (or `what` is empty).
int findText(const QString &text, const QString &what, int from, const FindOptions &options);

} // namespace seqprog
