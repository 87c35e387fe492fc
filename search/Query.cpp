#include "Query.h"

#include "Ansi.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

NormalisedQuery Normalise(std::string_view text) {
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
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
    }
}

bool WordMatcher::Matches(std::string_view line) const {
    if (Words_.empty()) {
        return false;
    }
    for (const Word& word : Words_) {
        if (!Contains(line, word)) {
            return false;
        }
    }
    return true;
}

namespace {

// Whether line[at, at + word.size()) upper-cases to word; the first and last bytes are known
// to match already.
bool EqualsFoldedInside(const char* at, const std::string& word) {
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        if (Ansi::UpperCase(static_cast<unsigned char>(at[i])) !=
            static_cast<unsigned char>(word[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool WordMatcher::Contains(std::string_view line, const Word& word) {
    const std::size_t length = word.Upper.size();
    if (length > line.size()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(word.Upper.front());
    const auto last = static_cast<unsigned char>(word.Upper.back());
    const char* data = line.data();
    const std::size_t lastStart = line.size() - length; // last position a match can start at
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen candidate starts at a time: keep those whose first and last bytes both fit, in
    // either letter case, and compare only those in full.
    const __m128i firstUpper = _mm_set1_epi8(static_cast<char>(first));
    const __m128i firstOther = _mm_set1_epi8(static_cast<char>(word.FirstOther));
    const __m128i lastUpper = _mm_set1_epi8(static_cast<char>(last));
    const __m128i lastOther = _mm_set1_epi8(static_cast<char>(word.LastOther));
    for (; at + 15 <= lastStart; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        const __m128i firstFits =
            _mm_or_si128(_mm_cmpeq_epi8(starts, firstUpper), _mm_cmpeq_epi8(starts, firstOther));
        const __m128i lastFits =
            _mm_or_si128(_mm_cmpeq_epi8(ends, lastUpper), _mm_cmpeq_epi8(ends, lastOther));
        auto candidates =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstFits, lastFits)));
        while (candidates != 0) {
            const auto offset = static_cast<std::size_t>(__builtin_ctz(candidates));
            if (EqualsFoldedInside(data + at + offset, word.Upper)) {
                return true;
            }
            candidates &= candidates - 1;
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (Ansi::UpperCase(static_cast<unsigned char>(data[at])) == first &&
            Ansi::UpperCase(static_cast<unsigned char>(data[at + length - 1])) == last &&
            EqualsFoldedInside(data + at, word.Upper)) {
            return true;
        }
    }
    return false;
}
