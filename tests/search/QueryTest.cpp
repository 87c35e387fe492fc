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

// A CIM-10 code written with its dot, and only that shape, has an undotted form to search for.
TEST(UndottedCode, TakesTheDotOutOfDottedCimCodesOnly) {
    const std::pair<std::string, std::string> codes[] = {
        {"K70.3", "K703"},   {"K70.30", "K7030"},           {"B24.+0", "B24+0"},
        {"M54.1A", "M541A"}, {"Z99.9999999", "Z999999999"},
    };
    for (const auto& [word, undotted] : codes) {
        EXPECT_EQ(UndottedCode(word), undotted) << word;
    }
    const struct {
        std::string Word;
        const char* Why;
    } others[] = {
        {"K70", "no dot"},
        {"K703", "no dot"},
        {"K70.", "nothing after the dot"},
        {"K7.3", "one digit before it"},
        {"K700.3", "three digits before it"},
        {".3", "nothing before it"},
        {"K70.3.1", "two dots"},
        {"K70..3", "two dots"},
        {"K.703", "a dot elsewhere"},
        {"K703.", "a dot elsewhere"},
        {"70.3", "no letter first"},
        {"KK0.3", "a letter for a digit"},
        {"HMFC.004", "a CCAM code"},
        {"HMFC004", "a CCAM code"},
        {"K70.3-", "a sign after the code"},
        {"K70.3,", "a sign after the code"},
        {"K70.\xC9", "an accented capital"},
        {"\xC9"
         "70.3",
         "an accented capital"},
        {"k70.3", "a word not upper-cased"},
        {"", "empty"},
    };
    for (const auto& other : others) {
        EXPECT_EQ(UndottedCode(other.Word), std::nullopt) << other.Word << ": " << other.Why;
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
    // The block search and its tail must agree with the plain rule wherever the word sits,
    // whichever of its bytes it is filtered by: the first and last, or ones in the middle.
    const std::pair<std::string, std::string> words[] = {
        {"\xC9T\xC9", "\xE9t\xE9"}, {"CIRRHOSE", "cIrRhOsE"}, {"E", "e"}, {"AXHA", "axha"}};
    for (const auto& [word, written] : words) {
        const WordMatcher matcher({word});
        for (std::size_t length = 0; length < 100; ++length) {
            for (std::size_t at = 0; at + word.size() <= length; ++at) {
                std::string line(length, 'a');
                line.replace(at, word.size(), written);
                EXPECT_TRUE(matcher.Matches(line)) << word << " " << length << " " << at;
                EXPECT_EQ(matcher.FindRequiredWord(line), line.find(written)) << word;
                // Each byte changed in turn, so that a filter by any two of them is not enough.
                for (std::size_t i = 0; i < word.size(); ++i) {
                    std::string miss = line;
                    miss[at + i] = '#';
                    EXPECT_EQ(matcher.Matches(miss), miss.find(written) != std::string::npos)
                        << word << " " << length << " " << at << " " << i;
                }
            }
        }
    }
}

TEST(Matching, NoWordsMatchNothing) {
    const WordMatcher matcher(std::vector<std::string>{});
    EXPECT_FALSE(matcher.Matches("C K70\tCirrhose"));
    EXPECT_EQ(matcher.FindRequiredWord("C K70\tCirrhose"), std::string_view::npos);
}

// Every matching line holds the longest word, so its first place bounds the lines that can
// match; it is told whether a UTF-8 file's own bytes may be searched for it.
TEST(Matching, TheRequiredWordIsTheLongest) {
    const struct {
        std::vector<std::string> Words;
        std::string Text;
        std::size_t Found;
        bool Ascii;
    } rows[] = {
        {{"A", "XYZ"}, "a\rxyz\r", 2, true},
        {{"XYZ", "A"}, "a\rxyz\r", 2, true},
        {{"AB", "CD"}, "cd ab", 3, true}, // the first of two as long
        {{"ABC"}, "x\rab", std::string_view::npos, true},
        {{"\xC9T\xC9", "A"}, "a \xE9t\xE9", 2, false},
        {{"A?B"}, "a?b", 0, false}, // '?' stands for what a conversion could not keep
        {{"B\rC"}, "ab\rcd\r", 1, true},
    };
    for (const auto& row : rows) {
        const WordMatcher matcher(row.Words);
        EXPECT_EQ(matcher.FindRequiredWord(row.Text), row.Found) << row.Text;
        EXPECT_EQ(matcher.RequiredWordIsAscii(), row.Ascii) << row.Text;
    }
}

} // namespace
