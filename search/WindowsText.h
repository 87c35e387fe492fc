#pragma once

// Text at the edges of the Windows system calls, which take UTF-16: file names from the
// program's Windows-1252 bytes and back, and the command line's and the console's UTF-8.
// Built on Windows only.

#include <string>
#include <string_view>

namespace WindowsText {

// Every Windows-1252 byte has a UTF-16 unit of its own.
std::wstring Wide(std::string_view ansi);
// Characters without a Windows-1252 form become '?'.
std::string AnsiFromWide(std::wstring_view wide);

// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
// Invalid UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

} // namespace WindowsText
