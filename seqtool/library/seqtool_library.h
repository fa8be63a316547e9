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
 * (unchecked), 4 a checked run failed, 130 interrupted by
 * SeqtoolInterrupt. */
SEQTOOL_API int SeqtoolRunProject(const char *projectPath, double timeoutSeconds, int check, double toleranceMs,
                                  double tolerancePercent);

/* Writes the project's patterns in use and program image into the module's
 * EEPROM, as `seqtool eeprom write` does, then with verify != 0 reads both
 * back and compares them. progress, when not NULL, is called before each
 * step (done of total steps; step "pattern N", "program" or "verify") and
 * once at the end (done == total, step ""), with `context`. 0 written
 * (and verified), 1 the link failed or the read-back differs, 2 the
 * project's files are missing or bad (nothing sent), 130 interrupted by
 * SeqtoolInterrupt between two patterns. Its JSON: {"message", "patterns_written",
 * "program", "result", "verified"}. */
typedef void (*SeqtoolProgress)(int done, int total, const char *step, void *context);
SEQTOOL_API int SeqtoolWriteProject(const char *projectPath, int verify, SeqtoolProgress progress,
                                    void *context);

/* Asks the run or the write in progress (or the next one, when called
 * before it began) to end as "interrupted": a run stops the chip as seqtool
 * run does on Ctrl+C, a write ends between two patterns; either returns 130
 * with its JSON so far. Safe from any thread and from a signal handler; each
 * run or write forgets an earlier request when it starts. */
SEQTOOL_API void SeqtoolInterrupt(void);

/* The JSON of the last call (UTF-8), "" when it printed none. */
SEQTOOL_API const char *SeqtoolLastJson(void);
/* The reason of the last call's failure (UTF-8), "" when none. */
SEQTOOL_API const char *SeqtoolLastMessage(void);

#ifdef __cplusplus
}
#endif

#endif
