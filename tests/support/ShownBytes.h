#pragma once

// What a failing case of a byte-by-byte processor prints: the bytes as their values, so that the
// message names the text whatever it holds, and the processor by its name, as its case is named.

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

inline std::string Shown(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes) {
        char value[4];
        std::snprintf(value, sizeof value, "%02x ", static_cast<unsigned char>(c));
        shown += value;
    }
    return shown;
}

// GoogleTest finds it by the processor's namespace, once a using-declaration brings it there.
namespace NamedProcessor {
template <class Processor>
requires requires(const Processor& processor) {
    processor.Name;
}
void PrintTo(const Processor& processor, std::ostream* stream) {
    *stream << processor.Name;
}
} // namespace NamedProcessor
