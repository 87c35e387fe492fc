#pragma once

// A workbook's shared strings, kept once as one block of text with where each one ends: a cell
// that points to a string is given a view into the block, never a copy of its own. The table is
// bounded in bytes and in count, as a few kilobytes of zip can say a hundred million strings;
// each string is unescaped and within a cell's limit. It knows nothing of the sheets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ZipArchive;

class SharedStrings {
public:
    // A year's CCAM holds some 32,000 strings and 2.5 MB of their text: both bounds leave room
    // for many times as much and keep the table under 20 MB, a third of the import's 64.
    static constexpr std::size_t CountLimit = 512 * 1024;
    static constexpr std::size_t ByteLimit = 16 * 1024 * 1024;

    SharedStrings() = default;
    // Reads the part of the archive; throws ImportFailure.
    SharedStrings(ZipArchive& zip, const std::string& part);

    std::size_t Count() const { return Ends_.size(); }
    // A string by its index, which must be below Count; valid as long as the table.
    std::string_view Text(std::size_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : Ends_[index - 1];
        return std::string_view(Bytes_.data() + begin, Ends_[index] - begin);
    }

    // The memory the table holds.
    std::size_t HeldBytes() const {
        return Bytes_.capacity() + Ends_.capacity() * sizeof(std::uint32_t);
    }

private:
    std::string Bytes_;
    std::vector<std::uint32_t> Ends_;
};
