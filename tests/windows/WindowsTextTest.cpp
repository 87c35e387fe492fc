// UTF-8 to UTF-16 in pieces of the caller's size, as a console is written without memory: the
// pieces joined are the whole conversion, and a character is never cut between two pieces.

#include "WindowsText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PieceCase {
    const char* Name;
    std::string Utf8;
    std::size_t Room;
    std::wstring FirstPiece;
};

void PrintTo(const PieceCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class WidePieces : public testing::TestWithParam<PieceCase> {};

TEST_P(WidePieces, JoinToTheWholeAndKeepCharactersWhole) {
    std::string_view rest(GetParam().Utf8);
    std::vector<wchar_t> piece(GetParam().Room + 1, L'#');
    const std::size_t first = WindowsText::WidePieceFromUtf8(rest, piece.data(), GetParam().Room);
    EXPECT_EQ(std::wstring(piece.data(), first), GetParam().FirstPiece);
    EXPECT_EQ(piece[GetParam().Room], L'#'); // nothing written past the room given
    std::wstring joined(piece.data(), first);
    while (!rest.empty()) {
        const std::size_t count = WindowsText::WidePieceFromUtf8(rest, piece.data(), 2);
        ASSERT_GT(count, 0u);
        joined.append(piece.data(), count);
    }
    EXPECT_EQ(joined, WindowsText::WideFromUtf8(GetParam().Utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WidePieces,
    testing::Values(PieceCase{"accents_one_unit_each", "mémoire", 3, L"mém"},
                    // U+1F600 takes two units: it waits for the next piece rather than be cut.
                    PieceCase{"pair_left_whole_for_the_next_piece", "a\xF0\x9F\x98\x80", 2, L"a"},
                    PieceCase{"pair_that_fits", "\xF0\x9F\x98\x80z", 2, L"\xD83D\xDE00"},
                    PieceCase{"invalid_bytes_become_replacement", "a\xFF\xC3", 3, L"a\xFFFD\xFFFD"},
                    PieceCase{"no_room_writes_nothing", "abc", 0, L""}),
    [](const testing::TestParamInfo<PieceCase>& info) { return info.param.Name; });

} // namespace
