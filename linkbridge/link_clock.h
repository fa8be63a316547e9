#pragma once
// The one clock the link's waits and the simulated bridge's USB timing share.
// Tests install a clock of their own, so that a wait of many milliseconds
// (a latency timer, a time-out) runs in no time and always the same way.

#include <cstdint>
#include <functional>

namespace linkbridge::link_clock {

// Monotonic time in nanoseconds.
int64_t now();
// Called by a wait loop that has nothing to do: lets a little time pass
// (sleeps half a millisecond on the steady clock).
void idle();
// Sleeps until now() reaches `time`: on the steady clock one sleep of the
// thread, on an installed clock through its idle function.
void sleepUntil(int64_t time);

// Replaces now() and idle(); empty functions go back to the steady clock.
void install(std::function<int64_t()> now, std::function<void()> idle);

inline constexpr int64_t Millisecond = 1'000'000;

} // namespace linkbridge::link_clock
