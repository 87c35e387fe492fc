#include "AllocationFaults.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(_WIN32)
#include <malloc.h>
#endif

#if defined(__linux__)
#include <dlfcn.h>
#include <unwind.h>
#define MORVANE_KNOWS_CALLERS 1
// This file's own functions, so that the callers of an allocation are told apart from them.
#define OWN [[gnu::section("morvane_allocation_faults"), gnu::noinline]]
extern "C" char __start_morvane_allocation_faults[];
extern "C" char __stop_morvane_allocation_faults[];
#else
#define MORVANE_KNOWS_CALLERS 0
#define OWN
#endif

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define MORVANE_REPLACES_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void __libc_free(void* memory);
}
#else
#define MORVANE_REPLACES_MALLOC 0
#endif

namespace {

constexpr bool ReplacesMalloc = MORVANE_REPLACES_MALLOC;

// Atomic: Qt's and the test framework's threads allocate too, though only the arming thread's
// allocations are meant to fail. A test arms around code that runs on its own thread.
std::atomic<bool> IsArmed{false};
std::atomic<std::int64_t> Count{0};
std::atomic<bool> HasFailed{false};
AllocationFaults::Failing Mode = AllocationFaults::Failing::None;
std::size_t At = 0;
std::size_t Length = 0;
AllocationFaults::Scope Counted = AllocationFaults::Scope::Everything;
thread_local bool OnArmingThread = false;
thread_local bool Tracing = false;

enum class Origin { New, Malloc };

#if MORVANE_KNOWS_CALLERS
struct Callers {
    void* Addresses[24];
    int Count = 0;
};

_Unwind_Reason_Code Note(_Unwind_Context* context, void* into) {
    auto& callers = *static_cast<Callers*>(into);
    if (callers.Count == 24) {
        return _URC_END_OF_STACK;
    }
    callers.Addresses[callers.Count++] = reinterpret_cast<void*>(_Unwind_GetIP(context));
    return _URC_NO_REASON;
}

// Whether the first caller that is neither this file, the C++ library (std::string's growth)
// nor, for malloc, two frames of QtCore (a QString's buffer) lies in the program itself.
OWN bool FromProgramCode(Origin origin) {
    Callers callers;
    Tracing = true;
    _Unwind_Backtrace(Note, &callers);
    Tracing = false;
    Dl_info program{};
    ::dladdr(reinterpret_cast<void*>(&FromProgramCode), &program);
    int qtCore = 0;
    for (int i = 0; i < callers.Count; ++i) {
        char* const address = static_cast<char*>(callers.Addresses[i]);
        if (address >= __start_morvane_allocation_faults &&
            address < __stop_morvane_allocation_faults) {
            continue;
        }
        Dl_info where{};
        if (::dladdr(address, &where) == 0) {
            return false;
        }
        if (where.dli_fbase == program.dli_fbase) {
            return true;
        }
        const char* name = where.dli_fname != nullptr ? where.dli_fname : "";
        if (std::strstr(name, "libstdc++") != nullptr) {
            continue;
        }
        if (origin == Origin::Malloc && std::strstr(name, "libQt6Core") != nullptr &&
            ++qtCore <= 2) {
            continue;
        }
        return false;
    }
    return false;
}
#else
bool FromProgramCode(Origin) {
    return true;
}
#endif

OWN bool ShouldFail(std::size_t size, Origin origin = Origin::New) {
    if (!IsArmed.load(std::memory_order_relaxed) || !OnArmingThread || Tracing) {
        return false;
    }
    if (Counted == AllocationFaults::Scope::ProgramCode && !FromProgramCode(origin)) {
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
        fails = number >= static_cast<std::int64_t>(At) &&
                static_cast<std::uint64_t>(number) - At < Length;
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

// The one that operator new uses, counted by it alone.
OWN void* Malloc(std::size_t size) {
#if MORVANE_REPLACES_MALLOC
    return __libc_malloc(size);
#else
    return std::malloc(size);
#endif
}

OWN void Free(void* memory) {
#if MORVANE_REPLACES_MALLOC
    __libc_free(memory);
#else
    std::free(memory);
#endif
}

OWN void* Allocate(std::size_t size) {
    if (ShouldFail(size)) {
        throw std::bad_alloc();
    }
    // malloc(0) may give null, which operator new must not.
    if (void* memory = Malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

OWN void* AllocateNoThrow(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The aligned forms take memory that the plain free cannot give back on Windows, so they have
// a pair of their own there.
OWN void* AlignedMalloc(std::size_t size, std::size_t alignment) {
#if defined(_WIN32)
    return ::_aligned_malloc(size, alignment);
#else
    void* memory = nullptr;
    // posix_memalign takes no alignment below a pointer's size.
    return ::posix_memalign(&memory, alignment < sizeof(void*) ? sizeof(void*) : alignment, size) ==
                   0
               ? memory
               : nullptr;
#endif
}

OWN void AlignedFree(void* memory) {
#if defined(_WIN32)
    ::_aligned_free(memory);
#else
    Free(memory);
#endif
}

OWN void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (ShouldFail(size)) {
        throw std::bad_alloc();
    }
    if (void* memory = AlignedMalloc(size == 0 ? 1 : size, static_cast<std::size_t>(alignment))) {
        return memory;
    }
    throw std::bad_alloc();
}

OWN void* AllocateAlignedNoThrow(std::size_t size, std::align_val_t alignment) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

namespace AllocationFaults {

void Arm(Failing failing, std::size_t at, std::size_t length, Scope scope) {
    Counted = scope;
    Mode = failing;
    At = at;
    Length = length;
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

bool CountsMalloc() {
    return ReplacesMalloc;
}

} // namespace AllocationFaults

// Every plain form, so that none pairs with the library's or a sanitizer's own.
OWN void* operator new(std::size_t size) {
    return Allocate(size);
}
OWN void* operator new[](std::size_t size) {
    return Allocate(size);
}
OWN void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
OWN void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void operator delete(void* memory) noexcept {
    Free(memory);
}
void operator delete[](void* memory) noexcept {
    Free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    Free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    Free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    Free(memory);
}

// The aligned forms, which the page buffers use: counted and failed as the plain ones are.
OWN void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
OWN void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
OWN void* operator new(std::size_t size, std::align_val_t alignment,
                       const std::nothrow_t&) noexcept {
    return AllocateAlignedNoThrow(size, alignment);
}
OWN void* operator new[](std::size_t size, std::align_val_t alignment,
                         const std::nothrow_t&) noexcept {
    return AllocateAlignedNoThrow(size, alignment);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    AlignedFree(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    AlignedFree(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    AlignedFree(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    AlignedFree(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    AlignedFree(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    AlignedFree(memory);
}

#if MORVANE_REPLACES_MALLOC
// glibc lets a program replace malloc with these four; the rest of its family shares the same
// heap and frees through free.
extern "C" {
// A failure sets errno as the library's own does: the C library's callers tell it by that.
OWN void* Refused() {
    errno = ENOMEM;
    return nullptr;
}
OWN void* malloc(std::size_t size) {
    return ShouldFail(size, Origin::Malloc) ? Refused() : __libc_malloc(size);
}
OWN void* calloc(std::size_t count, std::size_t size) {
    return ShouldFail(count * size, Origin::Malloc) ? Refused() : __libc_calloc(count, size);
}
OWN void* realloc(void* memory, std::size_t size) {
    return ShouldFail(size, Origin::Malloc) ? Refused() : __libc_realloc(memory, size);
}
void free(void* memory) {
    __libc_free(memory);
}
}
#endif
