#pragma once

// Whether this processor, and the system it runs under, can run the vector paths that the
// search and the command line are compiled with beside their plain ones. The answers are
// worked out once, from what the processor reports; choosing a path is each caller's.

#include <cstdint>

namespace CpuFeatures {

// What a processor reports: CPUID leaf 1's ECX, leaf 7's EBX (0 where it has no leaf 7), and
// the XCR0 register (0 where the system does not enable XGETBV).
struct Reported {
    std::uint32_t Leaf1Ecx;
    std::uint32_t Leaf7Ebx;
    std::uint64_t Xcr0;
};
struct Features {
    bool Avx2;
    bool Ssse3;
};
Features FromReport(const Reported& reported);
// This processor's, asked again at each call.
Features Detected();

// AVX2, with what its paths may also use: POPCNT and the SSE extensions up to 4.2 (the
// compiler takes them as given with AVX2), and a system that keeps the 256-bit registers.
// Asked once; the kernels ask at every call.
inline bool HasAvx2() {
#if defined(MORVANE_WITHOUT_AVX2)
    return false; // this build's AVX2 code could fault: see the top CMakeLists.txt
#else
    static const bool has = Detected().Avx2;
    return has;
#endif
}
// SSSE3 and POPCNT.
inline bool HasSsse3() {
    static const bool has = Detected().Ssse3;
    return has;
}

} // namespace CpuFeatures
