#include "ContentHash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Odd constants with well-mixed bits, from the usual multiplicative hashes.
constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t Prime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t Prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t Prime5 = 0x27D4EB2F165667C5ULL;

// Little-endian whatever the processor, so that a store made on one system is recognised on
// another.
std::uint64_t Read64(const unsigned char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap64(value);
    }
    return value;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * Prime2, 31) * Prime1;
}

std::uint64_t Merge(std::uint64_t value, std::uint64_t lane) {
    return (value ^ Round(0, lane)) * Prime1 + Prime4;
}

// Every input bit reaches every output bit.
std::uint64_t Avalanche(std::uint64_t value) {
    value ^= value >> 33;
    value *= Prime2;
    value ^= value >> 29;
    value *= Prime3;
    value ^= value >> 32;
    return value;
}

} // namespace

ContentHash::ContentHash() : Lanes_{Prime1 + Prime2, Prime2, 0, 0 - Prime1}, Pending_{} {}

void ContentHash::Update(std::string_view bytes) {
    // An empty view may have no data at all, which memcpy may not be given even for no bytes.
    if (bytes.empty()) {
        return;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    Length_ += size;
    if (PendingSize_ > 0) {
        const std::size_t taken = std::min(size, StripeSize - PendingSize_);
        std::memcpy(Pending_ + PendingSize_, in, taken);
        PendingSize_ += taken;
        in += taken;
        size -= taken;
        if (PendingSize_ < StripeSize) {
            return;
        }
        for (int lane = 0; lane < 4; ++lane) {
            Lanes_[lane] = Round(Lanes_[lane], Read64(Pending_ + 8 * lane));
        }
        PendingSize_ = 0;
    }
    // Local copies, so that the compiler keeps the four lanes in registers.
    std::uint64_t a = Lanes_[0], b = Lanes_[1], c = Lanes_[2], d = Lanes_[3];
    for (; size >= StripeSize; in += StripeSize, size -= StripeSize) {
        a = Round(a, Read64(in));
        b = Round(b, Read64(in + 8));
        c = Round(c, Read64(in + 16));
        d = Round(d, Read64(in + 24));
    }
    Lanes_[0] = a, Lanes_[1] = b, Lanes_[2] = c, Lanes_[3] = d;
    std::memcpy(Pending_, in, size);
    PendingSize_ = size;
}

std::uint64_t ContentHash::Value() const {
    std::uint64_t value = std::rotl(Lanes_[0], 1) + std::rotl(Lanes_[1], 7) +
                          std::rotl(Lanes_[2], 12) + std::rotl(Lanes_[3], 18);
    for (const std::uint64_t lane : Lanes_) {
        value = Merge(value, lane);
    }
    value += Length_;
    // The last bytes, fewer than a stripe: whole words, then one at a time.
    std::size_t at = 0;
    for (; at + 8 <= PendingSize_; at += 8) {
        value = std::rotl(value ^ Round(0, Read64(Pending_ + at)), 27) * Prime1 + Prime4;
    }
    for (; at < PendingSize_; ++at) {
        value = std::rotl(value ^ Pending_[at] * Prime5, 11) * Prime1;
    }
    return Avalanche(value);
}
