/*
 * Runs the real executable in a fresh temporary directory, with XDG_DATA_HOME pointed at a data
 * folder inside it, to check which reference file is read when -f is absent or given. Each case
 * writes one-entry reference files at its paths, each file with its own code. The code in the
 * output then shows which file was read, and a missing file gives status 2 and NotFound.
 */
#include "CommandHarness.h"
#include "EnvironmentVariable.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One way of laying out reference files, the arguments to run with, and the result those must
// give.
struct DefaultFileCase {
    const char* Name;
    // Path in the current directory, code of its one entry. The user's data folder is
    // data/morvane.
    std::vector<std::pair<std::string, std::string>> Files;
    Arguments Given;
    CommandResult Expected;
};

// Lets a failure name the case instead of dumping its fields.
void PrintTo(const DefaultFileCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class DefaultFileTest : public testing::TestWithParam<DefaultFileCase> {};

// Without -f the file is CIM10.TXT in the current directory, else in the data folders, its
// name's letter case ignored as on Windows; a path given with -f is taken exactly as written.
TEST_P(DefaultFileTest, FindsTheReferenceFile) {
    // A new directory per case, so files from one case cannot be found by another.
    TempDirectory directory;
    // The user's data folder is made to lie inside the temporary directory, so no real user data
    // is read.
    const EnvironmentVariable dataHome("XDG_DATA_HOME", directory.File("data").c_str());
    for (const auto& [name, code] : GetParam().Files) {
        // Makes the parent folders. For "CIM10.TXT/notes.txt" this makes a directory named
        // CIM10.TXT, which the lookup must pass over.
        std::filesystem::create_directories(directory.Path() /
                                            std::filesystem::path(name).parent_path());
        // The codes tell the files apart: K70 for the exact name here, K71 lower case, K72 mixed
        // case, K73 the data folder.
        directory.Write(name, ReferenceFixture().Diagnosis(code, "Cirrhose").Bytes());
    }
    ExecutableSetup setup;
    // Relative names, and -f paths too, are resolved against the temporary directory.
    setup.WorkingDirectory = directory.Path().string();
    EXPECT_EQ(RunExecutable(GetParam().Given, setup), GetParam().Expected);
}

// Not finding the file gives status 2 with this line on standard error.
const std::string NotFound = "morvane-find: Fichier référence introuvable.\n";

// For example, exact_name_first writes both cim10.txt and CIM10.TXT, which only a case-sensitive
// file system keeps apart. K70 in the output shows that the exact name wins.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultFileTest,
    testing::Values(
        DefaultFileCase{
            "exact_name", {{"CIM10.TXT", "K70"}}, {"cirrhose"}, {0, "CIM\tC\tK70\tCirrhose\n", ""}},
        DefaultFileCase{"lower_case_name",
                        {{"cim10.txt", "K71"}},
                        {"cirrhose"},
                        {0, "CIM\tC\tK71\tCirrhose\n", ""}},
        DefaultFileCase{"mixed_case_name",
                        {{"Cim10.Txt", "K72"}},
                        {"cirrhose"},
                        {0, "CIM\tC\tK72\tCirrhose\n", ""}},
        DefaultFileCase{"exact_name_first",
                        {{"cim10.txt", "K71"}, {"CIM10.TXT", "K70"}},
                        {"cirrhose"},
                        {0, "CIM\tC\tK70\tCirrhose\n", ""}},
        DefaultFileCase{"no_file", {{"CIM10.TXT.bak", "K70"}}, {"cirrhose"}, {2, "", NotFound}},
        DefaultFileCase{"given_path_keeps_its_case",
                        {{"cim10.txt", "K71"}},
                        {"-f", "CIM10.TXT", "cirrhose"},
                        {2, "", NotFound}},
        DefaultFileCase{"user_data_folder",
                        {{"data/morvane/cim10.txt", "K73"}},
                        {"cirrhose"},
                        {0, "CIM\tC\tK73\tCirrhose\n", ""}},
        DefaultFileCase{"current_directory_before_data_folder",
                        {{"data/morvane/CIM10.TXT", "K73"}, {"Cim10.txt", "K70"}},
                        {"cirrhose"},
                        {0, "CIM\tC\tK70\tCirrhose\n", ""}},
        DefaultFileCase{"directory_here_is_passed_over",
                        {{"CIM10.TXT/notes.txt", "K70"}, {"data/morvane/CIM10.TXT", "K73"}},
                        {"cirrhose"},
                        {0, "CIM\tC\tK73\tCirrhose\n", ""}},
        DefaultFileCase{"given_path_is_not_looked_for_in_data_folder",
                        {{"data/morvane/CIM10.TXT", "K73"}},
                        {"-f", "CIM10.TXT", "cirrhose"},
                        {2, "", NotFound}}),
    [](const testing::TestParamInfo<DefaultFileCase>& info) { return info.param.Name; });

} // namespace
