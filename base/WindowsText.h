#pragma once

// Text at the edges of the Windows system calls, which take UTF-16: file names from the
// program's Windows-1252 bytes and back, and the command line's and the console's UTF-8.
// Built on Windows only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace WindowsText {

// Every Windows-1252 byte has a UTF-16 unit of its own.
std::wstring Wide(std::string_view ansi);
// Characters without a Windows-1252 form become '?'.
std::string AnsiFromWide(std::wstring_view wide);

// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
// Invalid UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// The same into the caller's units, without memory of its own: converts what fits of utf8 in
// whole characters, takes it off utf8 and returns how many units it wrote.
std::size_t WidePieceFromUtf8(std::string_view& utf8, wchar_t* wide, std::size_t room) noexcept;

// The program's arguments, read in UTF-16 from the system and held in UTF-8, as an argv for the
// command-line parsers, which are the same on every system.
class Utf8Arguments {
public:
    Utf8Arguments();
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    // False when the system could not give the command line.
    bool Read() const { return Read_; }
    int Count() const { return static_cast<int>(Words_.size()); }
    // Null-terminated, as main's argv.
    char** Vector() { return Pointers_.data(); }

private:
    bool Read_ = false;
    std::vector<std::string> Words_;
    std::vector<char*> Pointers_;
};

} // namespace WindowsText
