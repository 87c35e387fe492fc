#pragma once

// Turns the typed text into the words of a search and tests data lines against them. A line
// matches when every word occurs in its upper-cased form: case is ignored, accents are not
// unless the search folds them. A CIM-10 code typed with its dot is also found without it.

#include <array>
#include <cstddef>
#include <cstdint>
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

// How accents count when words are compared with lines: kept, as the window always compares,
// or folded (É as E, Œ as OE: Ansi::FoldedAccents) in the words and the lines alike.
enum class AccentRule { Kept, Folded };

// Tests lines against a fixed list of upper-case words without upper-casing the lines: each
// word is looked for with both forms of its letters. Stops at the first word not found. A word
// that UndottedCode shortens is found as typed or without its dot; with folded accents, each
// form is also looked for in the line's folded form, which is made only for lines that hold
// an accented letter and miss a word as they are.
class WordMatcher {
public:
    explicit WordMatcher(const std::vector<std::string>& words,
                         AccentRule accents = AccentRule::Kept);

    bool Matches(std::string_view line) const;
    // Whether the line matches already because FirstCandidatePlace found the piece at place in
    // it (at or past its end when the piece ran over the line end): so with a single word that
    // is the piece. When not, Matches is to judge the line.
    bool Confirms(std::string_view line, std::size_t place) const;
    // A place in text before which no line ends that can match: where text first holds, in
    // either letter case, the piece that every matching line holds as it is (the longest word,
    // likely the rarest; the part of a dotted code before its dot; with folded accents, the
    // longest run of a word's bytes that no accented letter folds into, at a place whose bytes
    // around it fold to the whole word), or npos when text holds it nowhere. 0 when no such
    // piece exists, npos with no word, since no line matches.
    std::size_t FirstCandidatePlace(std::string_view text) const;

private:
    struct Pattern {
        std::string Upper; // as searched for
        // Where the two bytes of it lie that text is filtered by: the rarest in French labels.
        std::size_t Rare;
        std::size_t OtherRare;
    };
    struct Word {
        Pattern Typed; // with folded accents, the folded word
        std::optional<Pattern> Undotted;
    };
    static Pattern MakePattern(std::string upper);
    // The first position where text holds the pattern in either letter case, or npos.
    std::size_t Find(std::string_view text, const Pattern& pattern) const;
    // Whether the line holds the word in another form than as typed: without its dot, or in
    // the line's folded form. folded tells whether FoldedLine_ holds this line's already.
    bool HoldsOtherForm(std::string_view line, const Word& word, bool& folded) const;
    // Whether the folded bytes of text before at end with start, and those from at begin with
    // end: a folded match may begin or end inside the two letters of a ligature.
    bool FoldsAround(std::string_view text, std::size_t at, std::string_view start,
                     std::string_view end) const;

    std::array<unsigned char, 256> Upper_;        // each byte's upper case
    std::array<unsigned char, 256> Partner_;      // each capital's small letter, or itself
    std::array<std::array<char, 2>, 256> Folded_; // each byte upper-cased and folded
    std::array<unsigned char, 256> FoldedSize_;
    AccentRule Accents_;
    std::vector<Word> Words_;
    Pattern Required_;
    // With folded accents, the folded word around the required piece, which a place that holds
    // the piece must fold to; both empty when the piece is enough.
    std::string BeforeRequired_;
    std::string AfterRequired_;
    bool VerifiesRequired_ = false;
    bool RequiredIsTheWord_ = false; // a single word, wholly the piece in its only form
    // The folded form of the line being tested; a matcher serves one thread.
    mutable std::string FoldedLine_;
};
