#pragma once
// Shared by the fuzz targets: the input as a QByteArray, and a check that
// ends the run (and so makes libFuzzer keep the input) when a round trip
// through a writer and its reader does not hold.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray input(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline void require(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

} // namespace fuzz
