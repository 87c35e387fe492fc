#pragma once

// Keeps the bytes of a result list's code entries, however many millions a search finds: each
// entry's category, code and label lie together in large blocks, and the rows that find them
// lie in blocks of their own, so that a growing list never moves what it holds. A cleared store
// keeps its blocks for the entries that come next, since memory fresh from the system costs
// more to fill than the copying itself, and gives back those still unused when told.

#include "CodeEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class EntryStore {
public:
    EntryStore() = default;
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    void Append(const CodeEntry& entry);
    // Empties the store, keeping its blocks for what comes next.
    void Clear();
    // Gives back the blocks that the entries since the last Clear() do not use.
    void ReleaseUnused();
    std::size_t Size() const { return Size_; }
    // The memory the store holds, in use or kept for what comes next.
    std::size_t HeldBytes() const;

    // The entry of the given row, below Size(); its category is one byte, a space for an
    // entry of an empty line.
    char Category(std::size_t row) const { return RowAt(row).Bytes[0]; }
    std::string_view Code(std::size_t row) const;
    std::string_view Label(std::size_t row) const;

    // One block of memory from the system, released when the block goes.
    class Block {
    public:
        explicit Block(std::size_t size);
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        char* Data() const { return Data_; }
        std::size_t Size() const { return Size_; }

    private:
        char* Data_;
        std::size_t Size_;
    };

private:
    struct Row {
        const char* Bytes;
        std::size_t CodeSize;
        std::size_t LabelSize;
    };

    const Row& RowAt(std::size_t row) const;
    Row* Rows(std::size_t block) const;
    char* Store(std::size_t size);
    // Room for the next row.
    void* NewRow();

    std::vector<std::unique_ptr<Block>> TextBlocks_;
    std::size_t TextBlocksUsed_ = 0;
    std::vector<std::unique_ptr<Block>> LongBlocks_; // one long entry each
    char* Free_ = nullptr;
    std::size_t FreeSize_ = 0;
    // Block b holds the rows from 1024 * (2^b - 1) on.
    std::vector<std::unique_ptr<Block>> RowBlocks_;
    std::size_t Size_ = 0;
};
