#pragma once

// Keeps the bytes of a result list's code entries, however many millions a search finds: each
// entry's category, code and label lie together in chunks of text, and a row of pointers finds
// them, so that a growing list never moves its text. A cleared store keeps its chunks and its
// rows' room for the entries that come next, since memory fresh from the system costs more to
// fill than the copying itself, and gives back what those entries do not use when told.
// It knows nothing of Qt or of what the bytes mean.

#include "CodeEntry.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class EntryStore {
public:
    EntryStore() = default;
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    void Append(const CodeEntry& entry);
    // Empties the store, keeping its chunks for what comes next.
    void Clear();
    // Gives back the chunks and the room for rows that the entries since the last Clear() do
    // not use.
    void ReleaseUnused();
    std::size_t Size() const { return Rows_.size(); }
    // The memory the store holds, in use or kept for what comes next.
    std::size_t HeldBytes() const;

    // The entry of the given row, below Size(); its category is one byte, a space for an
    // entry of an empty line.
    char Category(std::size_t row) const { return Rows_[row].Bytes[0]; }
    std::string_view Code(std::size_t row) const;
    std::string_view Label(std::size_t row) const;

private:
    struct Row {
        const char* Bytes;
        std::size_t CodeSize;
        std::size_t LabelSize;
    };
    struct Chunk {
        std::unique_ptr<char[]> Bytes;
        std::size_t Size;
    };

    char* Store(std::size_t size);

    std::vector<Chunk> Chunks_;
    std::size_t ChunksUsed_ = 0;
    std::vector<Chunk> LongEntries_; // one each
    char* Free_ = nullptr;
    std::size_t FreeSize_ = 0;
    std::vector<Row> Rows_;
};
