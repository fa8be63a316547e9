#pragma once
// One write into every module attached, all at once: a production line
// programs a whole rack with one command. Each module gets its own seqtool
// process (the link library drives one module per process), chosen with
// --bridge; the result of each is printed as one JSON array.

#include "module_link.h"

#include <QString>
#include <QStringList>

enum class EveryModuleAction { Write, Compare };

// Runs `seqtool eeprom ARGUMENTS --bridge SELECTOR` for every module listed
// (the simulated ones when `simulate` is a chip address), all at once, and
// prints on standard output one object per module: serial, port, result,
// exit (the process's status) and message (its last line). A write's result
// is "written" or "failed"; a compare's "same", "different" or "failed",
// followed by the members of the comparison the process printed. Each
// process's messages go to standard error, led by its selector. 0 when every
// module was written (or is the same); 1 when one failed or none is
// attached; for a compare 4 when none failed and one differs; 2 when the
// simulated modules were refused (printed as printRefusal does). --wait in
// `link` goes to every process.
int everyModule(EveryModuleAction action, const QStringList &arguments, const LinkOptions &link);

// The one JSON object --every-module prints when it refuses before any module
// is touched (a bad file, a refused LINKBRIDGE_SIM_MODULES): result
// "refused", exit 2 and the message. Returns 2.
int printRefusal(const QString &message);
