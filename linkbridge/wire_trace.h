#pragma once
// Wire trace for debugging a real module: when LINKBRIDGE_TRACE names a file,
// every frame written and every byte read is appended to it as hexadecimal
// with a millisecond timestamp. When it is off, each hook is one test of an
// atomic pointer. Lines of a handle's link (handle API) carry its tag after
// the timestamp ("[SIM2] TX 10: ..."); the process's own link has none. Each
// line is written whole, so links on several threads never mix their lines.

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace linkbridge::wire_trace {

namespace detail {
extern std::atomic<std::FILE *> file;
void logBytes(const char *tag, const char *direction, const uint8_t *data, uint32_t count, long accepted);
void logNote(const char *tag, const char *text);
} // namespace detail

// Reads LINKBRIDGE_TRACE again (InitUsb calls this, so a change of the
// variable takes effect at the next open). An empty or unset variable, or a
// file that cannot be opened, turns the trace off.
void configure();

inline bool on()
{
    return detail::file.load(std::memory_order_relaxed) != nullptr;
}

inline void sent(const char *tag, const uint8_t *data, uint32_t count, uint32_t accepted)
{
    if (on())
        detail::logBytes(tag, "TX", data, count, static_cast<long>(accepted));
}

inline void received(const char *tag, const uint8_t *data, uint32_t count)
{
    if (on() && count > 0)
        detail::logBytes(tag, "RX", data, count, -1);
}

inline void note(const char *tag, const char *text)
{
    if (on())
        detail::logNote(tag, text);
}

inline void sent(const uint8_t *data, uint32_t count, uint32_t accepted) { sent("", data, count, accepted); }
inline void received(const uint8_t *data, uint32_t count) { received("", data, count); }
inline void note(const char *text) { note("", text); }

} // namespace linkbridge::wire_trace
