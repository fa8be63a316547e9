/*
 * Text helpers for the program editor that need no window. They build the lines the insert menu
 * writes, read the leading integer of a text with clamping, and search text by testing each plain
 * match against the whole-word rule.
 */
#include "program/editor_aids.h"

namespace seqprog {

namespace {

constexpr long long kNumberLimit = 999999999;

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

bool wholeWordAt(const QString &text, int at, int length)
{
    return (at == 0 || !wordChar(text[at - 1])) && (at + length >= text.size() || !wordChar(text[at + length]));
}

} // namespace

QString waitLine(const QString &value)
{
    // Joined, not formatted: "%20" would read as a placeholder.
    return QStringLiteral("WAIT  ") + value + QStringLiteral("        # WAIT ") + value + QStringLiteral("0 msec");
}

QString millisecondWaitLine(const QString &value)
{
    return QStringLiteral("WAT  %1         # WAIT %2 msec").arg(value, value);
}

QString registerLine(int r, const QString &value) { return QStringLiteral("REG%1  %2").arg(r).arg(value); }

QString jumpLine(const QString &head, const QString &label) { return head + QStringLiteral("  ") + label; }

QString labelLine(const QString &name) { return QLatin1Char(':') + name; }

QString patternLine(int n, bool staEdge, const QString &comment)
{
    const QString head = (staEdge ? QLatin1Char('S') : QLatin1Char('P')) + QString::number(n);
    // The padding puts the remark in one column for one- and two-digit numbers: "P5" plus 16
    // blanks and "P12" plus 15 blanks both reach 18 characters.
    return head + QString(n <= 9 ? 16 : 15, QLatin1Char(' ')) + QStringLiteral("# ") + comment;
}

long long readLeadingInteger(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // Clamping at every digit keeps value*10+digit far below the long long limit, so a long run of
    // digits reads 999999999; " -12ab" reads -12.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(kNumberLimit, value * 10 + (text[i].unicode() - u'0'));
    return negative ? -value : value;
}

int findText(const QString &text, const QString &what, int from, const FindOptions &options)
{
    if (what.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int n = int(what.size());
    // Down tests every match from `from` on, overlapping ones included. Up starts at from-n so a
    // match ends at or before `from`: in "ab ab", "ab" from 4 finds 0 and from 5 finds 3. Up
    // returns nothing when `from` is below n, and stops at index 0, because Qt reads a negative
    // start as an offset from the end.
    if (options.down) {
        for (qsizetype at = text.indexOf(what, std::max(0, from), cs); at >= 0; at = text.indexOf(what, at + 1, cs))
            if (!options.wholeWord || wholeWordAt(text, int(at), n))
                return int(at);
        return -1;
    }
    // Up: the match must lie wholly before the start point.
    for (qsizetype at = text.lastIndexOf(what, std::min<qsizetype>(from - n, text.size()), cs); at >= 0 && from - n >= 0;
         at = at > 0 ? text.lastIndexOf(what, at - 1, cs) : -1)
        if (!options.wholeWord || wholeWordAt(text, int(at), n))
            return int(at);
    return -1;
}

} // namespace seqprog
