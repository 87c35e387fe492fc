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
        int value = 0;
        bool escape = end - read >= 7 && read[0] == '_' && read[1] == 'x' && read[6] == '_';
        for (int i = 2; escape && i < 6; ++i) {
            const int digit = HexValue(read[i]);
            escape = digit >= 0;
            value = value * 16 + digit;
        }
        if (!escape) {
            *write++ = *read++;
            continue;
        }
        // Three bytes at most for four hex digits: the text never grows where it is written.
        write = Utf8::Encode(static_cast<char32_t>(value), write);
        read += 7;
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
