#pragma once
// Ctrl+C (SIGINT) and a polite kill (SIGTERM) while a command talks to a
// module: instead of ending the process in the middle of a frame (a chip left
// moving, a half-saved EEPROM file), they set a flag that the command looks at
// between its steps, and the command ends in its own words with exit status
// 130.

#include <atomic>

// Set by SIGINT or SIGTERM while an InterruptScope lasts.
std::atomic<bool> &interruptionFlag();

// Takes SIGINT and SIGTERM for its lifetime (the flag cleared first); the
// previous handlers come back afterwards. `onSignal`, when given, is called
// from the handler as well (it must be async-signal-safe).
class InterruptScope {
public:
    explicit InterruptScope(void (*onSignal)() = nullptr);
    ~InterruptScope();
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;
};
