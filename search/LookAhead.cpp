#include "LookAhead.h"

#include "CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Every x86-64 processor of the last decade has AVX2; others take the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_AVX2_PATH
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

// The last place of byte in text, or NotFound.
std::size_t LastPlace(std::string_view text, char byte) {
#if defined(__GLIBC__)
    // The C library's search runs backwards a vector at a time; rfind goes byte by byte.
    const void* found = memrchr(text.data(), byte, text.size());
    return found == nullptr
               ? NotFound
               : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
#else
    return text.rfind(byte);
#endif
}

#if defined(MORVANE_AVX2_PATH)
// Counts from at in rounds of 128 bytes, at most 255 to a byte lane before the lanes are summed;
// at is left where the rounds stopped.
__attribute__((target("avx2"))) std::int64_t CountByteAvx2(std::string_view text, char byte,
                                                           std::size_t& at) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    const __m256i zero = _mm256_setzero_si256();
    std::int64_t count = 0;
    // Four vectors a round, each with its own lanes, halve the loop's cost per byte: this pass
    // runs over every byte that the matcher passes over.
    while (text.size() - at >= 128) {
        const std::size_t rounds = std::min<std::size_t>((text.size() - at) / 128, 255);
        __m256i first = zero;
        __m256i second = zero;
        __m256i third = zero;
        __m256i fourth = zero;
        for (std::size_t round = 0; round < rounds; ++round, at += 128) {
            // A lambda would not take the function's target: the loads are written out.
            const __m256i* block = reinterpret_cast<const __m256i*>(text.data() + at);
            first = _mm256_sub_epi8(first, _mm256_cmpeq_epi8(_mm256_loadu_si256(block), wanted));
            second =
                _mm256_sub_epi8(second, _mm256_cmpeq_epi8(_mm256_loadu_si256(block + 1), wanted));
            third =
                _mm256_sub_epi8(third, _mm256_cmpeq_epi8(_mm256_loadu_si256(block + 2), wanted));
            fourth =
                _mm256_sub_epi8(fourth, _mm256_cmpeq_epi8(_mm256_loadu_si256(block + 3), wanted));
        }
        const __m256i sums = _mm256_add_epi64(
            _mm256_add_epi64(_mm256_sad_epu8(first, zero), _mm256_sad_epu8(second, zero)),
            _mm256_add_epi64(_mm256_sad_epu8(third, zero), _mm256_sad_epu8(fourth, zero)));
        count += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    return count;
}
#endif

} // namespace

std::int64_t CountByte(std::string_view text, char byte) {
    std::int64_t count = 0;
    std::size_t at = 0;
#if defined(MORVANE_AVX2_PATH)
    if (CpuFeatures::HasAvx2()) {
        count = CountByteAvx2(text, byte, at);
    }
#endif
#if defined(__SSE2__)
    // SSE2 is part of x86-64 itself: no processor check. Each byte of two vectors counts a
    // match as -1, for at most 255 rounds before the bytes are summed.
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto load = [&text](std::size_t from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    };
    while (text.size() - at >= 32) {
        const std::size_t rounds = std::min<std::size_t>((text.size() - at) / 32, 255);
        __m128i low = _mm_setzero_si128();
        __m128i high = _mm_setzero_si128();
        for (std::size_t round = 0; round < rounds; ++round, at += 32) {
            low = _mm_sub_epi8(low, _mm_cmpeq_epi8(load(at), wanted));
            high = _mm_sub_epi8(high, _mm_cmpeq_epi8(load(at + 16), wanted));
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i sums = _mm_add_epi64(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero));
        count += _mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; at < text.size(); ++at) {
        count += text[at] == byte;
    }
    return count;
}

LookAhead::LookAhead(BufferedLines lines, const WordMatcher& matcher)
    : Lines_(lines), Matcher_(matcher) {}

bool LookAhead::Next(Step& step) {
    const std::string_view bytes = Lines_.Bytes;
    std::int64_t passed = 0;
    std::size_t start = Consumed_; // of the line that may hold the piece
    std::size_t found = NotFound;  // the piece's place from there
    for (;;) {
        const std::string_view rest = bytes.substr(std::min(start, bytes.size()));
        if (rest.empty()) {
            Consumed_ = bytes.size();
            step = {StepKind::Passed, passed, {}};
            return passed > 0;
        }
        found = Matcher_.FirstCandidatePlace(rest);
        const std::string_view before = rest.substr(0, found);
        // The place is most often in the line it starts from: no count then.
        const std::size_t lastEnd = LastPlace(before, Lines_.LineEnd);
        const std::int64_t ends =
            lastEnd == NotFound ? 0 : CountByte(before.substr(0, lastEnd), Lines_.LineEnd) + 1;
        passed += ends;
        if (found == NotFound) {
            // Every line left is passed over, the file's last one too when it has no line end.
            const bool ended =
                rest.back() == Lines_.LineEnd || (Lines_.LineEnd == '\r' && rest.ends_with("\r\n"));
            Consumed_ = bytes.size();
            step = {StepKind::Passed, passed + (ended ? 0 : 1), {}};
            return true;
        }
        if (ends == 0) {
            break;
        }
        const std::size_t lineStart = Lines_.NextLineStart(start + lastEnd);
        if (start + found >= lineStart) {
            // The lines before the one around the place, which the next step cuts out.
            Consumed_ = lineStart;
            step = {StepKind::Passed, passed, {}};
            return true;
        }
        // The piece starts with the LF of a CR LF, which is in no line: look again after it.
        start = lineStart;
    }
    if (passed > 0) {
        Consumed_ = start;
        step = {StepKind::Passed, passed, {}};
        return true;
    }
    const BufferedLines::Line line = Lines_.LineAt(start);
    step = {Matcher_.Confirms(line.Text, found) ? StepKind::Confirmed : StepKind::Candidate, 1,
            line.Text};
    Consumed_ = line.Next;
    return true;
}
