#pragma once

// A block of memory held back for the moment memory runs out: given back to the system just
// before Qt is asked to do work it cannot fail at (telling the views of their rows, laying
// them out), and taken again once that is done. It neither watches memory nor frees anything
// else; when to give it back is ScreenPacing's to decide.

#include <cstddef>
#include <memory>

class MemoryReserve {
public:
    // Enough for a view to take in the rows of a list of millions and for the error box.
    static constexpr std::size_t DefaultSize = 16 * 1024 * 1024;

    explicit MemoryReserve(std::size_t size = DefaultSize);

    void Release() noexcept;
    // Takes the block again where the system has it; otherwise goes on without it.
    void Restore() noexcept;
    bool Held() const { return Block_ != nullptr; }

private:
    std::size_t Size_;
    std::unique_ptr<char[]> Block_;
};
