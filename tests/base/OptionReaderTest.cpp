#include "OptionReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr CommandOption Options[] = {
    {.Id = 'f', .Long = "file", .Short = 'f', .Value = OptionValue::Required, .Wanted = "un nom"},
    {.Id = 'c', .Long = "count", .Short = 'c'},
    {.Id = 'k', .Long = "color", .Value = OptionValue::Optional},
    {.Id = 'k', .Long = "colour", .Value = OptionValue::Optional},
};

struct ReadCase {
    const char* Name;
    std::vector<std::string> Arguments;
    // Each option as "letter=the argument it was read from", then the operands, or the problem.
    std::vector<std::string> Options;
    std::vector<std::string> Operands;
    std::string Problem = {};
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
    OptionReader reader(static_cast<int>(argv.size()), argv.data(), Options);
    std::vector<std::string> options;
    while (const std::optional<ReadOption> option = reader.Next()) {
        options.push_back(std::string(1, static_cast<char>(option->Id)) + "=" +
                          std::string(reader.Current()));
    }
    EXPECT_EQ(options, GetParam().Options);
    EXPECT_EQ(reader.Problem(), GetParam().Problem);
    if (GetParam().Problem.empty()) {
        EXPECT_EQ(reader.Operands(), GetParam().Operands);
    }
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
        ReadCase{
            "an_unknown_option_in_a_group", {"-cz", "mot"}, {"c=-cz"}, {}, "option inconnue : -z"},
        ReadCase{"an_unknown_long_option", {"--zzz"}, {}, {}, "option incorrecte : --zzz"},
        ReadCase{"a_missing_value", {"mot", "-f"}, {}, {}, "l'option -f demande un nom"},
        ReadCase{
            "a_missing_value_to_a_long_option", {"--fi"}, {}, {}, "l'option --file demande un nom"},
        ReadCase{"a_value_given_to_a_flag", {"--count=1"}, {}, {}, "option incorrecte : --count=1"},
        // The names of one option are one, however short their abbreviation.
        ReadCase{"an_abbreviation_of_two_names_of_one_option", {"--col=x"}, {"k=--col=x"}, {}},
        ReadCase{"an_ambiguous_abbreviation", {"--co"}, {}, {}, "option incorrecte : --co"},
        ReadCase{
            "words_after_the_end_of_options", {"-c", "--", "-f", "mot"}, {"c=-c"}, {"-f", "mot"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The help's lines come from the same table: each option's names and value as it is read,
// its help in one column after the longest, aliases left out.
TEST(OptionReaderHelp, ListsEachOptionOnceInOneColumn) {
    constexpr CommandOption Listed[] = {
        {.Id = 1,
         .Long = "file",
         .Short = 'f',
         .Value = OptionValue::Required,
         .ValueName = "FICHIER",
         .Help = "lit FICHIER"},
        {.Id = 2,
         .Long = "color",
         .Value = OptionValue::Optional,
         .ValueName = "QUAND",
         .Help = "en couleur"},
        {.Id = 2, .Long = "colour", .Value = OptionValue::Optional},
        {.Id = 3, .Long = "count", .Short = 'c', .Help = "compte"},
    };
    EXPECT_EQ(OptionsHelp(Listed), "  -f, --file=FICHIER   lit FICHIER\n"
                                   "      --color[=QUAND]  en couleur\n"
                                   "  -c, --count          compte\n");
}

TEST(OptionReaderPrintable, EscapesControlBytesOnly) {
    EXPECT_EQ(Printable("--z\x1b[2J\t\x7F"), "--z\\x1b[2J\\x09\\x7f");
    EXPECT_EQ(Printable("31/02/2025 é"), "31/02/2025 é");
}

} // namespace
