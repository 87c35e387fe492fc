#pragma once

// The bytes of a line that lie inside a match of some query word, for a front that shows them
// (morvane-find's colour). It follows the matcher's rules: a word matches where the line holds
// it in either letter case, a code typed with its dot also where the line holds it without,
// and with accents folded the folded forms of both. It does not decide whether a line matches:
// it is asked only about lines the search has found, and finds every match in them.

#include "Query.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The bytes [Begin, End) of a line.
struct ByteSpan {
    std::size_t Begin;
    std::size_t End;

    bool operator==(const ByteSpan&) const = default;
};

class MatchSpans {
public:
    // The words as SplitWords gives them, upper-cased.
    explicit MatchSpans(const std::vector<std::string>& upperWords,
                        AccentRule accents = AccentRule::Kept);

    // Fills spans with the bytes of line inside some match, in order: matches that overlap or
    // touch make one span, so no two spans touch. A byte that folds to two (Œ) is inside a
    // match when either of its folded bytes is.
    void Find(std::string_view line, std::vector<ByteSpan>& spans) const;

private:
    // Folds the upper-cased line into Folded_, noting each folded byte's origin in the line.
    void Fold(std::string_view line) const;

    AccentRule Accents_;
    std::array<unsigned char, 256> Upper_; // the code page's, copied so that Fold calls nothing
    std::vector<std::string> Forms_;       // every form a word matches by, folded when asked
    // Room reused from line to line.
    mutable std::string Folded_;
    mutable std::vector<std::size_t> Origin_;
    mutable std::vector<ByteSpan> Found_;
};
