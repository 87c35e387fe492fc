#include "StringItems.h"
#include "LineText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
    const char* Name;
    std::string Written;
    std::string Text;  // UTF-8
    std::string Field; // the Windows-1252 the reference file is given
    std::size_t Replaced;
};

void PrintTo(const EscapeCase& row, std::ostream* out) {
    *out << row.Name;
}

class StringItemsUnescape : public testing::TestWithParam<EscapeCase> {};

// Each _xHHHH_ is a UTF-16 unit: a high half followed at once by a low half is one character,
// and a half alone is one character without a form, which the field counts once.
TEST_P(StringItemsUnescape, GivesOneCharacterForEachWritten) {
    std::string text = GetParam().Written;
    text.resize(StringItems::Unescape(text.data(), text.size()));
    EXPECT_EQ(text, GetParam().Text);
    LineText field;
    EXPECT_EQ(field.FromUtf8(text), GetParam().Field);
    EXPECT_EQ(field.Replaced(), GetParam().Replaced);
}

const std::string Emoji = "\xF0\x9F\x98\x80";   // U+1F600
const std::string Replacement = "\xEF\xBF\xBD"; // U+FFFD

INSTANTIATE_TEST_SUITE_P(
    Escapes, StringItemsUnescape,
    testing::Values(
        EscapeCase{"basic_plane_character", "a_x000D_b_x00e9_", "a\rb\xC3\xA9", "a b\xE9", 0},
        EscapeCase{"escaped_escape_kept_as_written", "_x005F_x0041_", "_x0041_", "_x0041_", 0},
        EscapeCase{"unfinished_escape_kept", "_xD83D", "_xD83D", "_xD83D", 0},
        EscapeCase{"pair_joined", "a_xD83D__xDE00_b", "a" + Emoji + "b", "a?b", 1},
        EscapeCase{"pair_in_lower_case", "_xd83d__xde00_", Emoji, "?", 1},
        EscapeCase{"two_pairs_in_a_row", "_xD83D__xDE00__xDBFF__xDFFF_", Emoji + "\xF4\x8F\xBF\xBF",
                   "??", 2},
        EscapeCase{"high_half_alone_at_the_end", "a_xD83D_", "a" + Replacement, "a?", 1},
        EscapeCase{"low_half_alone", "_xDE00_a", Replacement + "a", "?a", 1},
        EscapeCase{"low_half_before_a_high_half", "_xDE00__xD83D_", Replacement + Replacement, "??",
                   2},
        EscapeCase{"high_half_twice_then_low", "_xD83D__xD83D__xDE00_", Replacement + Emoji, "??",
                   2},
        EscapeCase{"text_between_the_halves", "_xD83D_x_xDE00_", Replacement + "x" + Replacement,
                   "?x?", 2},
        EscapeCase{"high_half_before_a_basic_escape", "_xD83D__x0041_", Replacement + "A", "?A",
                   1}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
