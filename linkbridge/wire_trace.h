#pragma once
// Wire trace for debugging a real module: when LINKBRIDGE_TRACE names a file,
// every frame written and every byte read is appended to it as hexadecimal
// with a millisecond timestamp. When it is off, each hook is one pointer test.

#include <cstdint>
#include <cstdio>

namespace linkbridge::wire_trace {

namespace detail {
extern std::FILE *file;
void logBytes(const char *direction, const uint8_t *data, uint32_t count, long accepted);
void logNote(const char *text);
} // namespace detail

// Reads LINKBRIDGE_TRACE again (InitUsb calls this, so a change of the
// variable takes effect at the next open). An empty or unset variable, or a
// file that cannot be opened, turns the trace off.
void configure();

inline bool on()
{
    return detail::file != nullptr;
}

inline void sent(const uint8_t *data, uint32_t count, uint32_t accepted)
{
    if (detail::file)
        detail::logBytes("TX", data, count, static_cast<long>(accepted));
}

inline void received(const uint8_t *data, uint32_t count)
{
    if (detail::file && count > 0)
        detail::logBytes("RX", data, count, -1);
}

inline void note(const char *text)
{
    if (detail::file)
        detail::logNote(text);
}

} // namespace linkbridge::wire_trace
