#include "MemoryReserve.h"

#include <new>

MemoryReserve::MemoryReserve(std::size_t size) : Size_(size) {
    Restore();
}

void MemoryReserve::Release() noexcept {
    Block_.reset();
}

void MemoryReserve::Restore() noexcept {
    // Never touched: it holds address space, and memory only where the system lends it at once.
    if (Block_ == nullptr) {
        Block_.reset(new (std::nothrow) char[Size_]);
    }
}
