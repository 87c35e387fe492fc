/*
 * Converts between the program's Windows-1252 bytes, UTF-8 and the UTF-16 that system calls take,
 * and gathers the command line as UTF-8 words. Wide maps each byte through Ansi::ToUnicode to one
 * unit. AnsiFromWide and Utf8FromWide both walk UTF-16 through EachCodePoint, which joins
 * surrogate pairs first. WideFromUtf8 decodes with Utf8::Decode and encodes back through
 * AppendWide. Utf8Arguments does all its work in its constructor.
 */
#include "WindowsText.h"

#include "Ansi.h"
#include "Utf8.h"

#include <windows.h>

namespace {

// Decodes UTF-16 into code points, a lone surrogate becoming U+FFFD.
template <typename Emit> void EachCodePoint(std::wstring_view wide, Emit emit) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // A high unit followed by a low one makes one code point: 0xD83D then 0xDE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            emit(0x10000 + ((unit - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            emit(0xFFFD);
        } else {
            emit(unit);
        }
    }
}

void AppendWide(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out += wchar_t(c);
    } else {
        // The reverse of the pairing above: 0x1F600 less 0x10000 is 0xF600, whose top ten bits
        // 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
        out += wchar_t(0xD800 + ((c - 0x10000) >> 10));
        out += wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

} // namespace

namespace WindowsText {

std::wstring Wide(std::string_view ansi) {
    std::wstring wide;
    wide.reserve(ansi.size());
    for (const char byte : ansi) {
        wide += wchar_t(Ansi::ToUnicode(static_cast<unsigned char>(byte)));
    }
    return wide;
}

std::string AnsiFromWide(std::wstring_view wide) {
    std::string ansi;
    // A surrogate pair reaches the lambda as one code point, so it becomes at most one '?' and
    // never two.
    EachCodePoint(wide, [&](char32_t c) { ansi += char(Ansi::FromUnicode(c).value_or('?')); });
    return ansi;
}

std::string Utf8FromWide(std::wstring_view wide) {
    std::string utf8;
    EachCodePoint(wide, [&](char32_t c) { Utf8::Append(utf8, c); });
    return utf8;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    // Each byte that does not start a valid sequence becomes one U+FFFD.
    std::wstring wide;
    while (!utf8.empty()) {
        const Utf8::Sequence sequence = Utf8::Decode(utf8);
        if (sequence.Length == 0) {
            wide += wchar_t(0xFFFD);
            // Dropping exactly one byte keeps the loop advancing even when Decode finds nothing it
            // can read.
            utf8.remove_prefix(1);
        } else {
            AppendWide(wide, sequence.CodePoint);
            utf8.remove_prefix(sequence.Length);
        }
    }
    return wide;
}

Utf8Arguments::Utf8Arguments() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) {
            Words_.push_back(Utf8FromWide(wide[i]));
        }
        ::LocalFree(wide);
        Read_ = true;
    }
    // The pointers are taken only once Words_ is complete, because a later push_back could move
    // the strings and leave earlier pointers dangling.
    for (std::string& word : Words_) {
        Pointers_.push_back(word.data());
    }
    // The closing null pointer ends the list as main's argv is ended; when CommandLineToArgvW
    // fails, it is the list's only element and Read_ is not set.
    Pointers_.push_back(nullptr);
}

} // namespace WindowsText
