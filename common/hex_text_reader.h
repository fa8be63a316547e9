#pragma once
// Reading a typed or stored hexadecimal text: characters are taken in order
// until the end of the text, a blank, "h" or "H" (a NUL also ends it); each
// digit 0-9, A-F, a-f shifts the value left by four bits and adds itself, and
// every other character is passed over without effect. "12 h", "12h", "0x12"
// and "1-2" all read as 0x12. The value keeps its low 32 bits, so only the
// last eight digits count; callers that want a byte take the low 8 bits.

#include <cstdint>
#include <string_view>

namespace textscan {

uint32_t readHexText(std::string_view text);

} // namespace textscan
