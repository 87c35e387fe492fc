/*
 * Decodes one UTF-8 sequence from the start of a text and encodes a code point into up to four
 * bytes. Decode takes the length and payload bits from the lead byte, gathers six bits from each
 * continuation byte, then refuses overlong forms, surrogates and values past U+10FFFF; Encode
 * refuses the same values, and Append writes through a stack array of LongestSequence bytes.
 */
#include "Utf8.h"

namespace Utf8 {

Sequence Decode(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value each length may hold; anything below it is an overlong form.
    char32_t minimum = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {}; // a continuation byte, or a lead that only overlong or too large forms have
    }
    if (text.size() < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {};
        }
        // E.g. C3 A9: 0x03 from the lead, then (0x03 << 6) | 0x29 gives 0xE9.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 decodes to 0, under the 0x800 minimum, so it is refused as overlong.
    if (value < minimum || value > LastCodePoint || (value >= 0xD800 && value <= 0xDFFF)) {
        return {};
    }
    return {value, length};
}

char* Encode(char32_t codePoint, char* out) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > LastCodePoint) {
        return out;
    }
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

void Append(std::string& text, char32_t codePoint) {
    char form[LongestSequence];
    text.append(form, Encode(codePoint, form));
}

} // namespace Utf8
