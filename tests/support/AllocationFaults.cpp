#include "AllocationFaults.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic: Qt's and the test framework's threads allocate too, though only the arming thread's
// allocations are meant to fail. A test arms around code that runs on its own thread.
std::atomic<bool> IsArmed{false};
std::atomic<std::int64_t> Count{0};
std::atomic<bool> HasFailed{false};
AllocationFaults::Failing Mode = AllocationFaults::Failing::None;
std::size_t At = 0;
thread_local bool OnArmingThread = false;

bool ShouldFail(std::size_t size) {
    if (!IsArmed.load(std::memory_order_relaxed) || !OnArmingThread) {
        return false;
    }
    const std::int64_t number = ++Count;
    using AllocationFaults::Failing;
    bool fails = false;
    switch (Mode) {
    case Failing::None:
        break;
    case Failing::Only:
        fails = number == static_cast<std::int64_t>(At);
        break;
    case Failing::From:
        fails = number >= static_cast<std::int64_t>(At);
        break;
    case Failing::OfSize:
        fails = size == At && !HasFailed.load();
        break;
    }
    if (fails) {
        HasFailed = true;
    }
    return fails;
}

void* Allocate(std::size_t size) {
    if (ShouldFail(size)) {
        throw std::bad_alloc();
    }
    // malloc(0) may give null, which operator new must not.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

namespace AllocationFaults {

void Arm(Failing failing, std::size_t at) {
    Mode = failing;
    At = at;
    Count = 0;
    HasFailed = false;
    OnArmingThread = true;
    IsArmed = true;
}

std::int64_t Disarm() {
    IsArmed = false;
    OnArmingThread = false;
    return Count.load();
}

bool Failed() {
    return HasFailed.load();
}

} // namespace AllocationFaults

// Every plain form, so that none pairs with the library's or a sanitizer's own.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
