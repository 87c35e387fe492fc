// morvane-find writes nothing: after any search, found or not, failed or not, the reference file
// holds the same bytes with the same modification time, and its directory no new file.

#include "CommandHarness.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace {

// Everything a run could change: the directory's entry names, the file's bytes and its
// modification time to the nanosecond. The defaulted == compares all four, so any one that differs
// fails the test.
struct Snapshot {
    std::set<std::string> Names;
    std::string Bytes;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;

    bool operator==(const Snapshot&) const = default;
};

// Names go into a set, so the directory iterator's order cannot make two equal listings differ.
// The file is read in binary, so its CR bytes count as they are.
Snapshot Take(const TempDirectory& directory, const std::string& file) {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
        snapshot.Names.insert(entry.path().filename().string());
    }
    std::ifstream in(file, std::ios::binary);
    snapshot.Bytes.assign(std::istreambuf_iterator<char>(in), {});
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    snapshot.ModifiedSeconds = status.st_mtim.tv_sec;
    snapshot.ModifiedNanoseconds = status.st_mtim.tv_nsec;
    return snapshot;
}

// FileName lets a case leave the expected name absent (autre.txt, status 2) or give it in another
// letter case (cim10.txt, status 0). Status is the exit status the executable must end with.
struct SearchCase {
    const char* Name;
    const char* FileName; // the reference file's name in the working directory
    Arguments Given;
    int Status;
};

void PrintTo(const SearchCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class NothingWritten : public testing::TestWithParam<SearchCase> {};

TEST_P(NothingWritten, FileAndDirectoryUnchanged) {
    TempDirectory directory;
    const std::string file =
        directory.Write(GetParam().FileName, ReferenceFixture()
                                                 .Diagnosis("K703", "Cirrhose alcoolique")
                                                 .Procedure("HMFC004", "Cholécystectomie")
                                                 .Bytes());
    // A time long past, so that any write would show as a change.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
    // times[1] sets the modification time, nanoseconds included, that the snapshot records.
    // times[0] sets the access time, which the snapshot does not compare, so the run may read the
    // file.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const Snapshot before = Take(directory, file);

    ExecutableSetup setup;
    // The executable runs in the temporary directory, so the cases without -f look for the
    // reference file there.
    setup.WorkingDirectory = directory.Path().string();
    EXPECT_EQ(RunExecutable(GetParam().Given, setup).Status, GetParam().Status);
    EXPECT_EQ(Take(directory, file), before);
}

const std::vector<SearchCase> SearchCases = {
    {"found", "CIM10.TXT", {"cirrhose"}, 0},
    {"found_counts_only", "CIM10.TXT", {"-c", "chol"}, 0},
    {"nothing_found", "CIM10.TXT", {"absent"}, 1},
    {"empty_query", "CIM10.TXT", {}, 2},
    {"file_given", "CIM10.TXT", {"-f", "CIM10.TXT", "cirrhose"}, 0},
    {"name_in_other_letter_case", "cim10.txt", {"cirrhose"}, 0},
    {"file_missing", "autre.txt", {"cirrhose"}, 2},
    {"usage", "CIM10.TXT", {"--help"}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, NothingWritten, testing::ValuesIn(SearchCases),
                         [](const auto& info) { return info.param.Name; });

} // namespace
