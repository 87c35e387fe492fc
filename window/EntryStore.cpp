#include "EntryStore.h"

#include <algorithm>

namespace {

constexpr std::size_t ChunkSize = 1024 * 1024;
// A longer entry gets a chunk of its own, so that it wastes no space in a shared one.
constexpr std::size_t LongestShared = ChunkSize / 4;

} // namespace

char* EntryStore::Store(std::size_t size) {
    if (size > LongestShared) {
        return LongEntries_.emplace_back(Chunk{std::make_unique_for_overwrite<char[]>(size), size})
            .Bytes.get();
    }
    if (size > FreeSize_) {
        // The chunks of a cleared list serve again before new ones are made.
        if (ChunksUsed_ == Chunks_.size()) {
            Chunks_.push_back({std::make_unique_for_overwrite<char[]>(ChunkSize), ChunkSize});
        }
        Free_ = Chunks_[ChunksUsed_++].Bytes.get();
        FreeSize_ = ChunkSize;
    }
    char* into = Free_;
    Free_ += size;
    FreeSize_ -= size;
    return into;
}

void EntryStore::Append(const CodeEntry& entry) {
    const std::size_t size = 1 + entry.Code.size() + entry.Label.size();
    char* into = Store(size);
    into[0] = entry.Category.empty() ? ' ' : entry.Category.front();
    // An empty field may have no bytes at all to point to, which memcpy must not be given.
    std::copy_n(entry.Code.data(), entry.Code.size(), into + 1);
    std::copy_n(entry.Label.data(), entry.Label.size(), into + 1 + entry.Code.size());
    Rows_.push_back({into, entry.Code.size(), entry.Label.size()});
}

void EntryStore::Clear() {
    LongEntries_.clear();
    LongEntries_.shrink_to_fit();
    Free_ = nullptr;
    FreeSize_ = 0;
    ChunksUsed_ = 0;
    Rows_.clear();
}

void EntryStore::ReleaseUnused() {
    Chunks_.resize(ChunksUsed_);
    // Room for up to twice the rows stays: a list that grew by doubling holds no more.
    if (Rows_.capacity() / 2 > Rows_.size()) {
        Rows_.shrink_to_fit();
    }
}

std::size_t EntryStore::HeldBytes() const {
    std::size_t held = Rows_.capacity() * sizeof(Row);
    for (const auto* chunks : {&Chunks_, &LongEntries_}) {
        for (const Chunk& chunk : *chunks) {
            held += chunk.Size;
        }
    }
    return held;
}

std::string_view EntryStore::Code(std::size_t row) const {
    const Row& r = Rows_[row];
    return {r.Bytes + 1, r.CodeSize};
}

std::string_view EntryStore::Label(std::size_t row) const {
    const Row& r = Rows_[row];
    return {r.Bytes + 1 + r.CodeSize, r.LabelSize};
}
