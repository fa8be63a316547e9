/* libseqtool: what `seqtool eeprom compare` and `seqtool run --check` do, on
 * the link the caller opened with liblinkbridge (InitUsb, InitUsbBySelector or
 * the simulated module) in the same process. Nothing here opens or closes the
 * link; the device address in use is put back after a compare.
 *
 * Each call returns the exit status the seqtool command gives and keeps its
 * JSON (SeqtoolLastJson) and the reason of a failure (SeqtoolLastMessage)
 * until the next call. One thread at a time, as liblinkbridge itself. */
#ifndef SEQTOOL_LIBRARY_H
#define SEQTOOL_LIBRARY_H

#ifdef __cplusplus
extern "C" {
#endif

#define SEQTOOL_API __attribute__((visibility("default")))

/* Compares the module's EEPROM with the project: 0 same, 4 different,
 * 1 the EEPROM could not be read, 2 the project's files are missing or bad
 * (the module is not touched). */
SEQTOOL_API int SeqtoolCompareEeprom(const char *projectPath);

/* Runs the project's program on the module in real simulation. check != 0
 * judges it with the tolerances (ms, percent of the planned duration).
 * 0 halted (passed), 1 the chip not found or the link lost, 2 the project's
 * files are missing or bad or its program does not assemble (nothing sent;
 * seqtool run gives 1 for the latter), 3 time-out or end of image
 * (unchecked), 4 a checked run failed. */
SEQTOOL_API int SeqtoolRunProject(const char *projectPath, double timeoutSeconds, int check, double toleranceMs,
                                  double tolerancePercent);

/* The JSON of the last call (UTF-8), "" when it printed none. */
SEQTOOL_API const char *SeqtoolLastJson(void);
/* The reason of the last call's failure (UTF-8), "" when none. */
SEQTOOL_API const char *SeqtoolLastMessage(void);

#ifdef __cplusplus
}
#endif

#endif
