#include "EntryStore.h"

#include <algorithm>
#include <bit>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// A small list takes little memory: the text's blocks grow from a quarter megabyte to a huge
// page's size, the largest that the system can hand out in one fault.
constexpr std::size_t FirstBlockSize = 256 * 1024;
constexpr std::size_t HugePageSize = 2 * 1024 * 1024;
// A longer entry gets a block of its own, so that it wastes no space in a shared one.
constexpr std::size_t LongestShared = FirstBlockSize / 4;
// The rows' blocks double in size from this many rows on: block b holds FirstRows << b.
constexpr std::size_t FirstRows = 1024;

std::size_t RowBlockOf(std::size_t row) {
    return static_cast<std::size_t>(std::bit_width(row / FirstRows + 1)) - 1;
}

std::size_t FirstRowOf(std::size_t block) {
    return FirstRows * ((std::size_t{1} << block) - 1);
}

} // namespace

#if defined(__linux__)
// Millions of rows touch hundreds of megabytes at once: on a huge page, one fault brings in
// 2 MB instead of 4 KB, which is most of the cost of filling a list.
EntryStore::Block::Block(std::size_t size) : Data_(nullptr), Size_(size) {
    const bool huge = size >= HugePageSize;
    if (huge) {
        Size_ = size = (size + HugePageSize - 1) / HugePageSize * HugePageSize;
    }
    // A huge page needs an aligned address: take more, then give back the ends around one.
    const std::size_t mapped = huge ? size + HugePageSize : size;
    void* memory =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    auto* start = static_cast<char*>(memory);
    if (huge) {
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t head = (HugePageSize - address % HugePageSize) % HugePageSize;
        if (head > 0) {
            ::munmap(start, head);
        }
        ::munmap(start + head + size, HugePageSize - head);
        start += head;
        ::madvise(start, size, MADV_HUGEPAGE); // only advice: without it, small pages serve
    }
    Data_ = start;
}

EntryStore::Block::~Block() {
    ::munmap(Data_, Size_);
}
#else
EntryStore::Block::Block(std::size_t size) : Data_(new char[size]), Size_(size) {}

EntryStore::Block::~Block() {
    delete[] Data_;
}
#endif

char* EntryStore::Store(std::size_t size) {
    if (size > LongestShared) {
        return LongBlocks_.emplace_back(std::make_unique<Block>(size))->Data();
    }
    if (size > FreeSize_) {
        // The blocks of a cleared list serve again before new ones are made.
        if (TextBlocksUsed_ == TextBlocks_.size()) {
            const std::size_t grown = TextBlocks_.empty()
                                          ? FirstBlockSize
                                          : std::min(2 * TextBlocks_.back()->Size(), HugePageSize);
            TextBlocks_.push_back(std::make_unique<Block>(grown));
        }
        const Block& block = *TextBlocks_[TextBlocksUsed_++];
        Free_ = block.Data();
        FreeSize_ = block.Size();
    }
    char* into = Free_;
    Free_ += size;
    FreeSize_ -= size;
    return into;
}

void* EntryStore::NewRow() {
    const std::size_t block = RowBlockOf(Size_);
    if (block == RowBlocks_.size()) {
        RowBlocks_.push_back(std::make_unique<Block>((FirstRows << block) * sizeof(Row)));
    }
    return Rows(block) + (Size_++ - FirstRowOf(block));
}

void EntryStore::Append(const CodeEntry& entry) {
    const std::size_t size = 1 + entry.Code.size() + entry.Label.size();
    char* into = Store(size);
    into[0] = entry.Category.empty() ? ' ' : entry.Category.front();
    // An empty field may have no bytes at all to point to, which memcpy must not be given.
    std::copy_n(entry.Code.data(), entry.Code.size(), into + 1);
    std::copy_n(entry.Label.data(), entry.Label.size(), into + 1 + entry.Code.size());
    new (NewRow()) Row{into, entry.Code.size(), entry.Label.size()};
}

void EntryStore::Clear() {
    LongBlocks_.clear();
    LongBlocks_.shrink_to_fit();
    Free_ = nullptr;
    FreeSize_ = 0;
    TextBlocksUsed_ = 0;
    Size_ = 0;
}

void EntryStore::ReleaseUnused() {
    TextBlocks_.resize(TextBlocksUsed_);
    RowBlocks_.resize(Size_ == 0 ? 0 : RowBlockOf(Size_ - 1) + 1);
}

std::size_t EntryStore::HeldBytes() const {
    std::size_t held = 0;
    for (const auto* blocks : {&TextBlocks_, &LongBlocks_, &RowBlocks_}) {
        for (const auto& block : *blocks) {
            held += block->Size();
        }
    }
    return held;
}

EntryStore::Row* EntryStore::Rows(std::size_t block) const {
    return static_cast<Row*>(static_cast<void*>(RowBlocks_[block]->Data()));
}

const EntryStore::Row& EntryStore::RowAt(std::size_t row) const {
    const std::size_t block = RowBlockOf(row);
    return Rows(block)[row - FirstRowOf(block)];
}

std::string_view EntryStore::Code(std::size_t row) const {
    const Row& r = RowAt(row);
    return {r.Bytes + 1, r.CodeSize};
}

std::string_view EntryStore::Label(std::size_t row) const {
    const Row& r = RowAt(row);
    return {r.Bytes + 1 + r.CodeSize, r.LabelSize};
}
