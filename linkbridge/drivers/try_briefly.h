#pragma once
// A claim that fails only for the instant another program tests it (its
// listing probing whether the module is in use) is tried again a few times
// before it counts as refused.

#include <chrono>
#include <thread>

namespace linkbridge {

// Calls `attempt` up to `tries` times, `pause` apart, for as long as
// `passing(result)` says its failure may be gone a moment later.
template <typename Attempt, typename Passing>
auto tryBriefly(int tries, std::chrono::milliseconds pause, Attempt attempt, Passing passing)
{
    for (int i = 1;; ++i) {
        auto result = attempt();
        if (i == tries || !passing(result))
            return result;
        std::this_thread::sleep_for(pause);
    }
}

// How often and how far apart a claim is tried before the bridge or the
// simulated module counts as held by another program.
inline constexpr int kClaimTries = 5;
inline constexpr std::chrono::milliseconds kClaimPause{10};

} // namespace linkbridge
