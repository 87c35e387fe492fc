#pragma once

// Hands out the bytes of one fuzz input as small numbers first and the rest as data, so that
// the fuzzer steers the sizes and the content alike. Past the end it yields zeros.

#include <cstddef>
#include <cstdint>
#include <string_view>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : Bytes_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t Byte() {
        if (Bytes_.empty()) {
            return 0;
        }
        const auto byte = static_cast<std::uint8_t>(Bytes_.front());
        Bytes_.remove_prefix(1);
        return byte;
    }

    // A reader's buffer size: 1 to 300 mostly, sometimes the real default of 64 KiB.
    std::size_t BufferSize() {
        const std::uint8_t low = Byte();
        const std::uint8_t high = Byte();
        if (high == 0xFF) {
            return 64 * 1024;
        }
        return 1 + (static_cast<std::size_t>(high) << 8 | low) % 300;
    }

    // Up to count bytes as they come.
    std::string_view Take(std::size_t count) {
        const std::string_view taken = Bytes_.substr(0, count);
        Bytes_.remove_prefix(taken.size());
        return taken;
    }
    std::string_view Rest() { return Take(Bytes_.size()); }

private:
    std::string_view Bytes_;
};
