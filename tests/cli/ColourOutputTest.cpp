#include "ColourOutput.h"
#include "CommandHarness.h"
#include "GeneratedLines.h"
#include "ListedLines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ColourOutput::Coloured;
using ColourOutput::Stripped;
using namespace std::string_literals;

struct ColourCase {
    const char* Name;
    Arguments Given;      // options and words, after --color=always
    std::string Line;     // the data line as read, Windows-1252
    std::string Expected; // its output line, UTF-8, each match between braces
};

void PrintTo(const ColourCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class ColourTest : public testing::TestWithParam<ColourCase> {};

// Every byte of a field inside a match is coloured, as the matcher sees the line; the bytes
// between the sequences are the plain output's.
TEST_P(ColourTest, MatchesAreColouredAndEscapesKept) {
    ListedLines source({"v2024", "Cat Code\tLibelle", GetParam().Line});
    Arguments given{"--color=always"};
    given.insert(given.end(), GetParam().Given.begin(), GetParam().Given.end());
    const CommandResult coloured = RunInProcess(given, &source);
    EXPECT_EQ(coloured, (CommandResult{0, Coloured(GetParam().Expected) + "\n", ""}));
    given.front() = "--color=never";
    EXPECT_EQ(Stripped(coloured.Out), RunInProcess(given, &source).Out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ColourTest,
    testing::Values(
        ColourCase{"word_in_label",
                   {"cirrhose"},
                   "C K74\tCirrhose du foie",
                   "CIM\tC\tK74\t{Cirrhose} du foie"},
        ColourCase{"word_twice_in_a_label",
                   {"foie"},
                   "C K76\tfoie ou FOIE",
                   "CIM\tC\tK76\t{foie} ou {FOIE}"},
        ColourCase{"overlapping_words_make_one_match",
                   {"cirrh", "rhose"},
                   "C K74\tcirrhose",
                   "CIM\tC\tK74\t{cirrhose}"},
        ColourCase{"procedure_list", {"zzq"}, "A ZZQK002\tx", "CDAM\tA\t{ZZQ}K002\tx"},
        ColourCase{"match_in_the_category", {"z", "foie"}, "Z K76\tfoie", "CIM\t{Z}\tK76\t{foie}"},
        // The separator after the category and the TAB after the code are not written: a
        // match over them colours its bytes on both sides.
        ColourCase{"match_across_the_separator", {"z-k7"}, "Z-K76\tfoie", "CIM\t{Z}\t{K7}6\tfoie"},
        ColourCase{"match_across_the_tab", {"76\tfo"}, "C K76\tfoie", "CIM\tC\tK{76}\t{fo}ie"},
        // Without a TAB, the label is the whole line and shares its first byte with the category.
        ColourCase{"line_without_tab", {"c"}, "C K72 cirrhose", "CIM\t{C}\t\t{C} K72 {c}irrhose"},
        ColourCase{
            "dotted_code", {"K70.3"}, "C K7030\tvoir K70.3", "CIM\tC\t{K703}0\tvoir {K70.3}"},
        ColourCase{"accented_letters", {"é"}, "C K70\t\xE9t\xC9", "CIM\tC\tK70\t{é}t{É}"},
        ColourCase{
            "escape_inside_a_match", {"q\x1b["}, "C K70\tzq\x1b[2J", "CIM\tC\tK70\tz{q\\x1b[}2J"},
        ColourCase{"backslash_and_tab_inside_a_match",
                   {"a\\b\tc"},
                   "C K70\tza\\b\tc",
                   "CIM\tC\tK70\tz{a\\\\b\\tc}"},
        ColourCase{"nul_and_undefined_byte_inside_a_match",
                   {"zq"},
                   "C K70\tz\0\x81zq"s,
                   "CIM\tC\tK70\tz\\x00\\x81{zq}"},
        ColourCase{
            "accents_folded", {"-a", "oedeme"}, "C R60\t\x9C\x64\xE8me", "CIM\tC\tR60\t{œdème}"},
        ColourCase{"half_of_a_ligature",
                   {"-a", "edeme"},
                   "C R60\t\x9C\x64\xE8me",
                   "CIM\tC\tR60\t{œdème}"}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.Name; });

// Stripping the sequences gives the plain output, and there is colour to strip.
TEST(ColourOutputTest, StrippedIsPlainOnTheSample) {
    const std::string sample = MORVANE_SAMPLE_FILE;
    for (const Arguments& words : std::vector<Arguments>{
             {"e"}, {"cirrhose", "alcool"}, {"K70.3"}, {"-a", "oedeme"}, {"de", "la"}, {"foie"}}) {
        Arguments plain{"-f", sample};
        plain.insert(plain.end(), words.begin(), words.end());
        Arguments coloured = plain;
        coloured.push_back("--color=always");
        const CommandResult result = RunInProcess(coloured);
        EXPECT_EQ(Stripped(result.Out), RunInProcess(plain).Out) << words.back();
        EXPECT_NE(result.Out.find(ColourOutput::MatchStart), std::string::npos) << words.back();
    }
}

// Fields and their sequences are cut wherever the output buffer fills; stripped, the output
// is still the plain one, byte for byte.
TEST(ColourOutputTest, StrippedIsPlainWhereTheBufferFills) {
    const std::string body = EveryByteBody();
    constexpr int Lines = 3000; // several buffers' worth
    GeneratedLines lines(Lines, body, "C K71\tfin");
    const CommandResult plain = RunInProcess({"zq", "aé"}, &lines);
    const CommandResult coloured = RunInProcess({"--color=always", "zq", "aé"}, &lines);
    ASSERT_EQ(coloured.Status, 0);
    EXPECT_EQ(coloured.Err, "");
    EXPECT_GT(coloured.Out.size(), plain.Out.size());
    const std::string stripped = Stripped(coloured.Out);
    // Megabytes of output: the place where it goes wrong says more than the whole of it.
    const auto [got, wanted] =
        std::mismatch(stripped.begin(), stripped.end(), plain.Out.begin(), plain.Out.end());
    EXPECT_TRUE(got == stripped.end() && wanted == plain.Out.end())
        << "differs from byte " << got - stripped.begin() << " of " << plain.Out.size();
}

} // namespace
