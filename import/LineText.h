#pragma once

// Makes the text of one field of the reference file from what an input holds: Windows-1252 or
// UTF-8. Nothing else is ever written into a line: every control character (CR, LF,
// TAB, Ctrl-Z, ...) becomes a space, the text is trimmed of spaces and no-break spaces at both
// ends, and a character that Windows-1252 lacks becomes '?', which it counts.

#include <cstddef>
#include <string>
#include <string_view>

class LineText {
public:
    std::string FromAnsi(std::string_view ansi);
    // Invalid UTF-8 counts as a character without a form, byte by byte.
    std::string FromUtf8(std::string_view utf8);

    // What a message may show of a text already made a field: its start, in UTF-8.
    static std::string Shown(std::string_view field);

    // How many characters became '?' so far.
    std::size_t Replaced() const { return Replaced_; }

private:
    void Append(std::string& text, char32_t codePoint);
    static std::string Trimmed(std::string text);

    std::size_t Replaced_ = 0;
};
