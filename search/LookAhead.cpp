#include "LookAhead.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Every x86-64 processor of the last decade has AVX2; others take SSE2 or the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

#if defined(MORVANE_AVX2_PATH)
// Counts from at in rounds of 64 bytes, at most 255 to a byte lane before the lanes are summed;
// at is left where the rounds stopped.
__attribute__((target("avx2"))) std::int64_t CountByteAvx2(std::string_view text, char byte,
                                                           std::size_t& at) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    std::int64_t count = 0;
    while (text.size() - at >= 64) {
        const std::size_t rounds = std::min<std::size_t>((text.size() - at) / 64, 255);
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (std::size_t round = 0; round < rounds; ++round, at += 64) {
            // A lambda would not take the function's target: the loads are written out.
            const __m256i* block = reinterpret_cast<const __m256i*>(text.data() + at);
            low = _mm256_sub_epi8(low, _mm256_cmpeq_epi8(_mm256_loadu_si256(block), wanted));
            high = _mm256_sub_epi8(high, _mm256_cmpeq_epi8(_mm256_loadu_si256(block + 1), wanted));
        }
        const __m256i zero = _mm256_setzero_si256();
        const __m256i sums =
            _mm256_add_epi64(_mm256_sad_epu8(low, zero), _mm256_sad_epu8(high, zero));
        count += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    return count;
}
#endif

// How many times byte occurs in text: as fast as memchr, the lines passed over being counted.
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

} // namespace

LookAhead::LookAhead(BufferedLines lines, const WordMatcher& matcher)
    : Bytes_(lines.Bytes), LineEnd_(lines.LineEnd), Matcher_(matcher) {}

std::size_t LookAhead::NextLineStart(std::size_t end) const {
    const std::size_t next = end + 1;
    return LineEnd_ == '\r' && next < Bytes_.size() && Bytes_[next] == '\n' ? next + 1 : next;
}

bool LookAhead::Next(Step& step) {
    if (HasLine_) {
        HasLine_ = false;
        step = Line_;
        Consumed_ = AfterLine_;
        return true;
    }
    std::int64_t passed = 0;
    std::size_t start = Consumed_; // of the line that may hold the piece
    std::size_t place = NotFound;
    for (;;) {
        const std::string_view rest = Bytes_.substr(start);
        const std::size_t found = Matcher_.FirstCandidatePlace(rest);
        // Every line that ends before the place is passed over; the line around it may match.
        const std::size_t lastEnd = LastPlace(rest.substr(0, found), LineEnd_);
        if (lastEnd != NotFound) {
            passed += CountByte(rest.substr(0, lastEnd + 1), LineEnd_);
        }
        const std::size_t lineStart = lastEnd == NotFound ? start : NextLineStart(start + lastEnd);
        if (found == NotFound) {
            start = lineStart;
            place = NotFound;
            break;
        }
        place = start + found;
        start = lineStart;
        if (place >= start) {
            break;
        }
        // The piece starts with the LF of a CR LF, which is in no line: look again after it.
    }
    const void* const end =
        place == NotFound ? nullptr
                          : std::memchr(Bytes_.data() + place, LineEnd_, Bytes_.size() - place);
    if (end == nullptr) {
        // The rest is one line that goes on past the buffer, after the lines passed over.
        Consumed_ = start;
        step = {passed, {}, 0};
        return passed > 0;
    }
    const auto lineEnd = static_cast<std::size_t>(static_cast<const char*>(end) - Bytes_.data());
    std::size_t length = lineEnd - start;
    if (LineEnd_ == '\n' && length > 0 && Bytes_[lineEnd - 1] == '\r') {
        --length; // with LF ends, the CR of a CR LF
    }
    Line_ = {0, Bytes_.substr(start, length), place - start};
    AfterLine_ = NextLineStart(lineEnd);
    if (passed == 0) {
        step = Line_;
        Consumed_ = AfterLine_;
        return true;
    }
    HasLine_ = true;
    Consumed_ = start;
    step = {passed, {}, 0};
    return true;
}
