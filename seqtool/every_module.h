#pragma once
// One write into every module attached, all at once: a production line
// programs a whole rack with one command. Each module gets its own seqtool
// process (the link library drives one module per process), chosen with
// --bridge; the result of each is printed as one JSON array.

#include <QStringList>

// Runs `seqtool eeprom ARGUMENTS --bridge SELECTOR` for every module listed
// (the simulated ones when `simulate` is a chip address), all at once, and
// prints on standard output one object per module: serial, port, result
// ("written" or "failed"), exit (the process's status) and message (its
// last line). Each process's messages go to standard error, led by its
// selector. 0 when every module was written; 1 when one failed or none is
// attached.
int writeEveryModule(const QStringList &arguments, int simulate);
