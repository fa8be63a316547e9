#pragma once
// Sub-commands of seqtool; each returns the process exit status
// (0 success, 1 failure of the work itself, 2 bad usage or unreadable input;
// simulate and run add 3, see their --help).
// argv[0] is the sub-command's name.
int runProfileCommand(int argc, char **argv);
int runAssembleCommand(int argc, char **argv);
int runSimulateCommand(int argc, char **argv);
int runEepromCommand(int argc, char **argv);
int runListCommand(int argc, char **argv);
int runRunCommand(int argc, char **argv);
