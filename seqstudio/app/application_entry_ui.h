#pragma once
// The whole of seqstudio's run: its options, the Qt application, the main
// window in the start folder or the per-user folder, the simulated module
// when asked for, Ctrl+C and SIGTERM, the event loop and the exit status.
// The program's main() is this call; a test program that drives the real
// windows makes the same call and attaches its driver to the shown window.

#include <functional>

class MainWindow;

// Called once, right after the main window is first shown (its start-up is
// queued then and runs next); a caller may queue its own work from here.
using MainWindowShown = std::function<void(MainWindow &)>;

// Runs seqstudio with the program's arguments and returns its exit status.
// Without onShown the program runs as started by a user.
int runSeqstudio(int argc, char **argv, const MainWindowShown &onShown = {});
