#include "Query.h"
#include "Ansi.h"
#include "LookAhead.h"
#include "PlainRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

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
    // A code typed with its dot finds the code without it and the labels that cite it.
    {"dotted_code_finds_the_code", "K70.3", "C K703\tCirrhose alcoolique", true},
    {"dotted_code_finds_the_codes_below", "k70.3", "C K7030\tCirrhose", true},
    {"dotted_code_finds_itself_cited", "K70.3", "C K74\tvoir K70.3", true},
    {"dotted_code_misses_a_sibling", "K70.3", "C K704\tCirrhose", false},
    {"dotted_code_misses_its_parent", "K70.30", "C K703\tCirrhose", false},
    {"dotted_code_with_a_plus", "b24.+0", "C B24+0\tSida", true},
    {"other_words_keep_their_rule", "K70.3 alcool", "C K703\tCirrhose alcoolique", true},
    {"other_words_still_required", "K70.3 biliaire", "C K703\tCirrhose alcoolique", false},
    {"undotted_code_misses_the_dotted", "K703", "C K74\tvoir K70.3", false},
    {"dot_after_one_digit_stays", "K7.03", "C K703\tCirrhose", false},
    {"dot_at_the_end_stays", "K70.", "C K70\tCirrhose", false},
    {"two_dots_stay", "K70.3.1", "C K7031\tCirrhose", false},
    {"ccam_code_with_a_dot_stays", "HMFC.004", "A HMFC004\tActe", false},
    {"leading_dot_stays", ".3", "C K703\tCirrhose", false},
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

// With folded accents, words and lines compare with each letter's marks dropped and the
// ligatures as two letters, after upper-casing.
const std::vector<MatchCase> FoldedCases = {
    {"plain_word_finds_accented", "hepatite", "C K70\tHÉPATITE", true},
    {"accented_word_finds_plain", "hépatite", "C K70\thepatite", true},
    {"other_accent_finds", "hèpâtîte", "C K70\tHÉPATITE", true},
    {"ligature_as_two_letters", "oedeme", "C R60\tœdème", true},
    {"ligature_typed_finds_two_letters", "ŒDÈME", "C R60\tOEDEME", true},
    {"half_a_ligature", "e", "C X\tŒ", true},
    {"ae_ligature", "cae", "C X\tCÆCUM", true},
    {"sharp_s", "ss", "C X\tß", true},
    {"sharp_s_typed", "ß", "C X\tSS", true},
    {"cedilla", "lecon", "C X\tleçon", true},
    {"y_diaeresis", "y", "C X\tÿ", true},
    {"o_with_stroke", "o", "C X\tø", true},
    {"eth_is_a_letter_of_its_own", "d", "C X\tð", false},
    {"micro_sign_stays", "u", "C X\tµ", false},
    {"euro_sign_stays", "e", "C X\t€", false},
    {"accented_and_plain_words", "hepatite alcool", "C K70\tHépatite alcoolique", true},
    {"still_every_word", "hepatite virale", "C K70\tHépatite alcoolique", false},
    {"dotted_code_with_folded_letter", "m54.1a", "C M541À\tX", true},
    {"dotted_code_still_as_typed", "K70.3", "C K74\tvoir k70.3", true},
    {"word_across_a_folded_ligature", "coeur", "C I51\tCŒUR", true},
    {"expansion_does_not_invent_letters", "oee", "C X\tœ", false},
};

class FoldedMatching : public testing::TestWithParam<MatchCase> {};

TEST_P(FoldedMatching, FindsEveryFoldedWordInTheFoldedLine) {
    const MatchCase& matchCase = GetParam();
    std::vector<std::string> words;
    SplitWords(Normalise(Ansi::FromUtf8(matchCase.Query)).UpperCase, words);
    const WordMatcher matcher(words, AccentRule::Folded);
    EXPECT_EQ(matcher.Matches(Ansi::FromUtf8(matchCase.Line)), matchCase.Matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldedMatching, testing::ValuesIn(FoldedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every byte, in a line of its own and beside others, against the plain rule's table: as the
// word, and as the line for its folded form, which may be two letters or a letter's half.
TEST(FoldedMatching, AgreesWithThePlainTableForEveryByte) {
    for (const auto rule : {AccentRule::Kept, AccentRule::Folded}) {
        const auto plain =
            rule == AccentRule::Folded ? PlainRules::Accents::Folded : PlainRules::Accents::Kept;
        for (int byte = 1; byte < 256; ++byte) {
            const std::string alone(1, static_cast<char>(byte));
            const std::string upper = PlainRules::Upper(alone);
            const std::vector<std::string> words[] = {{upper},
                                                      {PlainRules::UpperFolded(alone)},
                                                      {PlainRules::UpperFolded(alone) + "X"},
                                                      {"X" + upper.substr(0, 1)},
                                                      {"E"},
                                                      {"S"},
                                                      {"A"}};
            const std::string lines[] = {"C Z\t" + alone, "C Z\tx" + alone + "x",
                                         "C Z\t" + std::string(40, 'y') + alone};
            for (const auto& wordList : words) {
                if (wordList[0].find(' ') != std::string::npos) {
                    continue; // a space separates words
                }
                const WordMatcher matcher(wordList, rule);
                for (const std::string& line : lines) {
                    EXPECT_EQ(matcher.Matches(line), PlainRules::Matches(line, wordList, plain))
                        << byte << " " << wordList[0] << " in " << line;
                }
            }
        }
    }
}

// Words against lines, every pair, under both rules: the matcher and the plain rules agree,
// wherever a folded form lies against the block search's 32-byte steps.
TEST(FoldedMatching, AgreesWithThePlainRulesAtEveryAlignment) {
    const std::string words[] = {"K70.3",
                                 "K703",
                                 "OEDEME",
                                 "\x8C"
                                 "D\xC8ME",
                                 "HEPATITE",
                                 "H\xC9PATITE",
                                 "SS",
                                 "E",
                                 "CAECUM",
                                 "M54.1A"};
    const std::string pieces[] = {"\x9C"
                                  "d\xE8me",
                                  "oed\xE8me",
                                  "h\xE9patite",
                                  "HEPATITE",
                                  "k70.3",
                                  "K703",
                                  "\xDF",
                                  "c\xE6"
                                  "cum",
                                  "M54.1\xC0",
                                  "\xC9"};
    for (const auto rule : {AccentRule::Kept, AccentRule::Folded}) {
        const auto plain =
            rule == AccentRule::Folded ? PlainRules::Accents::Folded : PlainRules::Accents::Kept;
        for (const std::string& word : words) {
            const WordMatcher matcher({word}, rule);
            for (const std::string& piece : pieces) {
                for (std::size_t at = 0; at < 70; ++at) {
                    const std::string line =
                        "C X\t" + std::string(at, '\xE0') + piece + std::string(70 - at, 'z');
                    EXPECT_EQ(matcher.Matches(line), PlainRules::Matches(line, {word}, plain))
                        << word << " " << piece << " at " << at;
                }
            }
        }
    }
}

// The candidate place in text; the line ends the look-ahead counts before it must be those
// there, or all of them when there is none. Any byte may stand for the line end.
std::size_t CandidatePlace(const WordMatcher& matcher, std::string_view text, char lineEnd = '\r') {
    const std::size_t place = matcher.FirstCandidatePlace(text);
    const std::string_view before = text.substr(0, place);
    EXPECT_EQ(CountByte(before, lineEnd), std::count(before.begin(), before.end(), lineEnd))
        << text;
    return place;
}

TEST(Matching, AgreesWithUpperCasingTheWholeLineAtEveryAlignment) {
    // The block search and its tail must agree with the plain rule wherever the word sits,
    // whichever of its bytes it is filtered by: the first and last, or ones in the middle. The
    // 'a's that fill the line, counted as line ends, show the count at every alignment too.
    const std::pair<std::string, std::string> words[] = {
        {"\xC9T\xC9", "\xE9t\xE9"}, {"CIRRHOSE", "cIrRhOsE"}, {"E", "e"}, {"AXHA", "axha"}};
    for (const auto& [word, written] : words) {
        const WordMatcher matcher({word});
        for (std::size_t length = 0; length < 100; ++length) {
            for (std::size_t at = 0; at + word.size() <= length; ++at) {
                std::string line(length, 'a');
                line.replace(at, word.size(), written);
                EXPECT_TRUE(matcher.Matches(line)) << word << " " << length << " " << at;
                EXPECT_EQ(CandidatePlace(matcher, line, 'a'), line.find(written)) << word;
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
    EXPECT_EQ(CandidatePlace(matcher, "C K70\tCirrhose"), std::string_view::npos);
}

// Every matching line holds the longest word, so its first place bounds the lines that can
// match.
TEST(Matching, TheRequiredWordIsTheLongest) {
    const struct {
        std::vector<std::string> Words;
        std::string Text;
        std::size_t Found;
    } rows[] = {
        {{"A", "XYZ"}, "a\rxyz\r", 2},
        {{"XYZ", "A"}, "a\rxyz\r", 2},
        {{"AB", "CD"}, "cd ab", 3}, // the first of two as long
        {{"ABC"}, "x\rab", std::string_view::npos},
        {{"\xC9T\xC9", "A"}, "a \xE9t\xE9", 2},
        {{"A?B"}, "a?b", 0}, // '?' stands for what a conversion could not keep
        {{"B\rC"}, "ab\rcd\r", 1},
    };
    for (const auto& row : rows) {
        const WordMatcher matcher(row.Words);
        EXPECT_EQ(CandidatePlace(matcher, row.Text), row.Found) << row.Text;
    }
}

// What a line must hold as it is to match: both forms of a dotted code hold what comes before
// its dot, and with folded accents only the bytes that no accented letter folds into are sure
// to stand in the line as they are in the word.
TEST(Matching, TheRequiredPieceHoldsInEveryFormOfTheLine) {
    constexpr std::size_t None = std::string_view::npos;
    const struct {
        std::vector<std::string> Words;
        AccentRule Accents;
        std::string Text;
        std::size_t Found;
    } rows[] = {
        {{"K70.3"}, AccentRule::Kept, "x\rk703\r", 2},
        {{"K70.3"}, AccentRule::Kept, "x\rK70.3", 2},
        {{"K70.3"}, AccentRule::Kept, "x\rK7\r", None},
        {{"K70.3", "AB"}, AccentRule::Kept, "ab\rk70", 3},
        {{"K70.30", "ABCD"}, AccentRule::Kept, "k70\rabcd", 4}, // the longer piece
        {{"K7.3"}, AccentRule::Kept, "k73\rk7.3", 4},           // no code: the whole word
        // With folded accents the piece is found where the bytes around it fold to the whole
        // word.
        {{"CIRRHOSE"}, AccentRule::Folded, "ci\rcirrhose", 5},    // "RRH"
        {{"CIRRHOSE"}, AccentRule::Folded, "cirrh\rcirrhose", 8}, // the first is no word
        {{"HEPATITE"}, AccentRule::Folded, "x\rh\xE9patite", 2},  // "H"
        {{"HEPATITE"}, AccentRule::Folded, "hache\rH\xC9PAT\xCETE", 6},
        {{"HEPATITE"}, AccentRule::Folded, "hache\rhepatit", None},
        {{"EDEME"}, AccentRule::Folded, "x\r\234d\350me", 3}, // from inside Œ
        {{"DO"}, AccentRule::Folded, "do\rd\x9C", 0},
        {{"DOX"}, AccentRule::Folded, "do\rd\x9C", None}, // Œ's E is no X
        {{"XSS"}, AccentRule::Folded, "x\rx\xDF", 2},     // ß as two letters
        {{"EAU"}, AccentRule::Folded, "x\reau", 0},       // no such piece
        {{"EAU", "BD"}, AccentRule::Folded, "x\rbd", 2},  // the whole word
        {{"\xD0X"}, AccentRule::Folded, "x\r\xF0x", 2},   // Ð is no folded letter
        {{"E11.9"}, AccentRule::Folded, "x\re119", 3},    // "11", either form
        {{"\xC9T\xC9"}, AccentRule::Kept, "x\r\xE9t\xE9", 2},
        {{"\xC9T\xC9"}, AccentRule::Folded, "x\r\xE9t\xE9", 3}, // "T"
    };
    for (const auto& row : rows) {
        const WordMatcher matcher(row.Words, row.Accents);
        EXPECT_EQ(CandidatePlace(matcher, row.Text), row.Found) << row.Words[0];
    }
}

} // namespace
