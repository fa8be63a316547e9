/*
 * Appends timestamped hexadecimal trace lines to the file LINKBRIDGE_TRACE names. The file pointer
 * is atomic so the inline hooks can test it without locking; one mutex serializes opening, closing
 * and writing. Each line is built in full before the lock is taken, then written and flushed.
 */
#include "linkbridge/wire_trace.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace linkbridge::wire_trace {

namespace detail {
std::atomic<std::FILE *> file{nullptr};

namespace {
// Guards the file: opening, closing and every line.
std::mutex &fileLock()
{
    static std::mutex lock;
    return lock;
}

std::string timestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The epoch count in milliseconds, modulo 1000, gives the fraction of the current second.
    const long millis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld ", local.tm_hour, local.tm_min, local.tm_sec, millis);
    return text;
}

std::string tagged(const char *tag)
{
    // A null or empty tag adds no brackets.
    return tag && *tag ? std::string("[") + tag + "] " : std::string();
}

void writeLine(const std::string &line)
{
    const std::lock_guard<std::mutex> hold(fileLock());
    // Loaded again under the lock: configure may have closed the file after the caller's on()
    // test.
    if (std::FILE *f = file.load()) {
        std::fputs(line.c_str(), f);
        std::fflush(f);
    }
}
} // namespace

void logBytes(const char *tag, const char *direction, const uint8_t *data, uint32_t count, long accepted)
{
    std::string line = timestamp() + tagged(tag) + direction + " " + std::to_string(count);
    // accepted is -1 for reads; a write is noted only when it differs, e.g. "TX 10 (accepted 4):".
    if (accepted >= 0 && static_cast<uint32_t>(accepted) != count)
        line += " (accepted " + std::to_string(accepted) + ")";
    line += ":";
    // Three characters per byte plus the newline.
    line.reserve(line.size() + count * 3 + 1);
    static const char digits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < count; ++i) {
        line += ' ';
        line += digits[data[i] >> 4];
        line += digits[data[i] & 0x0F];
    }
    line += '\n';
    writeLine(line);
}

void logNote(const char *tag, const char *text)
{
    writeLine(timestamp() + tagged(tag) + "-- " + text + "\n");
}
} // namespace detail

void configure()
{
    const std::lock_guard<std::mutex> hold(detail::fileLock());
    // Set to null before closing, so hooks see the trace off before the old file goes.
    if (std::FILE *old = detail::file.exchange(nullptr))
        std::fclose(old);
    const char *path = std::getenv("LINKBRIDGE_TRACE");
    if (path && *path)
        detail::file.store(std::fopen(path, "a"));
}

namespace {
// The trace is on from the moment the library is loaded.
const bool configuredAtLoad = (configure(), true);
} // namespace

} // namespace linkbridge::wire_trace
