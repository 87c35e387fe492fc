/*
 * Converts one field of an input into the Windows-1252 text of a line. UTF-8 input is decoded
 * character by character through Append, while Windows-1252 input is checked byte by byte, and
 * both paths end in Trimmed. Replaced_ is shared by every call on the same object, so it counts
 * the '?' substitutions of all fields converted so far.
 */
#include "LineText.h"

#include "Ansi.h"
#include "Utf8.h"

namespace {

constexpr char Space = ' ';

// The C0 range, DEL, the C1 range, and the two Unicode separators all become a space.
bool IsControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
           codePoint == 0x2029; // the line and paragraph separators
}

} // namespace

void LineText::Append(std::string& text, char32_t codePoint) {
    if (IsControl(codePoint)) {
        text += Space;
        return;
    }
    // An empty result means the code page has no byte for this character.
    if (const auto byte = Ansi::FromUnicode(codePoint)) {
        text += static_cast<char>(*byte);
        return;
    }
    text += '?';
    ++Replaced_;
}

std::string LineText::Shown(std::string_view field) {
    // The field is already Windows-1252, one byte per character, so cutting at 40 bytes never
    // splits a character: a 50-byte field shows 40 characters and "...".
    constexpr std::size_t Longest = 40;
    if (field.size() <= Longest) {
        return Ansi::ToUtf8(field);
    }
    return Ansi::ToUtf8(field.substr(0, Longest)) + "...";
}

std::string LineText::Trimmed(std::string text) {
    // The explicit length of 2 covers space and 0xA0, the Windows-1252 no-break space. A field
    // made only of these gives an empty string.
    const std::size_t begin = text.find_first_not_of(std::string_view("\x20\xA0", 2));
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(std::string_view("\x20\xA0", 2));
    return text.substr(begin, end + 1 - begin);
}

std::string LineText::FromAnsi(std::string_view ansi) {
    std::string text;
    text.reserve(ansi.size());
    for (const char byte : ansi) {
        const char32_t codePoint = Ansi::ToUnicode(static_cast<unsigned char>(byte));
        // The code page's five undefined bytes are controls by their own value.
        text += IsControl(codePoint) ? Space : byte;
    }
    return Trimmed(std::move(text));
}

std::string LineText::FromUtf8(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8::Sequence sequence = Utf8::Decode(utf8);
        if (sequence.Length == 0) {
            text += '?';
            ++Replaced_;
            utf8.remove_prefix(1);
        } else {
            Append(text, sequence.CodePoint);
            utf8.remove_prefix(sequence.Length);
        }
    }
    return Trimmed(std::move(text));
}
