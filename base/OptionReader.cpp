#include "OptionReader.h"

#include <algorithm>

namespace {

bool IsOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

} // namespace

OptionReader::OptionReader(int argc, char* const argv[], const char* shortOptions,
                           const option* longOptions)
    : List_(argv, argv + argc), Count_(argc), ShortOptions_(shortOptions),
      LongOptions_(longOptions) {
    List_.push_back(nullptr);
    optind = 0; // 0 rather than 1 also resets glibc's state left by an earlier parse
    opterr = 0;
}

int OptionReader::Next() {
    Before_ = std::max(optind, 1); // getopt_long's first call makes 0 a 1
    return getopt_long(Count_, List_.data(), ShortOptions_, LongOptions_, nullptr);
}

// getopt_long moves optind past an argument once it has read it to the end, but not while a
// group of short options goes on; what it skips to reach an option are words, never options.
std::string_view OptionReader::Current() const {
    const int after = optind;
    return after > Before_ && IsOption(List_[after - 1]) ? List_[after - 1] : List_[after];
}

std::vector<std::string> OptionReader::Operands() const {
    return {List_.begin() + std::min(optind, Count_), List_.begin() + Count_};
}

std::string Printable(std::string_view value) {
    constexpr char Hex[] = "0123456789abcdef";
    std::string printable;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            printable += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]};
        } else {
            printable += c;
        }
    }
    return printable;
}
