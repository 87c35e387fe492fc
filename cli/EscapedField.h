#pragma once

// One field of an entry as the command line writes it: printable ASCII as it is; the bytes
// that could drive a terminal or break the line's layout escaped (\\, \t, \n, \r, and \xHH for
// the other controls, DEL and the code page's five undefined bytes); every other byte in UTF-8.

#include <cstddef>
#include <string_view>
#include <vector>

namespace EscapedField {

// The longest form of one byte, "\xHH"; the UTF-8 of a Windows-1252 character takes at most 3.
constexpr std::size_t LongestForm = 4;
// Blocks are stored whole, so up to this many bytes past the form may be overwritten.
constexpr std::size_t Overshoot = 32;

// The bytes from out that writing a field of the given size may store to.
constexpr std::size_t MostStored(std::size_t size) {
    return size * LongestForm + Overshoot;
}

// Writes the field's form at out and returns its end.
char* Write(std::string_view field, char* out);

// Writes the forms of an entry's three fields at out, each followed by a TAB but the last, which
// is followed by an LF, and returns the end: one call a line, where one a field would cost as
// much as writing a code. Stores to at most MostStored of the three sizes together, plus 3.
char* WriteEntry(std::string_view category, std::string_view code, std::string_view label,
                 char* out);

// Writes the form of a UTF-8 field, such as a fiche's text, at out and returns its end: printable
// ASCII and well-formed UTF-8 as they are, the same escapes for the controls, and \xHH for each
// byte of a C1 control, of a character that reorders or breaks the line it is shown in (the
// bidirectional marks and overrides, U+2028, U+2029), and of a byte that starts no well-formed
// sequence. Stores to at most MostStored(field.size()) bytes from out.
char* WriteUtf8(std::string_view field, char* out);

// The ways of writing a field that this processor has, the one Write takes first; the others
// are there for the tests, since each processor runs only the fastest.
struct Writer {
    const char* Name;
    char* (*Write)(std::string_view field, char* out);
};
std::vector<Writer> Writers();

} // namespace EscapedField
