#include "linkbridge/wire_trace.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace linkbridge::wire_trace {

namespace detail {
std::FILE *file = nullptr;

namespace {
void writeTimestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long millis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::fprintf(file, "%02d:%02d:%02d.%03ld ", local.tm_hour, local.tm_min, local.tm_sec, millis);
}
} // namespace

void logBytes(const char *direction, const uint8_t *data, uint32_t count, long accepted)
{
    writeTimestamp();
    if (accepted >= 0 && static_cast<uint32_t>(accepted) != count)
        std::fprintf(file, "%s %u (accepted %ld):", direction, count, accepted);
    else
        std::fprintf(file, "%s %u:", direction, count);
    std::string hex;
    hex.reserve(count * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < count; ++i) {
        hex += ' ';
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 0x0F];
    }
    std::fprintf(file, "%s\n", hex.c_str());
    std::fflush(file);
}

void logNote(const char *text)
{
    writeTimestamp();
    std::fprintf(file, "-- %s\n", text);
    std::fflush(file);
}
} // namespace detail

void configure()
{
    if (detail::file) {
        std::fclose(detail::file);
        detail::file = nullptr;
    }
    const char *path = std::getenv("LINKBRIDGE_TRACE");
    if (path && *path)
        detail::file = std::fopen(path, "a");
}

namespace {
// The trace is on from the moment the library is loaded.
const bool configuredAtLoad = (configure(), true);
} // namespace

} // namespace linkbridge::wire_trace
