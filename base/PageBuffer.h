#pragma once

// A block of memory that starts on a page boundary, for the buffers the system's read copies
// into. On some processors the kernel's copy (rep movsb) takes a slow path when its destination
// lies a few bytes past a page's start: into byte 16 of a page it was measured six times
// slower than into byte 0. The block is not zeroed; it only holds memory.

#include <cstddef>
#include <memory>

class PageBuffer {
public:
    static constexpr std::size_t PageSize = 4096;

    explicit PageBuffer(std::size_t size);

    char* Data() const { return Memory_.get(); }
    std::size_t Size() const { return Size_; }

private:
    struct FreePages {
        void operator()(char* memory) const;
    };
    std::unique_ptr<char, FreePages> Memory_;
    std::size_t Size_;
};
