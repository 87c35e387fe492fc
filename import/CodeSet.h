#pragma once

// The codes of acts seen so far in a list, to tell a code seen again: each code packed into
// eight bytes in one open table, as a list may hold a million rows and a set of strings would
// take some 80 bytes for each. It knows only the codes' letters, not their rules.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CodeSet {
public:
    // Adds a code of at most ten characters from '-' to 'Z' (capitals, digits, '-'), as
    // ProcedureList::IsCode has them; false when it was there already.
    bool Insert(std::string_view code);

    std::size_t Size() const { return Size_; }
    std::size_t HeldBytes() const { return Slots_.capacity() * sizeof(std::uint64_t); }

private:
    void Grow();

    std::vector<std::uint64_t> Slots_; // 0 for a free slot
    std::size_t Size_ = 0;
    int Shift_ = 64;
};
