#include "OptionReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const option LongOptions[] = {
    {"file", required_argument, nullptr, 'f'},
    {"count", no_argument, nullptr, 'c'},
    {nullptr, 0, nullptr, 0},
};

struct ReadCase {
    const char* Name;
    std::vector<std::string> Arguments;
    // Each option as "letter=the argument it was read from", then the operands.
    std::vector<std::string> Options;
    std::vector<std::string> Operands;
};

void PrintTo(const ReadCase& row, std::ostream* out) {
    *out << row.Name;
}

class OptionReaderRead : public testing::TestWithParam<ReadCase> {};

// Each option names the argument it came from, as a message shows it, and the words after the
// options are the operands, whatever order getopt_long put them in.
TEST_P(OptionReaderRead, TellsWhereEachOptionCameFrom) {
    std::vector<std::string> arguments = GetParam().Arguments;
    arguments.insert(arguments.begin(), "program");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    const std::vector<char*> before = argv;
    OptionReader reader(static_cast<int>(argv.size()), argv.data(), ":f:c", LongOptions);
    std::vector<std::string> options;
    for (int option; (option = reader.Next()) != -1;) {
        options.push_back(std::string(1, static_cast<char>(option)) + "=" +
                          std::string(reader.Current()));
    }
    EXPECT_EQ(options, GetParam().Options);
    EXPECT_EQ(reader.Operands(), GetParam().Operands);
    EXPECT_EQ(argv, before); // the caller's arguments keep their order
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionReaderRead,
    testing::Values(
        ReadCase{"a_group_of_short_options", {"mot", "-cc"}, {"c=-cc", "c=-cc"}, {"mot"}},
        ReadCase{"a_value_attached", {"-fx.txt", "mot"}, {"f=-fx.txt"}, {"mot"}},
        ReadCase{"a_long_option_abbreviated_with_its_value",
                 {"mot", "--fi=x.txt", "--count"},
                 {"f=--fi=x.txt", "c=--count"},
                 {"mot"}},
        ReadCase{"an_unknown_option_in_a_group", {"-cz", "mot"}, {"c=-cz", "?=-cz"}, {"mot"}},
        ReadCase{"an_unknown_long_option", {"--zzz"}, {"?=--zzz"}, {}},
        ReadCase{"a_missing_value", {"mot", "-f"}, {":=-f"}, {"mot"}},
        ReadCase{
            "words_after_the_end_of_options", {"-c", "--", "-f", "mot"}, {"c=-c"}, {"-f", "mot"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(OptionReaderPrintable, EscapesControlBytesOnly) {
    EXPECT_EQ(Printable("--z\x1b[2J\t\x7F"), "--z\\x1b[2J\\x09\\x7f");
    EXPECT_EQ(Printable("31/02/2025 é"), "31/02/2025 é");
}

} // namespace
