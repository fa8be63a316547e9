#pragma once
// The one tokenizer of the command-definition file and of program source
// lines: runs of blanks and tabs separate tokens; CR, LF, NUL or the end of
// the text end the line; at most five tokens of at most 255 characters each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textscan {

inline constexpr std::size_t kMaxTokens = 5;
inline constexpr std::size_t kMaxTokenLength = 255;

struct LineTokens {
    std::vector<std::string> tokens; // at most kMaxTokens, none empty
    // A token longer than kMaxTokenLength was cut to its first 255 characters;
    // the rest of it was skipped (it never becomes a token of its own).
    bool tokenCut = false;
    // A sixth or later token was present and ignored.
    bool tokensDropped = false;

    std::size_t size() const { return tokens.size(); }
    bool empty() const { return tokens.empty(); }
    // The token at i, or "" past the last token.
    std::string_view operator[](std::size_t i) const
    {
        return i < tokens.size() ? std::string_view(tokens[i]) : std::string_view();
    }
};

LineTokens tokenizeLine(std::string_view line);

} // namespace textscan
