#include "Query.h"

#include "Ansi.h"
#include "CpuFeatures.h"

// Every x86-64 processor of the last decade has AVX2; others take the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_AVX2_PATH
#include <immintrin.h>
#endif

#include <algorithm>
#include <utility>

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

std::optional<std::string> UndottedCode(std::string_view upperWord) {
    using Ansi::IsAsciiCapital, Ansi::IsAsciiDigit;
    if (upperWord.size() < 5 || !IsAsciiCapital(upperWord[0]) || !IsAsciiDigit(upperWord[1]) ||
        !IsAsciiDigit(upperWord[2]) || upperWord[3] != '.') {
        return std::nullopt;
    }
    for (const char c : upperWord.substr(4)) {
        if (!IsAsciiDigit(c) && !IsAsciiCapital(c) && c != '+') {
            return std::nullopt;
        }
    }
    std::string undotted(upperWord.substr(0, 3));
    undotted += upperWord.substr(4);
    return undotted;
}

namespace {

// Bytes of French labels, by letter and in either case, from the commonest on; every byte not
// listed is rarer than these. Filtering by the two rarest bytes of a word leaves few places to
// compare in full: a word's first and last letters are often among the commonest.
constexpr std::string_view CommonestFirst = " ESAIRTNOULCDPM\xC9\t\r\nVF,BG0123H456789Q'X-().JYZ";

std::size_t Commonness(unsigned char upper) {
    const std::size_t rank = CommonestFirst.find(static_cast<char>(upper));
    return rank == std::string_view::npos ? 0 : CommonestFirst.size() - rank;
}

// The position in word of its rarest byte, leaving out the one at skip.
std::size_t RarestByte(const std::string& word, std::size_t skip) {
    std::size_t rarest = skip == 0 && word.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (i != skip && Commonness(static_cast<unsigned char>(word[i])) <
                             Commonness(static_cast<unsigned char>(word[rarest]))) {
            rarest = i;
        }
    }
    return rarest;
}

// Whether no byte but the capital itself and its small letter compares as it once accents
// are folded: a run of such bytes in a line's folded form lies in the line as it is.
std::array<bool, 256> KeptWhenFolded() {
    std::array<bool, 256> kept;
    kept.fill(true);
    for (int byte = 0; byte < 256; ++byte) {
        const unsigned char upper = Ansi::UpperCase(static_cast<unsigned char>(byte));
        const std::string_view folded = Ansi::FoldedAccents(upper);
        if (folded.size() != 1 || static_cast<unsigned char>(folded[0]) != upper) {
            for (const char into : folded) {
                kept[static_cast<unsigned char>(into)] = false;
            }
        }
    }
    return kept;
}

// The longest run of part's bytes that the table keeps; the first of runs as long.
std::string_view LongestKeptRun(std::string_view part, const std::array<bool, 256>& kept) {
    std::string_view longest;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= part.size(); ++i) {
        if (i == part.size() || !kept[static_cast<unsigned char>(part[i])]) {
            if (i - begin > longest.size()) {
                longest = part.substr(begin, i - begin);
            }
            begin = i + 1;
        }
    }
    return longest;
}

} // namespace

WordMatcher::Pattern WordMatcher::MakePattern(std::string upper) {
    const std::size_t rare = RarestByte(upper, upper.size());
    const std::size_t otherRare = upper.size() == 1 ? rare : RarestByte(upper, rare);
    return {std::move(upper), rare, otherRare};
}

WordMatcher::WordMatcher(const std::vector<std::string>& words, AccentRule accents)
    : Accents_(accents) {
    // Copies of the code page's tables, so that searching calls nothing out of line.
    for (int byte = 0; byte < 256; ++byte) {
        Upper_[byte] = Ansi::UpperCase(static_cast<unsigned char>(byte));
        Partner_[byte] = Ansi::LowerPartner(static_cast<unsigned char>(byte));
        const std::string_view folded = Ansi::FoldedAccents(Upper_[byte]);
        Folded_[byte] = {folded[0], folded.size() > 1 ? folded[1] : '\0'};
        FoldedSize_[byte] = static_cast<unsigned char>(folded.size());
    }
    std::array<bool, 256> kept;
    kept.fill(true);
    if (accents == AccentRule::Folded) {
        kept = KeptWhenFolded();
    }
    std::string required;
    for (const std::string& word : words) {
        if (word.empty()) {
            continue; // never found, and SplitWords makes none
        }
        std::string upper = Ansi::UpperCased(word);
        // Judged on the word as typed: a code with its dot is ASCII, which folding keeps.
        std::optional<std::string> undotted = UndottedCode(upper);
        if (accents == AccentRule::Folded) {
            upper = Ansi::FoldedAccents(upper);
        }
        // Both forms of a dotted code hold the part before its dot.
        const std::string_view shared =
            std::string_view(upper).substr(0, undotted ? 3 : upper.size());
        const std::string_view piece = LongestKeptRun(shared, kept);
        if (Words_.empty() || piece.size() > required.size()) {
            required = piece;
            // A piece of a folded word is checked against the rest of it, so that the
            // look-ahead passes over as many lines as it does for the word as typed.
            const auto at = static_cast<std::size_t>(piece.data() - upper.data());
            VerifiesRequired_ = !undotted && !piece.empty() && piece.size() < upper.size();
            BeforeRequired_ = VerifiesRequired_ ? upper.substr(0, at) : "";
            AfterRequired_ = VerifiesRequired_ ? upper.substr(at + piece.size()) : "";
        }
        Words_.push_back({MakePattern(std::move(upper)), std::nullopt});
        if (undotted) {
            Words_.back().Undotted = MakePattern(std::move(*undotted));
        }
    }
    RequiredIsTheWord_ =
        Words_.size() == 1 && !Words_[0].Undotted && Words_[0].Typed.Upper == required;
    Required_ = MakePattern(std::move(required));
}

bool WordMatcher::Matches(std::string_view line) const {
    if (Words_.empty()) {
        return false;
    }
    bool folded = false;
    for (const Word& word : Words_) {
        if (Find(line, word.Typed) == std::string_view::npos &&
            ((!word.Undotted && Accents_ == AccentRule::Kept) ||
             !HoldsOtherForm(line, word, folded))) {
            return false;
        }
    }
    return true;
}

bool WordMatcher::Confirms(std::string_view line, std::size_t place) const {
    return RequiredIsTheWord_ && place < line.size() &&
           Required_.Upper.size() <= line.size() - place;
}

bool WordMatcher::HoldsOtherForm(std::string_view line, const Word& word, bool& folded) const {
    constexpr std::size_t NotFound = std::string_view::npos;
    if (word.Undotted && Find(line, *word.Undotted) != NotFound) {
        return true;
    }
    if (Accents_ == AccentRule::Kept) {
        return false;
    }
    if (!folded) {
        // Folding changes only the bytes from 0x80 up: a line without them is its own folded
        // form, which has just been searched.
        const auto accented = [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; };
        if (std::none_of(line.begin(), line.end(), accented)) {
            return false;
        }
        FoldedLine_.resize(2 * line.size());
        std::size_t size = 0;
        for (const char byte : line) {
            const auto index = static_cast<unsigned char>(byte);
            FoldedLine_[size] = Folded_[index][0];
            FoldedLine_[size + 1] = Folded_[index][1];
            size += FoldedSize_[index];
        }
        FoldedLine_.resize(size);
        folded = true;
    }
    return Find(FoldedLine_, word.Typed) != NotFound ||
           (word.Undotted && Find(FoldedLine_, *word.Undotted) != NotFound);
}

bool WordMatcher::FoldsAround(std::string_view text, std::size_t at, std::string_view start,
                              std::string_view end) const {
    std::size_t need = start.size();
    for (std::size_t before = at; need > 0;) {
        if (before == 0) {
            return false;
        }
        const auto index = static_cast<unsigned char>(text[--before]);
        for (std::size_t i = FoldedSize_[index]; i > 0 && need > 0; --i, --need) {
            if (Folded_[index][i - 1] != start[need - 1]) {
                return false;
            }
        }
    }
    std::size_t matched = 0;
    for (std::size_t after = at + Required_.Upper.size(); matched < end.size();) {
        if (after == text.size()) {
            return false;
        }
        const auto index = static_cast<unsigned char>(text[after++]);
        for (std::size_t i = 0; i < FoldedSize_[index] && matched < end.size(); ++i, ++matched) {
            if (Folded_[index][i] != end[matched]) {
                return false;
            }
        }
    }
    return true;
}

std::size_t WordMatcher::FirstCandidatePlace(std::string_view text) const {
    constexpr std::size_t NotFound = std::string_view::npos;
    if (Words_.empty()) {
        return NotFound;
    }
    if (Required_.Upper.empty()) {
        return 0;
    }
    if (!VerifiesRequired_) {
        return Find(text, Required_);
    }
    // The piece is often a single common letter, found many times before a place folds to
    // the word.
    for (std::size_t from = 0;;) {
        const std::size_t found = Find(text.substr(from), Required_);
        if (found == NotFound) {
            return NotFound;
        }
        if (FoldsAround(text, from + found, BeforeRequired_, AfterRequired_)) {
            return from + found;
        }
        from += found + 1;
    }
}

namespace {

// Whether at[0, word.size()) upper-cases to word, by the given table.
bool EqualsFolded(const char* at, const std::string& word, const unsigned char* upper) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (upper[static_cast<unsigned char>(at[i])] != static_cast<unsigned char>(word[i])) {
            return false;
        }
    }
    return true;
}

std::size_t FindFrom(std::string_view text, const std::string& word, std::size_t rare,
                     std::size_t otherRare, const unsigned char* upper) {
    const auto upperAt = [&](std::size_t at) {
        return static_cast<char>(upper[static_cast<unsigned char>(text[at])]);
    };
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (upperAt(at + rare) == word[rare] && upperAt(at + otherRare) == word[otherRare] &&
            EqualsFolded(text.data() + at, word, upper)) {
            return at;
        }
    }
    return std::string_view::npos;
}

#if defined(MORVANE_AVX2_PATH)
using CpuFeatures::HasAvx2;

// Both forms of the two rare bytes, each in every byte of a vector.
struct Fits {
    __m256i Rare;
    __m256i RareLower;
    __m256i OtherRare;
    __m256i OtherRareLower;
};

// One bit for each of the 32 starts from at whose two rare bytes both fit, in either letter
// case.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t
CandidatesAvx2(const char* at, std::size_t rare, std::size_t otherRare, const Fits& fits) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + rare));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + otherRare));
    const __m256i firstFits = _mm256_or_si256(_mm256_cmpeq_epi8(first, fits.Rare),
                                              _mm256_cmpeq_epi8(first, fits.RareLower));
    const __m256i secondFits = _mm256_or_si256(_mm256_cmpeq_epi8(second, fits.OtherRare),
                                               _mm256_cmpeq_epi8(second, fits.OtherRareLower));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(firstFits, secondFits)));
}

// The first confirmed match among the candidate starts of one block, or npos.
inline std::size_t FirstConfirmed(const char* block, std::uint32_t candidates,
                                  const std::string& word, const unsigned char* upper) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const auto offset = static_cast<std::size_t>(__builtin_ctz(candidates));
        if (EqualsFolded(block + offset, word, upper)) {
            return offset;
        }
    }
    return std::string_view::npos;
}

// Filters 32 candidate starts at a time and compares only those in full. Nothing in the loop
// calls out, so that the filter stays in registers.
__attribute__((target("avx2,popcnt"))) std::size_t
FindAvx2(std::string_view text, const std::string& word, std::size_t rare, std::size_t otherRare,
         const unsigned char* upper, const unsigned char* partner) {
    constexpr std::size_t NotFound = std::string_view::npos;
    const char* data = text.data();
    const std::size_t lastStart = text.size() - word.size();
    if (lastStart < 31) {
        return FindFrom(text, word, rare, otherRare, upper);
    }
    const auto both = [&](std::size_t at) {
        return std::pair(word[at],
                         static_cast<char>(partner[static_cast<unsigned char>(word[at])]));
    };
    const auto [rareUpper, rareLower] = both(rare);
    const auto [otherUpper, otherLower] = both(otherRare);
    const Fits fits{_mm256_set1_epi8(rareUpper), _mm256_set1_epi8(rareLower),
                    _mm256_set1_epi8(otherUpper), _mm256_set1_epi8(otherLower)};
    std::size_t at = 0;
    for (; at + 31 <= lastStart; at += 32) {
        const std::uint32_t candidates = CandidatesAvx2(data + at, rare, otherRare, fits);
        if (candidates != 0) {
            const std::size_t found = FirstConfirmed(data + at, candidates, word, upper);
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
    const std::size_t found = FirstConfirmed(
        data + start, CandidatesAvx2(data + start, rare, otherRare, fits) & untested, word, upper);
    return found == NotFound ? NotFound : start + found;
}
#endif

} // namespace

std::size_t WordMatcher::Find(std::string_view text, const Pattern& pattern) const {
    if (pattern.Upper.size() > text.size()) {
        return std::string_view::npos;
    }
#if defined(MORVANE_AVX2_PATH)
    if (HasAvx2()) {
        return FindAvx2(text, pattern.Upper, pattern.Rare, pattern.OtherRare, Upper_.data(),
                        Partner_.data());
    }
#endif
    return FindFrom(text, pattern.Upper, pattern.Rare, pattern.OtherRare, Upper_.data());
}
