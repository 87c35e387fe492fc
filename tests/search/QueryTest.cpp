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

} // namespace
