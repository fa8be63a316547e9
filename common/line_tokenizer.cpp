/*
 * Splits one line into at most five tokens separated by blanks or tabs, cutting each token to 255
 * characters and flagging whatever was cut or dropped.
 */
#include "common/line_tokenizer.h"

namespace textscan {

namespace {
bool endsLine(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool separates(char c) { return c == ' ' || c == '\t'; }
} // namespace

LineTokens tokenizeLine(std::string_view line)
{
    LineTokens result;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && separates(line[i]))
            ++i;
        if (i >= n || endsLine(line[i]))
            break;
        const std::size_t start = i;
        while (i < n && !separates(line[i]) && !endsLine(line[i]))
            ++i;
        // This check comes after the token's end is scanned, so tokensDropped is set only when a
        // sixth token really follows; trailing blanks alone do not set it.
        if (result.tokens.size() == kMaxTokens) {
            result.tokensDropped = true;
            break;
        }
        std::size_t length = i - start;
        if (length > kMaxTokenLength) {
            length = kMaxTokenLength;
            result.tokenCut = true;
        }
        result.tokens.emplace_back(line.substr(start, length));
    }
    return result;
}

} // namespace textscan
