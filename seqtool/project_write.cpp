/*
 * Writes an EEPROM job on a link that is already open, and reports how far it got. Patterns in use
 * are queued in patternsLeft and written one at a time. The program image follows, then an
 * optional read-back. Each step is announced to the progress callback before it runs. One
 * WriteReport carries the state throughout: its result moves from "written" to "failed" or
 * "interrupted". The two pattern lists and the program field then feed doneText for the messages
 * and writeReportJson for the output. ToolTransferUi keeps the transfers' last message, which
 * becomes the link fault when a transfer fails.
 */
#include "project_write.h"
#include "eeprom_address.h"

#include "failure_report.h"

#include "linkbridge/linkbridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

namespace {

// Joins the numbers with ", ", so {2, 9} gives "2, 9" and an empty list gives an empty text.
QString numbers(const QList<int> &list)
{
    QStringList texts;
    for (int n : list)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

// Uses the plural only for more than one entry: {11} gives "pattern 11", {2, 9} gives "patterns 2,
// 9".
QString patternsText(const QList<int> &list)
{
    return QStringLiteral("pattern%1 %2").arg(list.size() > 1 ? "s" : "", numbers(list));
}


} // namespace

// Every message is recorded, even when nothing is printed, because linkFailed and the verify
// failure take their text from lastMessage.
void ToolTransferUi::showMessage(const QString &text)
{
    lastMessage = text;
    if (prefix_)
        std::fprintf(stderr, "%s%s\n", prefix_, text.toLocal8Bit().constData());
}

// A number the catalog has no text for reads as "(message N)" instead of an empty string.
QString ToolTransferUi::languageText(int n) const
{
    const QString &t = catalog_.text(n);
    return t.isEmpty() ? QStringLiteral("(message %1)").arg(n) : t;
}

WriteReport writeProjectOnOpenLink(const eeprom::EepromImage &job, bool verify, ToolTransferUi &ui,
                                   const std::atomic<bool> *interrupt, const WriteProgress &progress)
{
    // Lives for the whole function, so every return below passes through its destructor. The
    // header states that device address 0 is in use meanwhile and the previous address comes back
    // afterwards.
    EepromAddress address;
    WriteReport r;
    const auto interrupted = [interrupt] { return interrupt && interrupt->load(); };
    // Only patterns for which PatternInUse holds are queued, in ascending index order. A job
    // without patterns leaves both lists empty.
    if (job.patterns)
        for (int n = 0; n < pattern::kPatternCount; ++n)
            if (pattern::PatternInUse(job.table[n]))
                r.patternsLeft << n;
    // "not-written" marks the program as pending, so doneText lists it as not written if the work
    // stops first. Without a program it stays "none" and is never mentioned.
    if (job.program)
        r.program = QStringLiteral("not-written");
    // With three patterns in use, a program and verify, total is 3 + 1 + 1 = 5. done counts the
    // steps announced so far.
    const int total = int(r.patternsLeft.size()) + (job.program ? 1 : 0) + (verify ? 1 : 0);
    int done = 0;
    // Reports before counting, so the first pattern is announced as 0 of 5 and the read-back as 4
    // of 5.
    const auto step = [&](const QString &what) {
        if (progress)
            progress(done, total, what);
        ++done;
    };
    // Only called just after a transfer failed, when the UI's last message holds that transfer's
    // complaint.
    const auto linkFailed = [&] {
        r.result = QStringLiteral("failed");
        r.linkFault = linkFaultText(ui.lastMessage);
    };

    // Checked before each pattern, so an interruption only ever ends the loop between two
    // patterns, never inside one.
    while (!r.patternsLeft.isEmpty() && !interrupted()) {
        const int n = r.patternsLeft.first();
        step(QStringLiteral("pattern %1").arg(n));
        // The progress callback may take time; a flag set meanwhile still stops before the write
        // begins.
        if (interrupted())
            break; // told of while the step was announced
        // The same procedure as a whole table, one pattern at a time.
        pattern::PatternTable one{};
        // Only entry n is copied; every other entry of the table stays value-initialised.
        one[n] = job.table[n];
        // A nonzero result is a failure. The pattern is left at the head of patternsLeft, so it is
        // reported as not written.
        if (eeprom::writeDefinedPatterns(ui, one, false) != 0) {
            linkFailed();
            break;
        }
        // A pattern moves to patternsWritten only after its write succeeded.
        r.patternsWritten << r.patternsLeft.takeFirst();
    }
    if (r.result == QLatin1String("written") && job.program && !interrupted())
        step(QStringLiteral("program"));
    // The same test as just above, repeated after the announcement, so an interruption raised
    // during the callback skips the program write.
    if (r.result == QLatin1String("written") && job.program && !interrupted()) {
        const int result = eeprom::writeProgramBytes(ui, job.image);
        if (result == eeprom::ProgramWritten) {
            r.program = QStringLiteral("written");
        } else {
            // A busy or write-protected EEPROM leaves the program "not-written", since nothing of
            // it reached the chip. Any other failure counts as cut off. Both end the job as a link
            // failure.
            if (result != eeprom::ProgramEepromBusy && result != eeprom::ProgramNotWriteEnabled)
                r.program = QStringLiteral("failed");
            linkFailed();
        }
    }
    // Only a report that still says "written" becomes "interrupted"; a failure that coincides with
    // an interruption stays "failed".
    if (r.result == QLatin1String("written") && interrupted()) {
        r.result = QStringLiteral("interrupted");
        r.message = QStringLiteral("interrupted: ") + doneText(r);
        return r;
    }
    if (r.result != QLatin1String("written")) {
        // For example: "the link to the module failed: FAULT; pattern 2 written; patterns 9, 11
        // and the program not written".
        r.message = QStringLiteral("the link to the module failed: %1; %2").arg(r.linkFault, doneText(r));
        return r;
    }
    if (verify) {
        step(QStringLiteral("verify"));
        if (interrupted()) {
            r.result = QStringLiteral("interrupted");
            r.message = QStringLiteral("interrupted: ") + doneText(r) + QStringLiteral("; not verified");
            return r;
        }
        // The read-back covers the whole job. Because of the short-circuit, the program is not
        // read once the patterns differ. The message is whatever the verify step last showed.
        if ((job.patterns && !eeprom::verifyPatterns(ui, job.table)) ||
            (job.program && !eeprom::verifyProgram(ui, job.image))) {
            r.result = QStringLiteral("failed");
            r.message = ui.lastMessage;
            return r;
        }
        r.verified = true;
    }
    // A closing call with done equal to total and an empty step name tells the caller the work is
    // complete.
    if (progress)
        progress(total, total, QString());
    ui.showMessage(ui.languageText(2));
    return r;
}

// Example: written {2, 9}, left {11}, program "not-written" gives "patterns 2, 9 written; pattern
// 11 and the program not written". A "failed" program is listed as "the program (cut off)". With
// nothing on either side the text is "nothing written".
QString doneText(const WriteReport &r)
{
    QStringList done, notDone;
    if (!r.patternsWritten.isEmpty())
        done << patternsText(r.patternsWritten);
    if (!r.patternsLeft.isEmpty())
        notDone << patternsText(r.patternsLeft);
    if (r.program == QLatin1String("written"))
        done << QStringLiteral("the program");
    else if (r.program == QLatin1String("failed"))
        notDone << QStringLiteral("the program (cut off)");
    else if (r.program == QLatin1String("not-written"))
        notDone << QStringLiteral("the program");
    QStringList parts;
    if (!done.isEmpty())
        parts << done.join(QStringLiteral(" and ")) + QStringLiteral(" written");
    if (!notDone.isEmpty())
        parts << notDone.join(QStringLiteral(" and ")) + QStringLiteral(" not written");
    return parts.isEmpty() ? QStringLiteral("nothing written") : parts.join(QStringLiteral("; "));
}

// patternsLeft and linkFault are not part of the object, and an empty message becomes null.
// QJsonObject keeps its keys sorted, which gives the order shown in the header; Compact puts it on
// one line with no newline.
QByteArray writeReportJson(const WriteReport &r)
{
    QJsonArray written;
    for (int n : r.patternsWritten)
        written.append(n);
    const QJsonObject o{{"result", r.result},
                        {"patterns_written", written},
                        {"program", r.program},
                        {"verified", r.verified},
                        {"message", r.message.isEmpty() ? QJsonValue() : QJsonValue(r.message)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
