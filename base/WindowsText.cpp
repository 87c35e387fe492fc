/*
 * Converts Windows' UTF-16 to Ansi and UTF-8 text and back, and reads the command line as UTF-8
 * words. UTF-16 is decoded through EachCodePoint, which joins surrogate pairs; UTF-8 becomes
 * UTF-16 through WidePieceFromUtf8, which fills a bounded buffer and advances the caller's view
 * past what it consumed.
 */
#include "WindowsText.h"

#include "Ansi.h"
#include "Utf8.h"

#include <iterator>
#include <windows.h>

namespace {

// Decodes UTF-16 into code points, a lone surrogate becoming U+FFFD.
template <typename Emit> void EachCodePoint(std::wstring_view wide, Emit emit) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // E.g. D83D DE00: (0x3D << 10) + 0x200 + 0x10000 gives 0x1F600.
            emit(0x10000 + ((unit - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            emit(0xFFFD);
        } else {
            emit(unit);
        }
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
    // A code point the Ansi table has no byte for becomes '?'.
    EachCodePoint(wide, [&](char32_t c) { ansi += char(Ansi::FromUnicode(c).value_or('?')); });
    return ansi;
}

std::string Utf8FromWide(std::wstring_view wide) {
    std::string utf8;
    EachCodePoint(wide, [&](char32_t c) { Utf8::Append(utf8, c); });
    return utf8;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size()); // never more units than bytes
    wchar_t piece[256];
    while (!utf8.empty()) {
        // Each call consumes at least one sequence, as 256 free units always hold a pair, so the
        // loop ends.
        wide.append(piece, WidePieceFromUtf8(utf8, piece, std::size(piece)));
    }
    return wide;
}

std::size_t WidePieceFromUtf8(std::string_view& utf8, wchar_t* wide, std::size_t room) noexcept {
    std::size_t written = 0;
    while (!utf8.empty()) {
        // Each byte that does not start a valid sequence becomes one U+FFFD.
        const Utf8::Sequence sequence = Utf8::Decode(utf8);
        const char32_t c = sequence.Length == 0 ? char32_t(0xFFFD) : sequence.CodePoint;
        if (c < 0x10000) {
            if (room - written < 1) {
                break;
            }
            wide[written++] = wchar_t(c);
        } else {
            // A code point past U+FFFF needs a surrogate pair; without room for both the call
            // stops rather than split it between calls.
            if (room - written < 2) {
                break;
            }
            wide[written++] = wchar_t(0xD800 + ((c - 0x10000) >> 10));
            wide[written++] = wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        // An invalid byte is skipped alone, so the byte after it is decoded afresh.
        utf8.remove_prefix(sequence.Length == 0 ? 1 : sequence.Length);
    }
    return written;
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
    // Pointers are taken only once every word is pushed, as growing Words_ could move the strings'
    // buffers.
    for (std::string& word : Words_) {
        Pointers_.push_back(word.data());
    }
    Pointers_.push_back(nullptr);
}

} // namespace WindowsText
