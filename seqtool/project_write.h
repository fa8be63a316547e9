#pragma once
// What `seqtool eeprom write` does once the link to the module is open,
// shared with the scripting library (libseqtool): the patterns in use are
// written one at a time, then the program image, then (when asked) both are
// read back and compared. An interruption ends it between two patterns, so
// that a page is never cut off; a failure of the link ends it where it
// happened. The report says what was written.

#include "eeprom/eeprom_transfers.h"
#include "eeprom/project_image.h"
#include "i18n/message_catalog.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

struct WriteReport {
    QString result = QStringLiteral("written");  // "written", "failed", "interrupted"
    QList<int> patternsWritten;
    QList<int> patternsLeft;                       // in use and not written
    QString program = QStringLiteral("none");      // "written", "failed" (cut off), "not-written", "none"
    bool verified = false;                         // read back and found the same
    QString message;                               // what failed, "" when nothing did
    QString linkFault;                             // the link's fault when the link failed, else ""
};

// The transfers' messages: recorded (the last one) and, with a prefix,
// printed on standard error.
class ToolTransferUi : public eeprom::TransferUi {
public:
    ToolTransferUi(const MessageCatalog &catalog, const char *printPrefix) : catalog_(catalog), prefix_(printPrefix) {}
    void showMessage(const QString &text) override;
    void showProgress(const QString &) override {}
    void hideProgress() override {}
    void letEventsRun() override {} // no event loop to serve
    QString languageText(int n) const override;
    QString lastMessage;

private:
    const MessageCatalog &catalog_;
    const char *prefix_; // nullptr: nothing printed
};

// Called before each step: `done` of `total` steps (each pattern, the
// program, the read-back), `step` naming the next ("pattern 3", "program",
// "verify").
using WriteProgress = std::function<void(int done, int total, const QString &step)>;

// The EEPROM is addressed at device address 0 while it runs; the address in
// use before comes back after.
WriteReport writeProjectOnOpenLink(const eeprom::EepromImage &job, bool verify, ToolTransferUi &ui,
                                   const std::atomic<bool> *interrupt, const WriteProgress &progress = {});

// "patterns 2, 9 written; pattern 11 and the program not written"
QString doneText(const WriteReport &report);

// {"message":M,"patterns_written":[...],"program":P,"result":R,"verified":B}
QByteArray writeReportJson(const WriteReport &report);
