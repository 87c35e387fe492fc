#include "Query.h"

#include "Ansi.h"
#include "CpuFeatures.h"

// Every x86-64 processor of the last decade has AVX2; others take the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_AVX2_PATH
#include <immintrin.h>
#endif

std::string_view TrimBlanks(std::string_view text) {
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

NormalisedQuery Normalise(std::string_view text) {
    text = TrimBlanks(text);
    return {std::string(text), Ansi::UpperCased(text)};
}

void SplitWords(std::string_view upperCaseQuery, std::vector<std::string>& words) {
    words.clear();
    while (!upperCaseQuery.empty()) {
        const std::size_t space = upperCaseQuery.find(' ');
        const std::string_view word = upperCaseQuery.substr(0, space);
        if (!word.empty()) {
            words.emplace_back(word);
        }
        if (space == std::string_view::npos) {
            break;
        }
        upperCaseQuery.remove_prefix(space + 1);
    }
}

WordMatcher::WordMatcher(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word.empty()) {
            continue; // never found, and SplitWords makes none
        }
        std::string upper = Ansi::UpperCased(word);
        const auto first = static_cast<unsigned char>(upper.front());
        const auto last = static_cast<unsigned char>(upper.back());
        Words_.push_back({std::move(upper), Ansi::LowerPartner(first), Ansi::LowerPartner(last)});
        // The longest word is likely the rarest, so it lets the most lines be skipped.
        if (Words_.back().Upper.size() > Words_[SkipWord_].Upper.size()) {
            SkipWord_ = Words_.size() - 1;
        }
    }
    if (!Words_.empty()) {
        SkipWordHasLineEnd_ = Words_[SkipWord_].Upper.find_first_of("\r\n") != std::string::npos;
    }
}

bool WordMatcher::Matches(std::string_view line, Known known) const {
    if (Words_.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < Words_.size(); ++i) {
        if ((known != Known::SkipWordFound || i != SkipWord_) &&
            Find(line, Words_[i]) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

WordMatcher::LinesAhead WordMatcher::LookAhead(std::string_view lookahead, char lineEnd) const {
    if (Words_.empty() || lookahead.empty()) {
        return {};
    }
    // A line that ends before the first place where the word occurs cannot hold it, and every
    // line-end byte ends exactly one line (the LF of a CR LF does not, with CR ends; the CR of
    // a CR LF is no line end, with LF ends).
    const std::size_t found = Find(lookahead, Words_[SkipWord_]);
    const std::string_view before = lookahead.substr(0, found);
    const std::int64_t lines = CountLineEnds(before, lineEnd);
    // Without a line end in it, the word found lies whole in the line it starts in, which is
    // the line after those passed over.
    const Known next = found != std::string_view::npos && !SkipWordHasLineEnd_
                           ? Known::SkipWordFound
                           : Known::Nothing;
    if (lines == 0) {
        return {0, 0, next};
    }
    return {lines, before.rfind(lineEnd) + 1, next};
}

bool WordMatcher::SkipWordIsAscii() const {
    if (Words_.empty()) {
        return false;
    }
    for (const char byte : Words_[SkipWord_].Upper) {
        if (static_cast<unsigned char>(byte) >= 0x80 || byte == '?') {
            return false;
        }
    }
    return true;
}

std::int64_t WordMatcher::LinesWithoutMatch(std::string_view lookahead, char lineEnd) const {
    return LookAhead(lookahead, lineEnd).Lines;
}

namespace {

// Whether at[0, word.size()) upper-cases to word; the first and last bytes are known to match.
bool EqualsFoldedInside(const char* at, const std::string& word) {
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        if (Ansi::UpperCase(static_cast<unsigned char>(at[i])) !=
            static_cast<unsigned char>(word[i])) {
            return false;
        }
    }
    return true;
}

std::size_t FindFrom(std::string_view text, const std::string& word, std::size_t at) {
    const std::size_t length = word.size();
    const auto first = static_cast<unsigned char>(word.front());
    const auto last = static_cast<unsigned char>(word.back());
    for (; at + length <= text.size(); ++at) {
        if (Ansi::UpperCase(static_cast<unsigned char>(text[at])) == first &&
            Ansi::UpperCase(static_cast<unsigned char>(text[at + length - 1])) == last &&
            EqualsFoldedInside(text.data() + at, word)) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::int64_t CountFrom(std::string_view text, std::size_t at, char lineEnd) {
    std::int64_t count = 0;
    for (; at < text.size(); ++at) {
        count += text[at] == lineEnd;
    }
    return count;
}

#if defined(MORVANE_AVX2_PATH)
using CpuFeatures::HasAvx2;

// The first confirmed match among the candidate starts of one block, or npos.
std::size_t FirstConfirmed(const char* block, std::uint32_t candidates, const std::string& word) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const auto offset = static_cast<std::size_t>(__builtin_ctz(candidates));
        if (EqualsFoldedInside(block + offset, word)) {
            return offset;
        }
    }
    return std::string_view::npos;
}

// One bit for each of the 32 starts from at whose first and last bytes both fit, in either
// letter case. fits holds the first byte's two forms, then the last byte's.
__attribute__((target("avx2"))) inline std::uint32_t
CandidatesAvx2(const char* at, std::size_t length, const __m256i (&fits)[4]) {
    const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + length - 1));
    const __m256i firstFits =
        _mm256_or_si256(_mm256_cmpeq_epi8(starts, fits[0]), _mm256_cmpeq_epi8(starts, fits[1]));
    const __m256i lastFits =
        _mm256_or_si256(_mm256_cmpeq_epi8(ends, fits[2]), _mm256_cmpeq_epi8(ends, fits[3]));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(firstFits, lastFits)));
}

// Filters 32 candidate starts at a time and compares only those in full.
__attribute__((target("avx2"))) std::size_t FindAvx2(std::string_view text, const std::string& word,
                                                     unsigned char firstOther,
                                                     unsigned char lastOther) {
    constexpr std::size_t NotFound = std::string_view::npos;
    const std::size_t length = word.size();
    const std::size_t lastStart = text.size() - length;
    if (lastStart < 31) {
        return FindFrom(text, word, 0);
    }
    const char* data = text.data();
    const __m256i fits[4] = {
        _mm256_set1_epi8(word.front()), _mm256_set1_epi8(static_cast<char>(firstOther)),
        _mm256_set1_epi8(word.back()), _mm256_set1_epi8(static_cast<char>(lastOther))};
    std::size_t at = 0;
    for (; at + 31 <= lastStart; at += 32) {
        const std::uint32_t candidates = CandidatesAvx2(data + at, length, fits);
        if (candidates != 0) {
            const std::size_t found = FirstConfirmed(data + at, candidates, word);
            if (found != NotFound) {
                return at + found;
            }
        }
    }
    if (at > lastStart) {
        return NotFound;
    }
    // The last few starts: one more block that ends at the last start, without the starts
    // already tested.
    const std::size_t start = lastStart - 31;
    const std::uint32_t untested = 0xFFFFFFFFu << (at - start);
    const std::size_t found =
        FirstConfirmed(data + start, CandidatesAvx2(data + start, length, fits) & untested, word);
    return found == NotFound ? NotFound : start + found;
}

__attribute__((target("avx2"))) std::int64_t CountAvx2(std::string_view text, char lineEnd) {
    const __m256i end = _mm256_set1_epi8(lineEnd);
    std::int64_t count = 0;
    std::size_t at = 0;
    for (; at + 32 <= text.size(); at += 32) {
        const __m256i block =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at));
        count += _mm_popcnt_u32(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, end))));
    }
    return count + CountFrom(text, at, lineEnd);
}
#endif

} // namespace

std::int64_t WordMatcher::CountLineEnds(std::string_view text, char lineEnd) {
#if defined(MORVANE_AVX2_PATH)
    if (HasAvx2()) {
        return CountAvx2(text, lineEnd);
    }
#endif
    return CountFrom(text, 0, lineEnd);
}

std::size_t WordMatcher::Find(std::string_view text, const Word& word) {
    if (word.Upper.size() > text.size()) {
        return std::string_view::npos;
    }
#if defined(MORVANE_AVX2_PATH)
    if (HasAvx2()) {
        return FindAvx2(text, word.Upper, word.FirstOther, word.LastOther);
    }
#endif
    return FindFrom(text, word.Upper, 0);
}
