#include "CommandHarness.h"
#include "GeneratedLines.h"
#include "ListedLines.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Entries come out as they match, in file order whatever their list, converted to UTF-8.
TEST(FindOutputTest, OneLinePerEntryInFileOrder) {
    TempDirectory directory;
    const std::string file =
        directory.Write("CIM10.TXT", ReferenceFixture()
                                         .Diagnosis("K703", "Cirrhose alcoolique")
                                         .Procedure("HMFC004", "Biopsie de cirrhose")
                                         .Diagnosis("K800", "Lithiase")
                                         .Line("a K746\tcirrhose, catégorie minuscule")
                                         .Line("C K71 \tcirrhose, espace avant la tabulation")
                                         .Line("C K72 cirrhose sans tabulation")
                                         .Bytes());
    EXPECT_EQ(RunExecutable({"-f", file, "CIRRHOSE"}),
              (CommandResult{0,
                             "CIM\tC\tK703\tCirrhose alcoolique\n"
                             "CDAM\tA\tHMFC004\tBiopsie de cirrhose\n"
                             "CIM\ta\tK746\tcirrhose, catégorie minuscule\n"
                             "CIM\tC\tK71 \tcirrhose, espace avant la tabulation\n"
                             "CIM\tC\t\tC K72 cirrhose sans tabulation\n",
                             ""}));
}

struct EscapeCase {
    const char* Name;
    std::string Line;     // the data line as read, Windows-1252
    std::string Expected; // its output line, UTF-8
};

void PrintTo(const EscapeCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

// No byte of the data reaches the terminal raw unless it is printable text.
TEST_P(EscapeTest, FieldsAreEscapedThenUtf8) {
    ListedLines source({"v2024", "Cat Code\tLibelle", GetParam().Line});
    EXPECT_EQ(RunInProcess({"zq"}, &source), (CommandResult{0, GetParam().Expected + "\n", ""}));
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Bytes, EscapeTest,
    testing::Values(EscapeCase{"printable_ascii_as_is", "C K70\tzq ~!\"#", "CIM\tC\tK70\tzq ~!\"#"},
                    EscapeCase{"backslash_doubled", "C K70\tzq a\\b", "CIM\tC\tK70\tzq a\\\\b"},
                    EscapeCase{"second_tab_in_label", "C K70\tzq\tb", "CIM\tC\tK70\tzq\\tb"},
                    EscapeCase{"line_feed", "C K70\tzq\nb", "CIM\tC\tK70\tzq\\nb"},
                    EscapeCase{"carriage_return", "C K70\tzq\rb", "CIM\tC\tK70\tzq\\rb"},
                    EscapeCase{"nul", "C K70\tzq\0b"s, "CIM\tC\tK70\tzq\\x00b"},
                    EscapeCase{"escape_control", "C K70\tzq\x1b[2J", "CIM\tC\tK70\tzq\\x1b[2J"},
                    EscapeCase{"ctrl_z", "C K70\tzq\x1a", "CIM\tC\tK70\tzq\\x1a"},
                    EscapeCase{"unit_separator", "C K70\tzq\x1f", "CIM\tC\tK70\tzq\\x1f"},
                    EscapeCase{"delete", "C K70\tzq\x7f", "CIM\tC\tK70\tzq\\x7f"},
                    EscapeCase{"undefined_bytes", "C K70\tzq\x81\x8d\x8f\x90\x9d",
                               "CIM\tC\tK70\tzq\\x81\\x8d\\x8f\\x90\\x9d"},
                    EscapeCase{"accented_letters", "C K70\tzq \xe9\xe8\xc7", "CIM\tC\tK70\tzq éèÇ"},
                    EscapeCase{"high_table_characters", "C K70\tzq \x80\x85\x8c\x9c\x9f",
                               "CIM\tC\tK70\tzq €…ŒœŸ"},
                    EscapeCase{"no_break_space_and_y_diaeresis", "C K70\tzq\xa0\xff",
                               "CIM\tC\tK70\tzq\u00a0ÿ"},
                    EscapeCase{"category_and_code_escaped_too", "\\ K\x1b\\7\tzq",
                               "CIM\t\\\\\tK\\x1b\\\\7\tzq"},
                    EscapeCase{"tab_as_category", "\tzq", "CIM\t\\t\t\tzq"},
                    EscapeCase{"procedure_list", "A ZQ01\t\xe9", "CDAM\tA\tZQ01\té"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.Name; });

// Fields are cut wherever the output buffer fills; each line still comes out as it does alone.
// A long run of escapes, the longest forms, takes the writing nearest to the buffer's end.
TEST(FindOutputTest, FieldsCutWhereTheBufferFills) {
    const std::string body = EveryByteBody();
    GeneratedLines one(1, body, "C K71\tfin");
    const CommandResult alone = RunInProcess({"zq"}, &one);
    ASSERT_EQ(alone.Status, 0);
    constexpr int Lines = 3000; // several buffers' worth
    std::string expected;
    for (int i = 0; i < Lines; ++i) {
        expected += alone.Out;
    }
    GeneratedLines many(Lines, body, "C K71\tfin");
    const CommandResult result = RunInProcess({"zq"}, &many);
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    // Megabytes of output: the place where it goes wrong says more than the whole of it.
    const auto [got, wanted] =
        std::mismatch(result.Out.begin(), result.Out.end(), expected.begin(), expected.end());
    EXPECT_TRUE(got == result.Out.end() && wanted == expected.end())
        << "differs from byte " << got - result.Out.begin() << " of " << expected.size();
}

// -c prints the two texts of the window's count labels instead of the entries.
TEST(FindOutputTest, CountsInsteadOfEntries) {
    TempDirectory directory;
    const std::string file =
        directory.Write("CIM10.TXT", ReferenceFixture()
                                         .Diagnosis("K703", "Cirrhose alcoolique")
                                         .Procedure("HMFC004", "Biopsie de cirrhose")
                                         .Diagnosis("K746", "Cirrhose, autre")
                                         .Bytes());
    EXPECT_EQ(RunExecutable({"-c", "-f", file, "cirrhose"}),
              (CommandResult{0, "CIM: 2 trouvés\nCDAM: 1 trouvés\n", ""}));
    EXPECT_EQ(RunExecutable({"-c", "-f", file, "lithiase"}),
              (CommandResult{1, "CIM: 0 trouvés\nCDAM: 0 trouvés\n", ""}));
}

} // namespace
