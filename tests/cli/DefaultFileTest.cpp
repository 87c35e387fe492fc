#include "CommandHarness.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

namespace {

struct DefaultFileCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files; // name, code of its one entry
    Arguments Given;
    CommandResult Expected;
};

void PrintTo(const DefaultFileCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class DefaultFileTest : public testing::TestWithParam<DefaultFileCase> {};

// Without -f the file is CIM10.TXT in the current directory, its name's letter case ignored as
// on Windows; a path given with -f is taken exactly as written.
TEST_P(DefaultFileTest, FindsTheReferenceFile) {
    TempDirectory directory;
    for (const auto& [name, code] : GetParam().Files) {
        directory.Write(name, ReferenceFixture().Diagnosis(code, "Cirrhose").Bytes());
    }
    ExecutableSetup setup;
    setup.WorkingDirectory = directory.Path().string();
    EXPECT_EQ(RunExecutable(GetParam().Given, setup), GetParam().Expected);
}

const std::string NotFound = "morvane-find: Fichier référence introuvable.\n";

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
                        {2, "", NotFound}}),
    [](const testing::TestParamInfo<DefaultFileCase>& info) { return info.param.Name; });

} // namespace
