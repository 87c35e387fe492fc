#include "LineText.h"

#include "Ansi.h"

namespace {

constexpr char Space = ' ';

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
    if (const auto byte = Ansi::FromUnicode(codePoint)) {
        text += static_cast<char>(*byte);
        return;
    }
    text += '?';
    ++Replaced_;
}

std::string LineText::Shown(std::string_view field) {
    constexpr std::size_t Longest = 40;
    if (field.size() <= Longest) {
        return Ansi::ToUtf8(field);
    }
    return Ansi::ToUtf8(field.substr(0, Longest)) + "...";
}

std::string LineText::Trimmed(std::string text) {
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
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            Append(text, lead);
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        char32_t codePoint = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        std::size_t taken = 1;
        while (length != 0 && taken < length && i + taken < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
            ++taken;
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        const bool valid = length != 0 && taken == length && lead <= 0xF4 &&
                           !(length == 3 && codePoint < 0x800) &&
                           !(length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) &&
                           !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (valid) {
            Append(text, codePoint);
            i += taken;
        } else {
            text += '?';
            ++Replaced_;
            ++i;
        }
    }
    return Trimmed(std::move(text));
}

std::string LineText::FromUtf16(std::u16string_view utf16) {
    std::string text;
    text.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            Append(text, 0x10000 + ((unit - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text += '?';
            ++Replaced_;
        } else {
            Append(text, unit);
        }
    }
    return Trimmed(std::move(text));
}
