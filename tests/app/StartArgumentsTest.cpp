/*
 * Drives StartArguments::Parse over a table of command lines, each row giving the words after the
 * program's name, the request expected and the problem text expected. Every row becomes its own
 * test, named by its Name field. A second test checks that every line of StartUsageText fits
 * within HelpWidth.
 */
#include "StartArguments.h"

#include "HelpText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Name also names the generated test, so it must be unique within the table and made of letters,
// digits and underscores only.
struct StartCase {
    const char* Name;
    std::vector<const char*> Given; // after the program's name
    StartArguments::Request Wanted;
    const char* Problem;
};

// GoogleTest finds this through argument-dependent lookup and prints a failing row by its name
// rather than as raw bytes.
void PrintTo(const StartCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class StartArgumentsTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartArgumentsTest, ReadsTheCommandLineByGnuConventions) {
    // Parse receives a full argv with the program's name at index 0, as main would, so Given never
    // includes it.
    std::vector<const char*> argv{"morvane"};
    argv.insert(argv.end(), GetParam().Given.begin(), GetParam().Given.end());
    const StartArguments arguments = StartArguments::Parse(int(argv.size()), argv.data());
    EXPECT_EQ(arguments.Wanted, GetParam().Wanted);
    // Every row that does not expect BadUsage expects an empty problem text.
    EXPECT_EQ(arguments.Problem, GetParam().Problem);
}

using Request = StartArguments::Request;

// The rows cover long options and their abbreviations, which of several requests wins, short
// options, stray words, "--" ending the options, and the Qt options that take a value. For
// example, "-style" followed by "--help" opens the window, because "--help" is read as the value
// of -style.
INSTANTIATE_TEST_SUITE_P(
    Forms, StartArgumentsTest,
    testing::Values(
        StartCase{"nothing_opens_the_window", {}, Request::OpenWindow, ""},
        StartCase{"help", {"--help"}, Request::ShowHelp, ""},
        StartCase{"help_abbreviated", {"--he"}, Request::ShowHelp, ""},
        StartCase{"version", {"--version"}, Request::ShowVersion, ""},
        StartCase{"version_abbreviated", {"--v"}, Request::ShowVersion, ""},
        StartCase{"first_of_the_two_wins", {"--version", "--help"}, Request::ShowVersion, ""},
        StartCase{"help_before_a_bad_option", {"--help", "--bogus"}, Request::ShowHelp, ""},
        StartCase{
            "help_takes_no_value", {"--help=1"}, Request::BadUsage, "option incorrecte : --help=1"},
        StartCase{
            "unknown_long_option", {"--bogus"}, Request::BadUsage, "option incorrecte : --bogus"},
        StartCase{"two_dashes_alone_match_nothing",
                  {"---"},
                  Request::BadUsage,
                  "option incorrecte : ---"},
        StartCase{"unknown_short_option", {"-x"}, Request::BadUsage, "option inconnue : -x"},
        StartCase{"h_is_no_option", {"-h"}, Request::BadUsage, "option inconnue : -h"},
        StartCase{
            "stray_argument", {"CIM10.TXT"}, Request::BadUsage, "argument inattendu : CIM10.TXT"},
        StartCase{
            "lone_dash_is_a_stray_argument", {"-"}, Request::BadUsage, "argument inattendu : -"},
        StartCase{"argument_after_double_dash",
                  {"--", "--help"},
                  Request::BadUsage,
                  "argument inattendu : --help"},
        StartCase{"double_dash_alone", {"--"}, Request::OpenWindow, ""},
        // Qt's display and session options pass through to Qt with their values.
        StartCase{"qt_platform_option", {"-platform", "offscreen"}, Request::OpenWindow, ""},
        StartCase{"session_manager_restart", {"-session", "10abc"}, Request::OpenWindow, ""},
        StartCase{"qt_option_value_is_not_read_as_an_option",
                  {"-style", "--help"},
                  Request::OpenWindow,
                  ""},
        StartCase{"qt_option_without_its_value",
                  {"-display"},
                  Request::BadUsage,
                  "l'option -display demande une valeur"}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.Name; });

// Filled to the width of the commands' help.
TEST(StartHelp, IsFilledToTheHelpWidth) {
    std::istringstream lines(StartUsageText());
    for (std::string line; std::getline(lines, line);) {
        // Each line of the usage text, split at newlines, must be no wider than HelpWidth as
        // ShownWidth measures it; the line is printed when it is too wide.
        EXPECT_LE(ShownWidth(line), HelpWidth) << line;
    }
}

} // namespace
