#include "HelpText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FillCase {
    const char* Name;
    std::string Text;
    std::string Lead;
    std::string Filled;
};

// Lets failure messages name the row only, not its long strings.
void PrintTo(const FillCase& row, std::ostream* out) {
    *out << row.Name;
}

class HelpFill : public testing::TestWithParam<FillCase> {};

// A word that reaches the last column stays on its line; one past it starts the next.
TEST_P(HelpFill, FillsLinesToTheHelpWidth) {
    EXPECT_EQ(Filled(GetParam().Text, GetParam().Lead), GetParam().Filled);
}

// 88 columns, so "Word88 a" ends on column 90 and "Word88 ab" would reach 91; these two rows pin
// the width at 90.
const std::string Word88(88, 'm');
const std::string Word89(89, 'm');

std::string Repeated(const std::string& unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// 176 bytes but 88 characters: a byte count would break this line, a character count keeps it
// whole.
const std::string Accented = Repeated("é", 88);

INSTANTIATE_TEST_SUITE_P(
    Paragraphs, HelpFill,
    testing::Values(
        FillCase{"short_text_is_one_line", "un mot", "", "un mot\n"},
        FillCase{"line_ends_are_spaces", "un\nmot  de plus\n", "", "un mot de plus\n"},
        FillCase{"a_word_that_ends_on_the_last_column", Word88 + " a", "", Word88 + " a\n"},
        FillCase{"a_word_one_past_the_last_column", Word88 + " ab", "", Word88 + "\nab\n"},
        FillCase{"a_word_longer_than_a_line_stands_alone", "a " + Word89 + "mm b", "",
                 "a\n" + Word89 + "mm\nb\n"},
        // Accented letters are one column each, though two bytes.
        FillCase{"characters_not_bytes", Accented + " a", "", Accented + " a\n"},
        FillCase{"the_next_lines_start_under_the_first_after_the_lead",
                 std::string(80, 'x') + " suite", "  -f  ",
                 "  -f  " + std::string(80, 'x') + "\n      suite\n"},
        FillCase{"no_line_begins_with_a_colon", Word89 + " : b", "", Word89 + " :\nb\n"},
        FillCase{"no_line_begins_with_a_closing_quote", std::string(84, 'x') + " « mot »", "",
                 std::string(84, 'x') + "\n« mot »\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
