#pragma once

// Turns the typed text into the words of a search and tests data lines against them. A line
// matches when every word occurs in its upper-cased form: case is ignored, accents are not.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NormalisedQuery {
    std::string Trimmed;   // what the history keeps
    std::string UpperCase; // what is searched for; empty means nothing to search
};

// Without the leading and trailing bytes of code 0x20 or below (spaces, TABs, line ends and
// other controls): the query's trimmed form, and the version text of line 1.
std::string_view TrimBlanks(std::string_view text);

// Trims, then upper-cases.
NormalisedQuery Normalise(std::string_view text);

// Fills words with the non-empty pieces between spaces, in the order typed. Only the space
// separates words: a TAB stays part of one. Runs of spaces count as one separator, since an
// empty word could never be found and would silently empty every search.
void SplitWords(std::string_view upperCaseQuery, std::vector<std::string>& words);

// The word without its dot when it is shaped like a CIM-10 code written with one (after
// upper-casing: a letter, two digits, a dot, then one or more digits, capitals or '+'), else
// nothing.
std::optional<std::string> UndottedCode(std::string_view upperWord);

// Tests lines against a fixed list of upper-case words without upper-casing the lines: each
// word is looked for with both forms of its letters. Stops at the first word not found.
class WordMatcher {
public:
    explicit WordMatcher(const std::vector<std::string>& words);

    bool Matches(std::string_view line) const;
    // Where text first holds, in either letter case, the word that every matching line holds
    // (the longest, likely the rarest), or npos: no line that ends before it can match. With no
    // word, npos, since no line matches.
    std::size_t FindRequiredWord(std::string_view text) const;
    // Whether that word is made of ASCII bytes other than '?'.
    bool RequiredWordIsAscii() const;

private:
    struct Word {
        std::string Upper; // the word as searched for
        // Where the two bytes of the word lie that text is filtered by: the rarest in French
        // labels.
        std::size_t Rare;
        std::size_t OtherRare;
    };
    // The first position where text holds the word in either letter case, or npos.
    std::size_t Find(std::string_view text, const Word& word) const;

    std::array<unsigned char, 256> Upper_;   // each byte's upper case
    std::array<unsigned char, 256> Partner_; // each capital's small letter, or itself
    std::vector<Word> Words_;
    std::size_t RequiredWord_ = 0;
};
