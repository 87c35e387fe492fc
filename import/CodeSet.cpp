/*
 * Packs each code into a 64-bit key and keeps the keys in a linearly probed table, which Grow
 * doubles before it passes half full.
 */
#include "CodeSet.h"

namespace {

// Six bits a character, none of them 0, so that codes of different lengths differ too.
std::uint64_t Packed(std::string_view code) {
    std::uint64_t key = 0;
    // Ten characters of six bits take 60 bits, so none is shifted out.
    for (const char c : code.substr(0, 10)) {
        key = (key << 6) |
              ((static_cast<std::uint64_t>(static_cast<unsigned char>(c)) - '-' + 1) & 63);
    }
    return key;
}

} // namespace

bool CodeSet::Insert(std::string_view code) {
    const std::uint64_t key = Packed(code);
    if (Slots_.empty()) {
        Grow();
    }
    for (;;) {
        const std::size_t mask = Slots_.size() - 1;
        // The top bits of the product pick the slot: with 1024 slots Shift_ is 54, which leaves
        // ten bits.
        std::size_t at = (key * 0x9E3779B97F4A7C15u) >> Shift_;
        while (Slots_[at] != 0 && Slots_[at] != key) {
            at = (at + 1) & mask;
        }
        if (Slots_[at] == key) {
            return false;
        }
        // Kept at most half full, so that probes stay short.
        if (2 * (Size_ + 1) <= Slots_.size()) {
            Slots_[at] = key;
            ++Size_;
            return true;
        }
        // Doubling moves every key, so the search starts again on the new table.
        Grow();
    }
}

void CodeSet::Grow() {
    std::vector<std::uint64_t> previous(Slots_.empty() ? 1024 : 2 * Slots_.size());
    // The new zeroed table goes into Slots_, and previous keeps the old keys to move.
    previous.swap(Slots_);
    Shift_ = 64;
    for (std::size_t size = Slots_.size(); size > 1; size >>= 1) {
        --Shift_;
    }
    const std::size_t mask = Slots_.size() - 1;
    for (const std::uint64_t key : previous) {
        if (key == 0) {
            continue;
        }
        std::size_t at = (key * 0x9E3779B97F4A7C15u) >> Shift_;
        while (Slots_[at] != 0) {
            at = (at + 1) & mask;
        }
        Slots_[at] = key;
    }
}
