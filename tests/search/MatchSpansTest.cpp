#include "MatchSpans.h"

#include "Ansi.h"

#include <gtest/gtest.h>

namespace {

// The line with each span between brackets, so that a case reads as the line it colours.
std::string Marked(std::string_view line, const std::vector<ByteSpan>& spans) {
    std::string marked;
    std::size_t at = 0;
    for (const ByteSpan& span : spans) {
        marked += line.substr(at, span.Begin - at);
        marked += '[';
        marked += line.substr(span.Begin, span.End - span.Begin);
        marked += ']';
        at = span.End;
    }
    return marked += line.substr(at);
}

struct SpanCase {
    const char* Name;
    std::vector<std::string> Words; // upper-cased, as SplitWords gives them
    // Texts in UTF-8 here, for the eye; the finder is given their Windows-1252 bytes.
    AccentRule Accents;
    std::string Line;
    std::string Expected; // the line, its spans between brackets
};

void PrintTo(const SpanCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class MatchSpansTest : public testing::TestWithParam<SpanCase> {};

TEST_P(MatchSpansTest, MarksEveryByteInsideAMatch) {
    std::vector<std::string> words;
    for (const std::string& word : GetParam().Words) {
        words.push_back(Ansi::FromUtf8(word));
    }
    const MatchSpans finder(words, GetParam().Accents);
    const std::string line = Ansi::FromUtf8(GetParam().Line);
    std::vector<ByteSpan> spans{{0, 1}}; // left over from an earlier line
    finder.Find(line, spans);
    EXPECT_EQ(Ansi::ToUtf8(Marked(line, spans)), GetParam().Expected);
}

constexpr auto Kept = AccentRule::Kept;
constexpr auto Folded = AccentRule::Folded;

INSTANTIATE_TEST_SUITE_P(
    Lines, MatchSpansTest,
    testing::Values(
        SpanCase{"word_in_label",
                 {"CIRRHOSE"},
                 Kept,
                 "C K703\tCirrhose alcoolique",
                 "C K703\t[Cirrhose] alcoolique"},
        // Letter case is ignored by the code page's rule, accents are not.
        SpanCase{"accented_capital_finds_small",
                 {"HÉPAT"},
                 Kept,
                 "C K75\thépatite",
                 "C K75\t[hépat]ite"},
        SpanCase{"accents_count", {"HEPAT"}, Kept, "C K75\thépatite", "C K75\thépatite"},
        SpanCase{"word_twice_gives_two_spans",
                 {"CIRRHOSE"},
                 Kept,
                 "C K74\tcirrhose ou CIRRHOSE",
                 "C K74\t[cirrhose] ou [CIRRHOSE]"},
        SpanCase{"overlapping_words_make_one_span",
                 {"CIRRH", "RHOSE"},
                 Kept,
                 "C K74\tcirrhose",
                 "C K74\t[cirrhose]"},
        SpanCase{"touching_matches_make_one_span",
                 {"ALCO", "OLIQUE"},
                 Kept,
                 "C K70\talcoolique",
                 "C K70\t[alcoolique]"},
        SpanCase{"word_overlapping_itself", {"ANA"}, Kept, "C K70\tananas", "C K70\t[anana]s"},
        SpanCase{"word_inside_another",
                 {"CIRRHOSE", "RH"},
                 Kept,
                 "C K74\tcirrhose rh",
                 "C K74\t[cirrhose] [rh]"},
        SpanCase{"match_in_the_category", {"Z"}, Kept, "Z K70\tfoie", "[Z] K70\tfoie"},
        // The matcher sees the line as read: a word may run over the separator and the TAB.
        SpanCase{"match_across_the_separator_after_the_category",
                 {"Z-K7"},
                 Kept,
                 "Z-K70\tfoie",
                 "[Z-K7]0\tfoie"},
        SpanCase{"space_after_the_category_between_two_words",
                 {"Z", "K7"},
                 Kept,
                 "Z K70\tfoie",
                 "[Z] [K7]0\tfoie"},
        SpanCase{"match_across_the_tab", {"70\tF"}, Kept, "C K70\tfoie", "C K[70\tf]oie"},
        SpanCase{"line_without_tab", {"K72"}, Kept, "C K72 cirrhose", "C [K72] cirrhose"},
        // A code typed with its dot matches as typed and without its dot.
        SpanCase{"dotted_code_both_forms",
                 {"K70.3"},
                 Kept,
                 "C K7030\tvoir K70.3 ou k703",
                 "C [K703]0\tvoir [K70.3] ou [k703]"},
        SpanCase{"dotted_code_small_letter", {"K70.3"}, Kept, "c k703\tfoie", "c [k703]\tfoie"},
        SpanCase{"dot_elsewhere_is_no_code", {"K7.3"}, Kept, "C K73\tK7.3", "C K73\t[K7.3]"},
        SpanCase{"dotted_code_with_other_words",
                 {"K70.3", "FOIE"},
                 Kept,
                 "C K703\tfoie",
                 "C [K703]\t[foie]"},
        // With accents folded, words and lines compare by their folded forms.
        SpanCase{"folded_line", {"HEPATITE"}, Folded, "C K75\thépatite", "C K75\t[hépatite]"},
        SpanCase{"folded_word", {"HÉPATITE"}, Folded, "C K75\thepatite", "C K75\t[hepatite]"},
        SpanCase{"folded_ligature", {"OEDEME"}, Folded, "C R60\tœdème", "C R60\t[œdème]"},
        // A ligature half inside a match is coloured whole, as it is one byte.
        SpanCase{"half_of_a_ligature", {"EDEME"}, Folded, "C R60\tœdème", "C R60\t[œdème]"},
        SpanCase{"sharp_s_as_two", {"ASSE"}, Folded, "C Z00\tStraße", "C Z00\tStr[aße]"},
        SpanCase{
            "folded_spans_after_a_ligature", {"FOIE"}, Folded, "C Z00\tŒ foie", "C Z00\tŒ [foie]"},
        SpanCase{"dotted_code_folded", {"K70.3"}, Folded, "C K703\tÉ K70.3", "C [K703]\tÉ [K70.3]"},
        SpanCase{"no_folding_without_the_rule", {"OEDEME"}, Kept, "C R60\tœdème", "C R60\tœdème"}),
    [](const testing::TestParamInfo<SpanCase>& info) { return info.param.Name; });

// A word has a span in a line exactly when the matcher finds it there, under either rule.
TEST(MatchSpans, FindsAMatchWhereTheMatcherDoes) {
    const char* const words[] = {"K70.3", "K703", "70.3", "K70.", "E",  "É",   "OE",
                                 "ŒD",    "ÉD",   "SS",   "ß",    "ÆS", "AES", "HEPAT",
                                 "HÉPAT", "Y",    "Ÿ",    "?",    "€",  "A K", "\tC"};
    const char* const lines[] = {
        "C K703\tCirrhose alcoolique (K70.3)", "C K7030\tœdème, Œdème et ŒDÈME",
        "A ZZQK002\tÉchographie à 30 € ; hépatite", "C Z00\tStraße, Ærosol, cæcum, ÿ et Ÿ",
        "C K72 sans tabulation, k70.3"};
    for (const AccentRule rule : {AccentRule::Kept, AccentRule::Folded}) {
        for (const char* word : words) {
            const std::vector<std::string> upper = {Ansi::UpperCased(Ansi::FromUtf8(word))};
            const WordMatcher matcher(upper, rule);
            const MatchSpans finder(upper, rule);
            for (const char* utf8 : lines) {
                const std::string line = Ansi::FromUtf8(utf8);
                std::vector<ByteSpan> spans;
                finder.Find(line, spans);
                EXPECT_EQ(!spans.empty(), matcher.Matches(line))
                    << word << " in " << utf8 << (rule == AccentRule::Folded ? ", folded" : "");
            }
        }
    }
}

} // namespace
