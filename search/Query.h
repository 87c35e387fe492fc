#pragma once

// Turns the typed text into the words of a search and tests data lines against them. A line
// matches when every word occurs in its upper-cased form: case is ignored, accents are not.

#include <cstdint>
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

// Tests lines against a fixed list of upper-case words without upper-casing the lines: each
// word is looked for with both forms of its letters. Stops at the first word not found.
class WordMatcher {
public:
    WordMatcher() = default;
    explicit WordMatcher(const std::vector<std::string>& words);

    // What the look-ahead already proved of a line, so that it is not searched for again.
    enum class Known { Nothing, SkipWordFound };
    bool Matches(std::string_view line, Known known = Known::Nothing) const;
    // How many whole lines at the start of the given bytes (the reader's look-ahead, starting
    // at a line, its lines ended by lineEnd) certainly do not match: those before the first
    // place one word occurs.
    std::int64_t LinesWithoutMatch(std::string_view lookahead, char lineEnd = '\r') const;
    // The same lines, with the number of bytes they take up to and with the last one's line
    // end, so that the run can pass over them in one step, and whether the line right after
    // them is known to hold that word.
    struct LinesAhead {
        std::int64_t Lines = 0;
        std::size_t Bytes = 0;
        Known NextLine = Known::Nothing;
    };
    LinesAhead LookAhead(std::string_view lookahead, char lineEnd) const;
    // Whether the word the look-ahead looks for is made of ASCII bytes that no conversion
    // produces ('?' stands for what Windows-1252 lacks), so that it is found in UTF-8 as well.
    bool SkipWordIsAscii() const;

private:
    struct Word {
        std::string Upper; // the word as searched for
        unsigned char FirstOther;
        unsigned char LastOther;
    };
    // The first position where text holds the word in either letter case, or npos.
    static std::size_t Find(std::string_view text, const Word& word);
    static std::int64_t CountLineEnds(std::string_view text, char lineEnd);

    std::vector<Word> Words_;
    std::size_t SkipWord_ = 0;
    // A word with a CR or an LF in it may be found across a line end, so where the look-ahead
    // found it tells nothing of the line it starts in.
    bool SkipWordHasLineEnd_ = false;
};
