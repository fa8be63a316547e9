/*
 * Turns typed hexadecimal text into a register value by folding one digit at a time into a 32-bit
 * accumulator.
 */
#include "common/hex_text_reader.h"

namespace textscan {

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

uint32_t readHexText(std::string_view text)
{
    uint32_t value = 0;
    for (char c : text) {
        if (c == ' ' || c == 'h' || c == 'H' || c == '\0')
            break;
        const int digit = hexDigit(c);
        // The shift by four drops the top nibble, so "123456789" reads as 0x23456789.
        if (digit >= 0)
            value = (value << 4) | uint32_t(digit);
    }
    return value;
}

} // namespace textscan
