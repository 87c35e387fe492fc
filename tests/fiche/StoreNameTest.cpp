/*
 * Checks Fiche::StoreNameFor against reference paths: names in folders, names with several dots,
 * no extension, dots only in folder names with either separator, and a file name that starts with
 * a dot.
 */
#include "FicheStore.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* Name;
    const char* Reference;
    const char* Store;
};

// Shows only the row's name when Google Test prints a failing parameter.
void PrintTo(const NameCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class StoreNameTest : public testing::TestWithParam<NameCase> {};

// The store takes the reference file's place and name, ".db" in place of its extension.
TEST_P(StoreNameTest, ReplacesTheExtension) {
    EXPECT_EQ(Fiche::StoreNameFor(GetParam().Reference), GetParam().Store);
}

// The naming lambda turns each row's Name into its test's suffix, so every name must be unique and
// a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Names, StoreNameTest,
    testing::Values(NameCase{"default_name", "CIM10.TXT", "CIM10.db"},
                    NameCase{"in_a_folder", "/srv/codes/ref.txt", "/srv/codes/ref.db"},
                    NameCase{"last_extension_only", "CIM10.2025.TXT", "CIM10.2025.db"},
                    NameCase{"without_extension", "CIM10", "CIM10.db"},
                    NameCase{"dot_in_a_folder_only", "codes.2025/CIM10", "codes.2025/CIM10.db"},
                    NameCase{"dot_in_a_windows_folder_only", "C:\\codes.2025\\CIM10",
                             "C:\\codes.2025\\CIM10.db"},
                    NameCase{"hidden_file_keeps_its_name", "/home/u/.cim10", "/home/u/.cim10.db"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.Name; });

} // namespace
