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
        std::this_thread::yield();
}

void waitUntil(int64_t time)
{
    while (now() < time)
        idle();
}

void install(std::function<int64_t()> nowFunction, std::function<void()> idleFunction)
{
    installedNow = std::move(nowFunction);
    installedIdle = std::move(idleFunction);
}

} // namespace linkbridge::link_clock
