#include "WindowsText.h"

#include "Ansi.h"

#include <windows.h>

namespace {

// Decodes UTF-16 into code points, a lone surrogate becoming U+FFFD.
template <typename Emit> void EachCodePoint(std::wstring_view wide, Emit emit) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            emit(0x10000 + ((unit - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            emit(0xFFFD);
        } else {
            emit(unit);
        }
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void AppendWide(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out += wchar_t(c);
    } else {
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
    EachCodePoint(wide, [&](char32_t c) { ansi += char(Ansi::FromUnicode(c).value_or('?')); });
    return ansi;
}

std::string Utf8FromWide(std::wstring_view wide) {
    std::string utf8;
    EachCodePoint(wide, [&](char32_t c) { AppendUtf8(utf8, c); });
    return utf8;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    // Each byte that does not start a valid sequence becomes one U+FFFD.
    std::wstring wide;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                                         : lead >= 0xE0 && lead < 0xF0   ? 3
                                         : lead >= 0xF0 && lead < 0xF5   ? 4
                                                                         : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                !(c >= 0xD800 && c <= 0xDFFF);
        if (valid) {
            AppendWide(wide, c);
            i += length;
        } else {
            wide += wchar_t(0xFFFD);
            ++i;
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
    for (std::string& word : Words_) {
        Pointers_.push_back(word.data());
    }
    Pointers_.push_back(nullptr);
}

} // namespace WindowsText
