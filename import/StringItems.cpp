#include "StringItems.h"

#include "Utf8.h"

#include <cstring>

namespace {

int HexValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

constexpr std::size_t EscapeLength = 7;
constexpr char32_t ReplacementCharacter = 0xFFFD;

// The UTF-16 unit that an _xHHHH_ at `at` stands for, or -1 when there is none.
int EscapedUnit(const char* at, const char* end) {
    if (end - at < static_cast<std::ptrdiff_t>(EscapeLength) || at[0] != '_' || at[1] != 'x' ||
        at[6] != '_') {
        return -1;
    }
    int value = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = HexValue(at[i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool IsHighHalf(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowHalf(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

void StringItems::Begin(std::string& into) {
    Into_ = &into;
    Begin_ = into.size();
    Collecting_ = false;
    Phonetic_ = 0;
}

void StringItems::Start(std::string_view name) {
    if (name == "rPh") {
        ++Phonetic_;
    } else if (name == "t" && Phonetic_ == 0) {
        Collecting_ = true;
    }
}

void StringItems::End(std::string_view name) {
    if (name == "rPh" && Phonetic_ > 0) {
        --Phonetic_;
    } else if (name == "t") {
        Collecting_ = false;
    }
}

void StringItems::Text(std::string_view text) {
    if (Collecting()) {
        Into_->append(text);
    }
}

std::size_t StringItems::Finish() {
    if (Into_ == nullptr) {
        return 0;
    }
    std::string& into = *Into_;
    const std::size_t size = Unescape(into.data() + Begin_, into.size() - Begin_);
    into.resize(Begin_ + size);
    Into_ = nullptr;
    Collecting_ = false;
    Phonetic_ = 0;
    return size;
}

std::size_t StringItems::Unescape(char* text, std::size_t size) {
    const char* const end = text + size;
    const char* read = static_cast<const char*>(std::memchr(text, '_', size));
    if (read == nullptr) {
        return size;
    }
    char* write = text + (read - text);
    while (read < end) {
        const int value = EscapedUnit(read, end);
        if (value < 0) {
            *write++ = *read++;
            continue;
        }
        read += EscapeLength;
        char32_t codePoint = static_cast<char32_t>(value);
        if (IsHighHalf(value)) {
            // A character past the basic plane is written as its two UTF-16 halves.
            const int low = EscapedUnit(read, end);
            if (IsLowHalf(low)) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                read += EscapeLength;
            }
        }
        // Fourteen bytes give four, seven give three at most: the text never grows where it is
        // written. A half alone has no form: it stands for one character without one.
        char* const after = Utf8::Encode(codePoint, write);
        write = after != write ? after : Utf8::Encode(ReplacementCharacter, write);
    }
    return static_cast<std::size_t>(write - text);
}

bool StringItems::FitsInACell(std::string_view text) {
    // No UTF-8 byte stands for more than one unit, nor three bytes for less.
    if (text.size() <= CellLimit) {
        return true;
    }
    if (text.size() > 3 * CellLimit) {
        return false;
    }
    std::size_t units = 0;
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        // A lead byte begins a character; one of four bytes makes a surrogate pair.
        units += (value & 0xC0) != 0x80;
        units += value >= 0xF0;
    }
    return units <= CellLimit;
}
