/*
 * Checks LineText's two conversions, judged by the text each returns and by Replaced() read after
 * that single call. FromUtf8 turns UTF-8 into one trimmed line of Windows-1252: controls and line
 * separators become spaces, and characters outside the code page or invalid bytes become '?',
 * counted. FromAnsi cleans text that is already Windows-1252.
 */
#include "LineText.h"

#include <gtest/gtest.h>

namespace {

// Replaced is the count of question marks the conversion must report. For example, "Ǆ α 😀" gives
// 3, one for each character Windows-1252 lacks.
struct TextCase {
    const char* Name;
    std::string Input;
    std::string Expected; // Windows-1252
    std::size_t Replaced;
};

void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.Name;
}

class FromUtf8 : public testing::TestWithParam<TextCase> {};

// A field of the reference file holds one line of Windows-1252, trimmed.
TEST_P(FromUtf8, GivesOneLineOfWindows1252) {
    // A fresh LineText for each case, so Replaced is read after this one conversion only.
    LineText text;
    EXPECT_EQ(text.FromUtf8(GetParam().Input), GetParam().Expected);
    EXPECT_EQ(text.Replaced(), GetParam().Replaced);
}

// Strings are split after hex escapes so the letter that follows is not read as more hex digits,
// for example "\x8C" "d" rather than "\x8Cd".
INSTANTIATE_TEST_SUITE_P(
    Labels, FromUtf8,
    testing::Values(TextCase{"accents_and_ligatures_kept", "Œdème cœur — 3 €, l’œil",
                             "\x8C"
                             "d\xE8me c\x9C"
                             "ur \x97 3 \x80, l\x92\x9Cil",
                             0},
                    TextCase{"control_characters_become_spaces",
                             "a\tb\rc\nd\x1A"
                             "e\x1b"
                             "f",
                             "a b c d e f", 0},
                    TextCase{"c1_controls_become_spaces",
                             "a\xC2\x85"
                             "b\xC2\x9D"
                             "c",
                             "a b c", 0},
                    TextCase{"line_separators_become_spaces",
                             "a\xE2\x80\xA8"
                             "b",
                             "a b", 0},
                    TextCase{"spaces_and_no_break_spaces_trimmed",
                             " \xC2\xA0 Thermoplastie\xC2\xA0 \n", "Thermoplastie", 0},
                    TextCase{"inner_spaces_kept", "a  \xC2\xA0 b", "a  \xA0 b", 0},
                    TextCase{"outside_windows_1252_becomes_question_mark", "Ǆ α 😀", "? ? ?", 3},
                    TextCase{"invalid_bytes_each_a_question_mark",
                             "a\xFF\xC3"
                             "b",
                             "a??b", 2},
                    TextCase{"overlong_form_is_invalid", "\xC0\xAF", "??", 2},
                    TextCase{"encoded_surrogate_is_invalid", "\xED\xA0\x80", "???", 3},
                    TextCase{"only_blanks_gives_empty", " \t\xC2\xA0\r\n", "", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Bytes 0x81 and 0x8D, undefined in Windows-1252, become spaces like the tab, giving four spaces
// after "Chol\xE9ra". The leading no-break space and the trailing SUB and CR are trimmed, and
// Replaced stays 0.
TEST(LineTextFromAnsi, ControlBytesAndUndefinedBytesBecomeSpaces) {
    LineText text;
    EXPECT_EQ(text.FromAnsi("\xA0 Chol\xE9ra\t\x81\x8D \x9C"
                            "d\x1A\r"),
              "Chol\xE9ra    \x9C"
              "d");
    EXPECT_EQ(text.Replaced(), 0u);
}

} // namespace
