#include "Query.h"
#include "Ansi.h"

#include <gtest/gtest.h>

namespace {

TEST(Normalise, TrimsControlsAndSpacesThenUpperCases) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"cirrhose alcool", "cirrhose alcool", "CIRRHOSE ALCOOL"},
        {" \t\r\n cirrhose \t ", "cirrhose", "CIRRHOSE"},
        {"\x01\x1F"
         "a\x7F",
         "a\x7F", "A\x7F"}, // 0x7F is above the blank range
        {"   ", "", ""},
        {"", "", ""},
        {"a \t b", "a \t b", "A \t B"},
        {"h\xE9pat", "h\xE9pat", "H\xC9PAT"},
        {std::string("\0a\0", 3), "a", "A"},
    };
    for (const auto& [text, trimmed, upper] : cases) {
        const NormalisedQuery query = Normalise(text);
        EXPECT_EQ(query.Trimmed, trimmed) << text;
        EXPECT_EQ(query.UpperCase, upper) << text;
    }
}

TEST(SplitWords, KeepsNonEmptyPiecesBetweenSpaces) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"CIRRHOSE ALCOOL", {"CIRRHOSE", "ALCOOL"}},
        {"K70", {"K70"}},
        {"A  B", {"A", "B"}}, // a run of spaces separates once
        {"A   B    C", {"A", "B", "C"}},
        {"A\tB", {"A\tB"}},  // only the space separates
        {"A A", {"A", "A"}}, // duplicates stay
        {" A ", {"A"}},
        {"", {}},
    };
    for (const auto& [query, words] : cases) {
        std::vector<std::string> wordList = {"LEFT", "OVER"};
        SplitWords(query, wordList);
        EXPECT_EQ(wordList, words) << query;
    }
}

struct MatchCase {
    const char* Name;
    std::string Query; // UTF-8, normalised and split as a search does
    std::string Line;  // UTF-8
    bool Matches;
};

const std::vector<MatchCase> MatchCases = {
    {"lower_case_word_finds_any_case", "cirrhose", "C K703\tCIRRHOSE alcoolique", true},
    {"both_words_in_either_order", "alcool cirrhose", "C K703\tCirrhose alcoolique", true},
    {"second_word_missing", "cirrhose biliaire", "C K703\tCirrhose alcoolique", false},
    {"accented_word_finds_accented_letters", "hépat", "C K70\tHÉPATITE et hépatite", true},
    {"accent_is_not_ignored", "hepat", "C K70\tHÉPATITE et hépatite", false},
    {"unaccented_word_misses_accented_form", "é", "C K70\tE e", false},
    {"code_fragment_finds_the_code", "k70", "C K703\tCirrhose", true},
    {"word_inside_a_longer_word", "rrhos", "C K703\tCirrhose", true},
    {"category_character_counts", "a", "A HMFC004\tXYZ", true},
    {"small_a_category_counts", "a", "a X\tXYZ", true},
    {"words_may_overlap", "cirr rrho", "C K74\tCirrhose", true},
    {"tab_is_part_of_a_word", "k70\tcirr", "C K70\tCirrhose", true},
    {"oe_ligature_folds", "cœur", "C I51\tCŒUR", true},
    {"y_diaeresis_folds_to_its_capital", "ÿ", "C X\tŸ", true},
    {"no_capital_letters_stay_exact", "ß", "C X\tSS", false},
    {"double_space_still_finds", "cirrhose  alcool", "C K703\tCirrhose alcoolique", true},
    {"word_longer_than_line", "cirrhoses", "C\tcirrhose", false},
    {"word_at_the_very_end", "ique", "C K703\tCirrhose alcoolique", true},
    {"word_crossing_sixteen_byte_blocks", "bbbbbbbbbbbbbbbbbbbc",
     "C X\taaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc", true},
    {"near_miss_in_a_long_line", "abcd",
     "C X\tabcx abcx abcx abcx abcx abcx abcx abcx abcx abcx abcx abcx abcx abcy", false},
    {"empty_line_never_matches", "a", "", false},
    {"lf_inside_a_line_is_searchable", "a\nb", "C X\ta\nb", true},
};

class Matching : public testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FindsEveryWordInTheUpperCasedLine) {
    const MatchCase& matchCase = GetParam();
    std::vector<std::string> words;
    SplitWords(Normalise(Ansi::FromUtf8(matchCase.Query)).UpperCase, words);
    const WordMatcher matcher(words);
    EXPECT_EQ(matcher.Matches(Ansi::FromUtf8(matchCase.Line)), matchCase.Matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, Matching, testing::ValuesIn(MatchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Matching, AgreesWithUpperCasingTheWholeLineAtEveryAlignment) {
    // The block search and its tail must agree with the plain rule wherever the word sits.
    const std::string word = "\xC9T\xC9"; // ÉTÉ
    const WordMatcher matcher({word});
    for (std::size_t length = 0; length < 100; ++length) {
        for (std::size_t at = 0; at + 3 <= length; ++at) {
            std::string line(length, 'x');
            line.replace(at, 3, "\xE9t\xE9");
            EXPECT_TRUE(matcher.Matches(line)) << length << " " << at;
            line[at + 1] = 'u';
            EXPECT_FALSE(matcher.Matches(line)) << length << " " << at;
        }
    }
}

TEST(Matching, NoWordsMatchNothing) {
    EXPECT_FALSE(WordMatcher(std::vector<std::string>{}).Matches("C K70\tCirrhose"));
}

// The look-ahead passes over whole lines before the first place the longest word occurs, and
// tells the line it lies in that the word is there, unless a line end in the word could have
// carried it over from one line to the next.
struct AheadCase {
    const char* Name;
    std::vector<std::string> Words; // upper case
    std::string Lookahead;
    char LineEnd;
    std::int64_t Lines;
    std::size_t Bytes;
    bool NextLineHoldsWord;
};

void PrintTo(const AheadCase& row, std::ostream* stream) {
    *stream << row.Name;
}

const AheadCase AheadCases[] = {
    {"word_in_the_first_line", {"E"}, "abe\rxx\r", '\r', 0, 0, true},
    {"lines_before_the_word", {"E"}, "ab\rcd\rxe\r", '\r', 2, 6, true},
    {"word_nowhere", {"E"}, "ab\rcd\rx", '\r', 2, 6, false},
    {"longest_word_is_looked_for", {"A", "XYZ"}, "a\rxyz\r", '\r', 1, 2, true},
    {"word_cut_off_by_the_end", {"ABC"}, "x\rab", '\r', 1, 2, false},
    {"lf_ends_with_cr_lf", {"E"}, "ab\r\nxe\n", '\n', 1, 4, true},
    {"lone_lf_is_ordinary_with_cr_ends", {"E"}, "a\nb\re", '\r', 1, 4, true},
    {"word_across_a_cr", {"B\rC"}, "ab\rcd\r", '\r', 0, 0, false},
    {"word_across_a_cr_after_lines", {"B\rC"}, "x\rab\rcd\r", '\r', 1, 2, false},
    {"word_holding_an_lf", {"B\nC"}, "ab\nc\n", '\n', 0, 0, false},
    {"nothing_ahead", {"E"}, "", '\r', 0, 0, false},
};

class LookingAhead : public testing::TestWithParam<AheadCase> {};

TEST_P(LookingAhead, PassesOverLinesAndTellsTheNextOne) {
    const AheadCase& row = GetParam();
    const WordMatcher matcher(row.Words);
    const WordMatcher::LinesAhead ahead = matcher.LookAhead(row.Lookahead, row.LineEnd);
    EXPECT_EQ(ahead.Lines, row.Lines);
    EXPECT_EQ(ahead.Bytes, row.Bytes);
    EXPECT_EQ(ahead.NextLine == WordMatcher::Known::SkipWordFound, row.NextLineHoldsWord);
}

INSTANTIATE_TEST_SUITE_P(Cases, LookingAhead, testing::ValuesIn(AheadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A word the look-ahead found is not looked for again; the others still are.
TEST(Matching, LooksOnlyForTheWordsNotYetFound) {
    const WordMatcher matcher({"AB", "XYZ"});
    EXPECT_TRUE(matcher.Matches("ab", WordMatcher::Known::SkipWordFound));
    EXPECT_FALSE(matcher.Matches("xyz", WordMatcher::Known::SkipWordFound));
    EXPECT_FALSE(matcher.Matches("ab", WordMatcher::Known::Nothing));
}

} // namespace
