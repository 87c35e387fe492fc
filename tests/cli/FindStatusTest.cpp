/*
 * Checks the exit status, output and messages of morvane-find when it finds something, finds
 * nothing, has no word to search for, cannot open its file, or fails while reading. The status
 * table runs the built executable on a temporary reference file, with {file}, {missing} and
 * {directory} swapped for paths. The failure table runs in process on a ListedLines source told to
 * throw at a given line, so entries found before the fault still appear.
 */
#include "CommandHarness.h"
#include "IoError.h"
#include "ListedLines.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

namespace {

// Blank words count as no word: only_blank_words expects this message for a space and a tab.
const std::string NoWord = "morvane-find: Il n'y a pas de mot à rechercher !\n";
const std::string NotFound = "morvane-find: Fichier référence introuvable.\n";

struct StatusCase {
    const char* Name;
    Arguments Given; // {file}: a small reference file, {missing}: no file, {directory}: a folder
    CommandResult Expected;
};

void PrintTo(const StatusCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class StatusTest : public testing::TestWithParam<StatusCase> {};

// grep's statuses: 0 found, 1 nothing found, 2 trouble; after trouble, no counts.
TEST_P(StatusTest, StatusOutputAndMessages) {
    // A fresh directory for each case; "absent" is only named in it, never written, so {missing}
    // names no file.
    TempDirectory directory;
    const std::string file = directory.Write(
        "CIM10.TXT", ReferenceFixture().Diagnosis("K703", "Cirrhose alcoolique").Bytes());
    const Arguments given =
        Substituted(GetParam().Given, {{"file", file},
                                       {"missing", directory.File("absent")},
                                       {"directory", directory.Path().string()}});
    EXPECT_EQ(RunExecutable(given), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StatusTest,
    testing::Values(
        StatusCase{
            "found", {"-f", "{file}", "cirrhose"}, {0, "CIM\tC\tK703\tCirrhose alcoolique\n", ""}},
        StatusCase{"nothing_found", {"-f", "{file}", "lithiase"}, {1, "", ""}},
        StatusCase{"no_word", {"-f", "{file}"}, {2, "", NoWord}},
        StatusCase{"only_blank_words", {"-f", "{file}", " ", "\t"}, {2, "", NoWord}},
        StatusCase{"no_word_counts_nothing", {"-c", "-f", "{file}"}, {2, "", NoWord}},
        StatusCase{"missing_file", {"-f", "{missing}", "cirrhose"}, {2, "", NotFound}},
        StatusCase{"missing_file_counts_nothing",
                   {"-c", "-f", "{missing}", "cirrhose"},
                   {2, "", NotFound}},
        StatusCase{"directory_is_no_file", {"-f", "{directory}", "cirrhose"}, {2, "", NotFound}}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.Name; });

struct FailureCase {
    const char* Name;
    // Handed to the source through FailAt; each row's function throws the error that run must
    // report.
    std::function<void()> Fail;
    Arguments Given;
    CommandResult Expected;
};

void PrintTo(const FailureCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class ReadFailureTest : public testing::TestWithParam<FailureCase> {};

// An error while reading ends the search with status 2 and its message; what was found before it
// is still written, and -c prints no counts.
TEST_P(ReadFailureTest, ReportsTheErrorAfterTheEntriesFound) {
    ListedLines source(
        {"v2024", "Cat Code\tLibelle", "C K703\tCirrhose alcoolique", "C K746\tCirrhose"});
    // K746 also holds Cirrhose yet is not expected, so the fault set at 4 stops the reading before
    // that entry is matched.
    source.FailAt(4, GetParam().Fail);
    EXPECT_EQ(RunInProcess(GetParam().Given, &source), GetParam().Expected);
}

// Each row throws either an IoError built from an errno or std::bad_alloc, and expects that
// error's message with status 2. The last row shows that -c then prints no counts, not even for
// the entry already found.
INSTANTIATE_TEST_SUITE_P(Errors, ReadFailureTest,
                         testing::Values(FailureCase{"read_fault",
                                                     [] { throw IoError::FromErrno(EIO); },
                                                     {"cirrhose"},
                                                     {2, "CIM\tC\tK703\tCirrhose alcoolique\n",
                                                      "morvane-find: Erreur E/S 30\n"}},
                                         FailureCase{"access_denied",
                                                     [] { throw IoError::FromErrno(EACCES); },
                                                     {"cirrhose"},
                                                     {2, "CIM\tC\tK703\tCirrhose alcoolique\n",
                                                      "morvane-find: Accès au fichier refusé\n"}},
                                         FailureCase{"memory_exhausted",
                                                     [] { throw std::bad_alloc(); },
                                                     {"cirrhose"},
                                                     {2, "CIM\tC\tK703\tCirrhose alcoolique\n",
                                                      "morvane-find: Mémoire insuffisante.\n"}},
                                         FailureCase{"no_counts_after_an_error",
                                                     [] { throw IoError::FromErrno(EIO); },
                                                     {"-c", "cirrhose"},
                                                     {2, "", "morvane-find: Erreur E/S 30\n"}}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return info.param.Name;
                         });

#ifdef __linux__
// A real read fault rather than an injected one: /proc/self/mem is a regular file whose first
// read, at address 0 where nothing is mapped, fails with EIO.
TEST(RealReadFailure, EndsWithItsMessageAndStatusTwo) {
    // Output is empty because the very first read fails, before any line can match.
    EXPECT_EQ(RunExecutable({"-f", "/proc/self/mem", "cirrhose"}),
              (CommandResult{2, "", "morvane-find: Erreur E/S 30\n"}));
}
#endif

} // namespace
