#pragma once

// A fast 64-bit hash of a stream of bytes, to tell whether a file is the one a store was made
// with: not cryptographic, only well spread, and quick enough to run over the whole reference
// file each time a viewer opens a store. Four lanes take 32 bytes a round, so that the
// processor multiplies them side by side. The same bytes give the same value whatever the
// pieces they arrive in, on every system and byte order.

#include <cstddef>
#include <cstdint>
#include <string_view>

class ContentHash {
public:
    ContentHash();

    void Update(std::string_view bytes);
    // The hash of everything given so far; more may be given after.
    std::uint64_t Value() const;

private:
    static constexpr std::size_t StripeSize = 32;

    std::uint64_t Lanes_[4];
    std::uint64_t Length_ = 0;
    unsigned char Pending_[StripeSize]; // a stripe's bytes not yet taken
    std::size_t PendingSize_ = 0;
};
