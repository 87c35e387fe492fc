/*
 * Runs morvane-find in process against small reference files built with ReferenceFixture and
 * compares its whole result (status, standard output and standard error) with expected values. A
 * fixture class writes two reference files into a temporary directory and swaps the {main} and
 * {other} placeholders for their paths before each run, so a case's output shows which file was
 * read. Parameterised tables cover option spellings, abbreviations, grouping and usage errors,
 * then how UTF-8 words map onto the code page; the last tests check the help text's width and
 * content, and how dotted codes and -a change which entries are found.
 */
#include "ColourOutput.h"
#include "CommandHarness.h"
#include "FindArguments.h"
#include "HelpText.h"
#include "ProgramInfo.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Two reference files, so that a case shows which one was read.
class WithReferenceFiles {
protected:
    // Declared before Main and Other, so it already exists when their initialisers call Write;
    // members are initialised in declaration order.
    TempDirectory Directory;
    // Holds K70 cirrhose and K71 post-cure, so a search for cirrhose finds K70 alone, and -c
    // counts one CIM entry and no CDAM entry.
    const std::string Main = Directory.Write(
        "main.txt",
        ReferenceFixture().Diagnosis("K70", "cirrhose").Diagnosis("K71", "post-cure").Bytes());
    // Its only entry, Z99, also holds cirrhose, so reading this file instead of main changes the
    // printed code rather than emptying the output.
    const std::string Other =
        Directory.Write("other.txt", ReferenceFixture().Diagnosis("Z99", "cirrhose autre").Bytes());

    // Swaps each {main} and {other} placeholder in the arguments for a path before running the
    // command in the test process.
    CommandResult RunWith(const Arguments& given) {
        return RunInProcess(Substituted(given, {{"main", Main}, {"other", Other}}));
    }
};

// One row of the option table: Name becomes the test name, and Expected holds the status, standard
// output and standard error in that order.
struct OptionCase {
    const char* Name;
    Arguments Given; // {main} and {other}: the two reference files
    CommandResult Expected;
};

// Lets GoogleTest print a row by its name instead of dumping its bytes when a case fails.
void PrintTo(const OptionCase& row, std::ostream* stream) {
    *stream << row.Name;
}

// Each parameterised case gets its own instance, and with it its own directory and pair of files.
class OptionTest : public WithReferenceFiles, public testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, FollowsGetoptLongConventions) {
    EXPECT_EQ(RunWith(GetParam().Given), GetParam().Expected);
}

// Expected entry lines have four tab-separated fields (the list, the category, the code and the
// label), each ending in LF.
const std::string Cirrhosis = "CIM\tC\tK70\tcirrhose\n";
const std::string PostCure = "CIM\tC\tK71\tpost-cure\n";
// Main has one CIM entry matching cirrhose and no procedures, hence 1 and 0.
const std::string Counts = "CIM: 1 trouvés\nCDAM: 0 trouvés\n";
// Built through ColourOutput::Coloured rather than spelled out, so the expected escape sequences
// follow that helper; only the word cirrhose sits in braces.
const std::string ColouredCirrhosis = ColourOutput::Coloured("CIM\tC\tK70\t{cirrhose}") + "\n";

// One line on what was wrong and a hint, as GNU programs print; the usage is not repeated.
std::string BadUsage(const std::string& problem) {
    // Status 2 cases expect this on standard error and nothing on standard output.
    return "morvane-find: " + problem +
           "\nEssayez « morvane-find --help » pour plus d'informations.\n";
}

// Takes the version from ProgramVersion, so the expected text follows it; the rest of the text is
// fixed.
const std::string Version = "morvane-find " + std::string(ProgramVersion()) +
                            "\nCopyright © 2026 Les développeurs de Morvane.\n"
                            "Licence MIT : logiciel libre, vous pouvez le copier, le modifier et "
                            "le redistribuer.\n"
                            "Il n'y a AUCUNE GARANTIE, dans la mesure de ce que permet la loi.\n";

// Each row runs through RunWith, and the lambda at the end names the test after the row. Statuses
// are 0 when something is found and 2 for a usage error, which writes only to standard error.
// colour_value_only_after_equals gives 1 with no output because "always" is taken as a search word
// that no entry holds. In file_value_like_an_option_is_not_the_one_named, "-x" is the value of -f,
// so -y is the option reported.
INSTANTIATE_TEST_SUITE_P(
    Forms, OptionTest,
    testing::Values(
        OptionCase{"file_as_next_argument", {"-f", "{main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{"file_attached", {"-f{main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{"long_file_with_equals", {"--file={main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{
            "long_file_as_next_argument", {"--file", "{main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{"long_option_abbreviated", {"--fi={main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{
            "last_file_wins", {"-f", "{other}", "-f", "{main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{"options_after_words", {"cirrhose", "-f", "{main}"}, {0, Cirrhosis, ""}},
        OptionCase{"count_short", {"-c", "-f", "{main}", "cirrhose"}, {0, Counts, ""}},
        OptionCase{"count_long", {"--count", "-f", "{main}", "cirrhose"}, {0, Counts, ""}},
        OptionCase{"count_grouped_with_file", {"-cf{main}", "cirrhose"}, {0, Counts, ""}},
        OptionCase{"count_after_words", {"-f", "{main}", "cirrhose", "-c"}, {0, Counts, ""}},
        OptionCase{"words_joined_by_spaces", {"-f", "{main}", "cure", "post"}, {0, PostCure, ""}},
        OptionCase{"double_dash_ends_options", {"-f", "{main}", "--", "-c"}, {0, PostCure, ""}},
        OptionCase{"lone_dash_is_a_word", {"-f", "{main}", "-"}, {0, PostCure, ""}},
        OptionCase{"ignore_accents_short", {"-a", "-f", "{main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{"ignore_accents_long",
                   {"--ignore-accents", "-f", "{main}", "cirrhose"},
                   {0, Cirrhosis, ""}},
        OptionCase{
            "ignore_accents_abbreviated", {"--ig", "-f", "{main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{
            "ignore_accents_after_words", {"-f", "{main}", "cirrhose", "-a"}, {0, Cirrhosis, ""}},
        OptionCase{"ignore_accents_grouped", {"-acf{main}", "cirrhose"}, {0, Counts, ""}},
        OptionCase{"ignore_accents_takes_no_value",
                   {"--ignore-accents=1", "cirrhose"},
                   {2, "", BadUsage("option incorrecte : --ignore-accents=1")}},
        OptionCase{"unknown_after_ignore_accents_in_a_group",
                   {"-ax", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -x")}},
        // grep's --color; its value only after "=", as an optional value must be.
        OptionCase{"colour_always",
                   {"--color=always", "-f", "{main}", "cirrhose"},
                   {0, ColouredCirrhosis, ""}},
        OptionCase{"colour_british_spelling",
                   {"--colour=always", "-f", "{main}", "cirrhose"},
                   {0, ColouredCirrhosis, ""}},
        OptionCase{"colour_abbreviated",
                   {"--col=always", "-f", "{main}", "cirrhose"},
                   {0, ColouredCirrhosis, ""}},
        OptionCase{"colour_grep_word_for_always",
                   {"--color=force", "-f", "{main}", "cirrhose"},
                   {0, ColouredCirrhosis, ""}},
        OptionCase{"colour_never",
                   {"--color=always", "--color=never", "-f", "{main}", "cirrhose"},
                   {0, Cirrhosis, ""}},
        OptionCase{"colour_grep_word_for_never",
                   {"--color=always", "--color=none", "-f", "{main}", "cirrhose"},
                   {0, Cirrhosis, ""}},
        OptionCase{
            "colour_auto_on_a_file", {"--color", "-f", "{main}", "cirrhose"}, {0, Cirrhosis, ""}},
        OptionCase{"colour_value_only_after_equals",
                   {"--color", "always", "-f", "{main}", "cirrhose"},
                   {1, "", ""}},
        OptionCase{"colour_leaves_counts_plain",
                   {"--color=always", "-c", "-f", "{main}", "cirrhose"},
                   {0, Counts, ""}},
        // --c and --co meant --count before --color came, and still do.
        OptionCase{"count_as_c", {"--c", "-f", "{main}", "cirrhose"}, {0, Counts, ""}},
        OptionCase{"count_as_co", {"--co", "-f", "{main}", "cirrhose"}, {0, Counts, ""}},
        OptionCase{"count_as_cou", {"--cou", "-f", "{main}", "cirrhose"}, {0, Counts, ""}},
        OptionCase{
            "colour_bad_value",
            {"--color=bleu", "cirrhose"},
            {2, "", BadUsage("l'option --color demande never, always ou auto, pas « bleu »")}},
        OptionCase{
            "colour_bad_value_abbreviated",
            {"--colo=Always", "cirrhose"},
            {2, "", BadUsage("l'option --color demande never, always ou auto, pas « Always »")}},
        OptionCase{"colour_empty_value",
                   {"--color=", "cirrhose"},
                   {2, "", BadUsage("l'option --color demande never, always ou auto, pas «  »")}},
        OptionCase{
            "colour_value_with_a_control_character",
            {"--color=al\nways", "cirrhose"},
            {2, "",
             BadUsage("l'option --color demande never, always ou auto, pas « al\\x0aways »")}},
        OptionCase{"help", {"--help"}, {0, UsageText(), ""}},
        OptionCase{"help_abbreviated", {"--he", "cirrhose"}, {0, UsageText(), ""}},
        OptionCase{"version", {"--version"}, {0, Version, ""}},
        OptionCase{"version_abbreviated", {"--vers", "cirrhose"}, {0, Version, ""}},
        OptionCase{"first_of_help_and_version_wins", {"--version", "--help"}, {0, Version, ""}},
        OptionCase{"help_before_version", {"--help", "--version"}, {0, UsageText(), ""}},
        OptionCase{"help_before_a_bad_option", {"--help", "--bogus"}, {0, UsageText(), ""}},
        OptionCase{"capital_v_is_no_option", {"-V"}, {2, "", BadUsage("option inconnue : -V")}},
        OptionCase{"version_takes_no_value",
                   {"--version=2"},
                   {2, "", BadUsage("option incorrecte : --version=2")}},
        OptionCase{
            "unknown_short_option", {"-x", "cirrhose"}, {2, "", BadUsage("option inconnue : -x")}},
        OptionCase{"h_is_no_option", {"-h"}, {2, "", BadUsage("option inconnue : -h")}},
        // An unknown short option is named as typed, wherever it stands in its group, and a
        // character of several bytes is one option.
        OptionCase{"unknown_after_a_flag_in_a_group",
                   {"-cx", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -x")}},
        OptionCase{"unknown_before_a_flag_in_a_group",
                   {"-xc", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -x")}},
        OptionCase{
            "accented_option", {"-é", "cirrhose"}, {2, "", BadUsage("option inconnue : -é")}},
        OptionCase{"accented_option_after_a_flag_in_a_group",
                   {"-cé", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -é")}},
        OptionCase{"accented_option_before_a_flag_in_a_group",
                   {"-éc", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -é")}},
        OptionCase{
            "three_byte_option", {"-€", "cirrhose"}, {2, "", BadUsage("option inconnue : -€")}},
        OptionCase{"unknown_in_a_group_after_a_word",
                   {"cirrhose", "-cé"},
                   {2, "", BadUsage("option inconnue : -é")}},
        OptionCase{"file_value_like_an_option_is_not_the_one_named",
                   {"-f", "-x", "-yc", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -y")}},
        // Bytes that are no UTF-8, as from a Latin-1 terminal, become '?' like words do.
        OptionCase{"option_that_is_no_utf8",
                   {"-\xe9", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -?")}},
        // A control character is escaped, so the message stays one line.
        OptionCase{"control_character_option",
                   {"-\n", "cirrhose"},
                   {2, "", BadUsage("option inconnue : -\\x0a")}},
        OptionCase{"control_character_in_a_long_option",
                   {"--z\x1b[2J", "cirrhose"},
                   {2, "", BadUsage("option incorrecte : --z\\x1b[2J")}},
        OptionCase{"unknown_long_option",
                   {"--bogus", "cirrhose"},
                   {2, "", BadUsage("option incorrecte : --bogus")}},
        OptionCase{"value_given_to_a_flag",
                   {"--count=3", "cirrhose"},
                   {2, "", BadUsage("option incorrecte : --count=3")}},
        OptionCase{"file_without_value",
                   {"cirrhose", "-f"},
                   {2, "", BadUsage("l'option -f demande un nom de fichier")}},
        OptionCase{"grouped_file_without_value",
                   {"cirrhose", "-cf"},
                   {2, "", BadUsage("l'option -f demande un nom de fichier")}},
        OptionCase{"long_file_without_value",
                   {"cirrhose", "--file"},
                   {2, "", BadUsage("l'option --file demande un nom de fichier")}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.Name; });

// The codes of the entries an output lists, separated by spaces.
std::string Codes(const std::string& output) {
    // Reads the output line by line, so a last line without LF still counts and empty output gives
    // an empty string.
    std::istringstream lines(output);
    std::string codes;
    for (std::string line; std::getline(lines, line);) {
        // The code is the third field. For "CIM\tC\tK70\tcirrhose" the first tab is at 3, the
        // second at 5 and the third at 9, so substr(6, 3) gives K70.
        const std::size_t second = line.find('\t', line.find('\t') + 1);
        const std::string code = line.substr(second + 1, line.find('\t', second + 1) - second - 1);
        // Separates the codes with one space and puts none before the first, so expected strings
        // read "E01 E02".
        codes += (codes.empty() ? "" : " ") + code;
    }
    return codes;
}

// Codes are expected in file order, separated by spaces, and empty when nothing is found.
struct Utf8Case {
    const char* Name;
    std::string Word; // as the shell hands it over, UTF-8 or not
    std::string Codes;
};

void PrintTo(const Utf8Case& row, std::ostream* stream) {
    *stream << row.Name;
}

class Utf8ArgumentTest : public testing::TestWithParam<Utf8Case> {};

// Words arrive in UTF-8 and are searched for in Windows-1252.
TEST_P(Utf8ArgumentTest, WordsAreConvertedToTheCodePage) {
    TempDirectory directory;
    // Each label carries the character one word case aims at. A word that cannot be written in the
    // code page turns into '?', which is why "中" and "\xff" both find only E06's "point ?".
    const std::string file = directory.Write("CIM10.TXT", ReferenceFixture()
                                                              .Diagnosis("E01", "café")
                                                              .Diagnosis("E02", "CAFÉ")
                                                              .Diagnosis("E03", "cafe")
                                                              .Diagnosis("E04", "prix en €")
                                                              .Diagnosis("E05", "marque \u0081 ici")
                                                              .Diagnosis("E06", "point ?")
                                                              .Diagnosis("E07", "œdème")
                                                              .Bytes());
    // Only the codes and an empty standard error are checked here, not the status.
    const CommandResult result = RunInProcess({"-f", file, GetParam().Word});
    EXPECT_EQ(Codes(result.Out), GetParam().Codes);
    EXPECT_EQ(result.Err, "");
}

// café and CAFÉ both find E01 and E02 but not E03: without -a, case is ignored but accents are
// not.
INSTANTIATE_TEST_SUITE_P(
    Words, Utf8ArgumentTest,
    testing::Values(Utf8Case{"accent_finds_both_cases", "café", "E01 E02"},
                    Utf8Case{"capital_accent_finds_both_cases", "CAFÉ", "E01 E02"},
                    Utf8Case{"no_accent_misses_the_accented", "cafe", "E03"},
                    Utf8Case{"euro_sign", "€", "E04"}, Utf8Case{"ligature", "ŒDÈME", "E07"},
                    Utf8Case{"undefined_byte_keeps_its_value", "\u0081", "E05"},
                    Utf8Case{"character_outside_the_code_page", "中", "E06"},
                    Utf8Case{"invalid_utf8_byte", "\xff", "E06"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.Name; });

// Filled to the width of the other programs' help.
TEST(FindHelp, IsFilledToTheHelpWidth) {
    // Reads every line of the help, a last line without LF included, and measures each one with
    // ShownWidth against HelpWidth.
    std::istringstream lines(UsageText());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(ShownWidth(line), HelpWidth) << line;
    }
}

// The help names the option and the dotted rule, which change what a search finds.
TEST(FoundForms, HelpTellsIgnoreAccentsAndDottedCodes) {
    // Looks for the option column with its surrounding spaces, and for K70.3 in parentheses as the
    // help's dotted example.
    const std::string help = RunInProcess({"--help"}).Out;
    EXPECT_NE(help.find("  -a, --ignore-accents  "), std::string::npos);
    EXPECT_NE(help.find("(K70.3)"), std::string::npos);
}

// A code typed with its dot is found without it too; -a folds accents and ligatures in the
// words and the lines alike, and prints the entries as the file holds them.
TEST(FoundForms, DottedCodesAlwaysAndFoldedAccentsWithIgnoreAccents) {
    // E05 spells OEDEME without a ligature or accent. K74's label holds the text K70.3, so a
    // dotted search matches it through the label, while K703 and K7030 match through their codes.
    TempDirectory directory;
    const std::string file = directory.Write("CIM10.TXT", ReferenceFixture()
                                                              .Diagnosis("E01", "hépatite")
                                                              .Diagnosis("E02", "HÉPATITE")
                                                              .Diagnosis("E03", "hepatite")
                                                              .Diagnosis("E04", "œdème")
                                                              .Diagnosis("E05", "OEDEME")
                                                              .Diagnosis("K703", "cirrhose")
                                                              .Diagnosis("K7030", "cirrhose")
                                                              .Diagnosis("K704", "autre")
                                                              .Diagnosis("K74", "voir K70.3")
                                                              .Bytes());
    // K703 finds K703 and K7030 but not K74, whose label has the dot, whereas K70.3 finds all
    // three. k70.3 with cirrhose drops K74, whose label lacks that word. K7.03 finds nothing, so a
    // dot is not simply dropped wherever it stands.
    const std::pair<Arguments, std::string> rows[] = {
        {{"hepatite"}, "E03"},
        {{"-a", "hepatite"}, "E01 E02 E03"},
        {{"--ignore-accents", "HÉPATITE"}, "E01 E02 E03"},
        {{"oedeme"}, "E05"},
        {{"-a", "oedeme"}, "E04 E05"},
        {{"-a", "Œdème"}, "E04 E05"},
        {{"K70.3"}, "K703 K7030 K74"},
        {{"k70.3", "cirrhose"}, "K703 K7030"},
        {{"-a", "K70.3"}, "K703 K7030 K74"},
        {{"K703"}, "K703 K7030"},
        {{"K7.03"}, ""},
    };
    for (const auto& [given, codes] : rows) {
        Arguments arguments = {"-f", file};
        arguments.insert(arguments.end(), given.begin(), given.end());
        const CommandResult result = RunInProcess(arguments);
        EXPECT_EQ(Codes(result.Out), codes) << given.back();
        // Status is 1 exactly when no code is expected, as for K7.03, and 0 otherwise.
        EXPECT_EQ(result.Status, codes.empty() ? 1 : 0) << given.back();
    }
    // With -a, matching folds accents and ligatures, but the printed lines keep œdème and OEDEME
    // as the file holds them.
    EXPECT_EQ(RunInProcess({"-f", file, "-a", "oedeme"}).Out,
              "CIM\tC\tE04\tœdème\nCIM\tC\tE05\tOEDEME\n");
}

} // namespace
