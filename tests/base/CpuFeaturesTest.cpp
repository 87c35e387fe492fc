#include "CpuFeatures.h"

#include <gtest/gtest.h>

namespace {

// CPUID leaf 1's ECX bits: SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT, OSXSAVE, AVX.
constexpr std::uint32_t Sse3 = 1u << 0;
constexpr std::uint32_t Ssse3 = 1u << 9;
constexpr std::uint32_t Sse4 = 1u << 19 | 1u << 20;
constexpr std::uint32_t Popcnt = 1u << 23;
constexpr std::uint32_t OsXsave = 1u << 27;
constexpr std::uint32_t Avx = 1u << 28;
constexpr std::uint32_t AvxProcessor = Sse3 | Ssse3 | Sse4 | Popcnt | OsXsave | Avx;
constexpr std::uint32_t Avx2 = 1u << 5; // leaf 7's EBX
constexpr std::uint64_t AvxState = 0x7; // x87, SSE and AVX registers saved by the system

struct ReportCase {
    const char* Name;
    CpuFeatures::Reported Reported;
    bool Avx2;
    bool Ssse3;
};

// A path runs only where everything it uses is there, the system's part included.
const ReportCase ReportCases[] = {
    {"nothing", {0, 0, 0}, false, false},
    {"a_processor_of_the_last_decade", {AvxProcessor, Avx2, AvxState}, true, true},
    {"avx2_without_popcnt", {AvxProcessor & ~Popcnt, Avx2, AvxState}, false, false},
    {"avx2_on_a_system_that_does_not_save_its_registers", {AvxProcessor, Avx2, 0x3}, false, true},
    {"avx2_where_xgetbv_is_off", {AvxProcessor & ~OsXsave, Avx2, 0}, false, true},
    {"avx_without_avx2", {AvxProcessor, 0, AvxState}, false, true},
    {"avx2_without_avx", {AvxProcessor & ~Avx, Avx2, AvxState}, false, true},
    {"ssse3_without_popcnt", {Sse3 | Ssse3, 0, 0}, false, false},
    {"ssse3_and_popcnt_alone", {Ssse3 | Popcnt, 0, 0}, false, true},
};

TEST(CpuFeatures, PathsNeedAllTheyUse) {
    for (const ReportCase& report : ReportCases) {
        const CpuFeatures::Features features = CpuFeatures::FromReport(report.Reported);
        EXPECT_EQ(features.Avx2, report.Avx2) << report.Name;
        EXPECT_EQ(features.Ssse3, report.Ssse3) << report.Name;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The compiler's runtime reads the same bits its own way, the system's part included.
TEST(CpuFeatures, ThisProcessorAsTheCompilerRuntimeSeesIt) {
    EXPECT_EQ(CpuFeatures::Detected().Ssse3,
              __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"));
    EXPECT_EQ(CpuFeatures::Detected().Avx2, __builtin_cpu_supports("avx2") &&
                                                __builtin_cpu_supports("popcnt") &&
                                                __builtin_cpu_supports("sse4.2"));
}
#endif

} // namespace
