/*
 * Turns what the processor reports through CPUID and XGETBV into two answers, AVX2 and SSSE3.
 * Report gathers the raw registers, only on x86-64 builds with GCC or Clang. FromReport judges any
 * Reported, and Detected chains the two. Without that build, Detected answers false to both.
 */
#include "CpuFeatures.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_X86_FEATURES
#include <cpuid.h>
#endif

namespace CpuFeatures {
namespace {

// CPUID leaf 1, ECX.
constexpr std::uint32_t Sse3 = 1u << 0;
constexpr std::uint32_t Ssse3 = 1u << 9;
constexpr std::uint32_t Sse41 = 1u << 19;
constexpr std::uint32_t Sse42 = 1u << 20;
constexpr std::uint32_t Popcnt = 1u << 23;
constexpr std::uint32_t OsXsave = 1u << 27;
constexpr std::uint32_t Avx = 1u << 28;
// CPUID leaf 7, EBX.
constexpr std::uint32_t Avx2 = 1u << 5;
// XCR0: the system saves the SSE registers and the upper halves of the AVX ones.
constexpr std::uint64_t SseAndAvxState = 0x6;

// True only when every wanted bit is set, so a wanted of 0 is always true.
bool HasAll(std::uint32_t bits, std::uint32_t wanted) {
    return (bits & wanted) == wanted;
}

#if defined(MORVANE_X86_FEATURES)
Reported Report() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    Reported reported{0, 0, 0};
    // Without leaf 1 every field stays 0, and both answers come out false.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return reported;
    }
    reported.Leaf1Ecx = ecx;
    // XGETBV faults unless the system has turned it on, which OSXSAVE says.
    if (HasAll(ecx, OsXsave)) {
        unsigned low = 0;
        unsigned high = 0;
        // With ECX 0, XGETBV reads XCR0: the high half comes back in EDX and the low half in EAX.
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        reported.Xcr0 = static_cast<std::uint64_t>(high) << 32 | low;
    }
    // A failed leaf 7 query leaves Leaf7Ebx at 0, which makes AVX2 false.
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        reported.Leaf7Ebx = ebx;
    }
    return reported;
}
#endif

} // namespace

Features FromReport(const Reported& reported) {
    const std::uint32_t ecx = reported.Leaf1Ecx;
    const bool ssse3 = HasAll(ecx, Ssse3 | Popcnt);
    // Both XCR0 bits 1 and 2 must be set: an XCR0 of 0x2 fails even when every CPUID bit is
    // present.
    const bool avx2 = HasAll(ecx, Sse3 | Ssse3 | Sse41 | Sse42 | Popcnt | OsXsave | Avx) &&
                      (reported.Xcr0 & SseAndAvxState) == SseAndAvxState &&
                      HasAll(reported.Leaf7Ebx, Avx2);
    return {avx2, ssse3};
}

Features Detected() {
#if defined(MORVANE_X86_FEATURES)
    return FromReport(Report());
#else
    return {false, false};
#endif
}

} // namespace CpuFeatures
