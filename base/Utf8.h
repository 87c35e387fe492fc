#pragma once

// UTF-8, decoded and encoded here for every program: the command line's words and output, a
// UTF-8 reference file, the import's files and workbooks, and Windows' UTF-16 at its edges all
// go through these two routines, so that every one of them refuses the same malformed bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace Utf8 {

// The largest code point there is.
constexpr char32_t LastCodePoint = 0x10FFFF;

struct Sequence {
    char32_t CodePoint = 0;
    std::size_t Length = 0; // 0: the bytes there are no sequence
};

// The well-formed sequence at the start of text. An overlong form, a surrogate, a value past
// U+10FFFF, a sequence cut off by the end of text and a byte that starts none are no sequence.
Sequence Decode(std::string_view text);

// The longest form of a code point.
constexpr std::size_t LongestSequence = 4;
// Writes the form of a code point at out, and returns its end. A surrogate or a value past
// U+10FFFF has none: nothing is written, and out is returned, which the caller can tell.
char* Encode(char32_t codePoint, char* out);
// Appends nothing for a code point that has no form.
void Append(std::string& text, char32_t codePoint);

} // namespace Utf8
