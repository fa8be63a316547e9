#pragma once
// seqtool's own words when the link fails while a command is under way (a
// module unplugged, its power gone): which command, the link's fault as the
// library names it, what had been done by then and what to do next, on one
// line each after the first:
//
//   seqtool eeprom: the link to the module failed: the USB bridge was unplugged (while writing P.vxj)
//     done: patterns 2, 9 written; the program not written
//     next: check the module's cable and power, then write the project again (it is written whole)

#include <QString>

// The library's reason for the last failed frame ("the USB bridge was
// unplugged"); `fallback` when it gives none.
QString linkFaultText(const QString &fallback);

void printLinkFailure(const char *command, const QString &what, const QString &done, const QString &next);
