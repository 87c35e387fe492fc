#pragma once

// The Windows-1252 tables that every other part of the program relies on: upper case for
// matching, and the conversions to and from Unicode at the program's edges (the window's
// QString, the command line's UTF-8). Nothing here knows about files or queries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ansi {

// Windows-1252 upper case, as Windows maps it: a-z, the accented small letters, and also
// š ž œ ÿ to Š Ž Œ Ÿ. µ, ß and ÷ have no capital in the code page and stay as they are.
unsigned char UpperCase(unsigned char byte);
std::string UpperCased(std::string_view text);

// The other byte that upper-cases to the given capital (é for É, a for A), or the capital
// itself when none does. Lets a search compare against both forms without upper-casing a line.
unsigned char LowerPartner(unsigned char capital);

// The form an upper-cased byte takes when accents and ligatures are folded: É as E, Œ as OE,
// Æ as AE, ß as SS; every other byte as itself. One or two bytes.
std::string_view FoldedAccents(unsigned char upperByte);
// An upper-cased text with each byte so folded.
std::string FoldedAccents(std::string_view upper);

// The letters and digits of CIM-10 and CCAM codes: ASCII's, which the code page shares, and
// none of its accented capitals.
constexpr bool IsAsciiCapital(char byte) {
    return byte >= 'A' && byte <= 'Z';
}
constexpr bool IsAsciiDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

// Compares two texts as whole strings, ignoring letter case by the rule above.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Every byte has a code point: 0x80-0x9F through the code page's table (its five undefined
// bytes keep their own value, as Windows does), every other byte is Latin-1.
char32_t ToUnicode(unsigned char byte);
// The byte for a code point, or nothing when the code page has no form for it.
std::optional<unsigned char> FromUnicode(char32_t codePoint);

std::string ToUtf8(std::string_view ansi);
// Characters without a Windows-1252 form, and each byte of invalid UTF-8, become '?'.
std::string FromUtf8(std::string_view utf8);

// FromUtf8 over a stream, in place: the Windows-1252 form is never longer than the UTF-8 it
// comes from. Unless final, a sequence cut off by the end is left unconverted after the
// written bytes, for the caller to put before what comes next.
struct InPlaceConversion {
    std::size_t Written;
    std::size_t Left; // bytes of a cut-off sequence at the end
};
InPlaceConversion FromUtf8InPlace(char* text, std::size_t size, bool final);
// The ways of converting in place that this processor has, the one FromUtf8InPlace takes
// first; the others are there for the tests, since each processor runs only the fastest.
struct InPlaceConverter {
    const char* Name;
    InPlaceConversion (*Convert)(char* text, std::size_t size, bool final);
};
std::vector<InPlaceConverter> InPlaceConverters();

// Whether text is UTF-8 rather than Windows-1252: at least one multi-byte sequence and no
// invalid one. A sequence cut off by the end counts as neither unless final.
bool LooksLikeUtf8(std::string_view text, bool final);

} // namespace Ansi
