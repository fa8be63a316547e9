/*
 * Supplies monotonic time and waiting for the link, and tests can swap in their own now and idle
 * functions through install. now and sleepUntil check only whether a now function is installed
 * when choosing between it and the steady clock.
 */
#include "linkbridge/link_clock.h"

#include <chrono>
#include <thread>

namespace linkbridge::link_clock {

namespace {
std::function<int64_t()> installedNow;
std::function<void()> installedIdle;
} // namespace

int64_t now()
{
    if (installedNow)
        return installedNow();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void idle()
{
    if (installedIdle)
        installedIdle();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

void sleepUntil(int64_t time)
{
    if (installedNow) {
        // An installed clock advances only as idle is called, so the wait loops over idle instead
        // of sleeping the thread until a steady-clock time.
        while (now() < time)
            idle();
        return;
    }
    // Waits cost no processor time: the thread sleeps until the moment.
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(time)));
}

void install(std::function<int64_t()> nowFunction, std::function<void()> idleFunction)
{
    installedNow = std::move(nowFunction);
    installedIdle = std::move(idleFunction);
}

} // namespace linkbridge::link_clock
