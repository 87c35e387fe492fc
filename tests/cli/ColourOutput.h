#pragma once

// The colour sequences morvane-find writes, for the tests that read them: an expected line is
// written with its matches between braces, and output is stripped back to its plain bytes.

#include <string>
#include <string_view>

namespace ColourOutput {

inline constexpr std::string_view MatchStart = "\x1b[01;31m\x1b[K";
inline constexpr std::string_view ListNameStart = "\x1b[35m\x1b[K";
inline constexpr std::string_view End = "\x1b[m\x1b[K";

// An output line from its plain form with each match between { and }: its list name (the text
// before the first TAB) in its colour, the braces as a match's sequences.
inline std::string Coloured(std::string_view marked) {
    const std::size_t tab = marked.find('\t');
    std::string line =
        std::string(ListNameStart) + std::string(marked.substr(0, tab)) + std::string(End);
    for (const char c : marked.substr(tab)) {
        if (c == '{') {
            line += MatchStart;
        } else if (c == '}') {
            line += End;
        } else {
            line += c;
        }
    }
    return line;
}

// The output without its colour sequences: every ESC that reaches the output starts one, as
// the data's own are escaped.
inline std::string Stripped(std::string_view output) {
    std::string plain;
    for (std::size_t at = 0; at < output.size();) {
        if (output[at] != '\x1b') {
            plain += output[at++];
            continue;
        }
        at = output.find('m', at); // ESC [ ... m
        if (at == std::string_view::npos) {
            break; // a sequence cut off: not stripped to plain, which the test then shows
        }
        if (output.substr(at + 1, 3) == "\x1b[K") {
            at += 3;
        }
        ++at;
    }
    return plain;
}

} // namespace ColourOutput
