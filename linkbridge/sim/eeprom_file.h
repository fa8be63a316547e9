#pragma once
// The simulated EEPROM's file: read only from a regular file, replaced only
// whole. Plain POSIX, so that the library needs no framework for it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim::eeprom_file {

enum class Load {
    Missing,  // nothing at the path: an erased EEPROM
    Read,     // up to `size` bytes read (a short file fills only its part)
    Unusable, // not a regular file, or it could not be read: leave it alone
};

// Never blocks on a FIFO or a device put at the path.
Load read(const std::string &path, uint8_t *bytes, std::size_t size);

// Writes a temporary file beside `path` (every write checked, flushed to the
// disk), then renames it over `path`. False when any step fails (a full disk,
// a file size limit): the old file is then left whole and the temporary
// file removed.
bool replace(const std::string &path, const uint8_t *bytes, std::size_t size);

} // namespace sim::eeprom_file
