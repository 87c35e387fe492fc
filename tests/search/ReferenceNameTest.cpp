/*
 * Tests how the reference file is found. MeasureBlockCount turns a file's size into whole 128-byte
 * blocks. ReferenceName resolves either a name taken as written or the default name, which matches
 * any letter case. The default name is searched in the current directory, then the user's data
 * folder, then the system data folders that DataFolders derives from HOME, XDG_DATA_HOME and
 * XDG_DATA_DIRS. Each test builds its own temporary tree and sets the variables and current
 * directory through objects that live for that test.
 */
#include "ReferenceName.h"
#include "EnvironmentVariable.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only whole blocks count, so a partial block is dropped: 127 bytes give 0, and 1000 bytes give
// 1000 / 128 = 7.8, so 7.
TEST(MeasureBlockCount, CountsWhole128ByteBlocks) {
    TempDirectory directory;
    const std::pair<std::size_t, std::int32_t> cases[] = {
        {0, 0}, {127, 0}, {128, 1}, {256, 2}, {1000, 7}};
    for (const auto& [size, blocks] : cases) {
        // Write returns the file's path; streaming the size names the failing row.
        EXPECT_EQ(MeasureBlockCount(directory.Write("f", std::string(size, 'x'))), blocks) << size;
    }
}

TEST(MeasureBlockCount, ReadOnlyFileKeepsItsTrueCount) {
    TempDirectory directory;
    const std::string path = directory.Write("f", std::string(300, 'x'));
    // With the file read-only, 300 / 128 still gives 2, so measuring needs no write access.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(MeasureBlockCount(path), 2);
}

TEST(MeasureBlockCount, GivesZeroForWhatCannotBeRead) {
    TempDirectory directory;
    ASSERT_EQ(::mkdir(directory.File("folder").c_str(), 0755), 0);
    // A missing path, a directory and a fifo each give zero rather than a size or an error.
    ASSERT_EQ(::mkfifo(directory.File("fifo").c_str(), 0644), 0);
    EXPECT_EQ(MeasureBlockCount(directory.File("missing")), 0);
    EXPECT_EQ(MeasureBlockCount(directory.File("folder")), 0);
    EXPECT_EQ(MeasureBlockCount(directory.File("fifo")), 0); // without waiting for a writer
}

TEST(MeasureBlockCount, ClampsToThirtyTwoBits) {
    TempDirectory directory;
    const std::string path = directory.Write("sparse", "");
    // 2^40 bytes make 2^33 blocks, far above 2^31 - 1, so the count saturates at the largest
    // 32-bit value instead of wrapping.
    ASSERT_EQ(::truncate(path.c_str(), std::int64_t{1} << 40), 0); // sparse: takes no space
    EXPECT_EQ(MeasureBlockCount(path), std::numeric_limits<std::int32_t>::max());
}

TEST(ReferenceName, DefaultNameIgnoresLetterCase) {
    TempDirectory directory;
    // The current directory becomes the temporary one, so the bare default name is looked up among
    // the files this test writes.
    const CurrentDirectory inside(directory.Path());
    const ReferenceName name = ReferenceName::Default();
    EXPECT_EQ(name.Resolve(), "CIM10.TXT"); // nothing there yet: the name as it is
    directory.Write("cim10.txt", "");
    // The only match is a lower-case spelling, so the lookup ignores letter case.
    EXPECT_EQ(name.Resolve(), "cim10.txt");
    directory.Write("Cim10.Txt", "");
    // Both cim10.txt and Cim10.Txt exist here; 'C' (0x43) sorts before 'c' (0x63) in byte order,
    // so Cim10.Txt is chosen.
    EXPECT_EQ(name.Resolve(), "Cim10.Txt"); // the same choice every time
    directory.Write("CIM10.TXT", "");
    EXPECT_EQ(name.Resolve(), "CIM10.TXT"); // the exact name wins
}

TEST(ReferenceName, SkipsCandidatesThatAreNoFiles) {
    TempDirectory directory;
    const CurrentDirectory inside(directory.Path());
    // A directory whose name matches in any case is skipped, so the unchanged default name is
    // returned.
    ASSERT_EQ(::mkdir("Cim10.txt", 0755), 0);
    EXPECT_EQ(ReferenceName::Default().Resolve(), "CIM10.TXT");
    // Once a regular file with another spelling exists, it is chosen over the directory.
    directory.Write("cim10.TXT", "");
    EXPECT_EQ(ReferenceName::Default().Resolve(), "cim10.TXT");
}

TEST(ReferenceName, GivenPathIsTakenAsWritten) {
    TempDirectory directory;
    const CurrentDirectory inside(directory.Path());
    directory.Write("cim10.txt", "");
    // Only cim10.txt exists, yet the given spelling comes back unchanged, so a given name gets no
    // case search.
    EXPECT_EQ(ReferenceName::AsGiven("CIM10.TXT").Resolve(), "CIM10.TXT");
}

// Passed to EnvironmentVariable for a variable that is not set at all, which the rows keep
// distinct from an empty value.
const char* const Unset = nullptr;

// One row: a test name, the three variable values, and the folders expected, in order, each ending
// in morvane.
struct DataFoldersCase {
    const char* Name;
    const char* Home;
    const char* DataHome;
    const char* DataDirs;
    std::vector<std::string> Expected;
};

// Prints only the row's name, so failure messages name the case instead of dumping the whole
// struct.
void PrintTo(const DataFoldersCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class DataFoldersTest : public testing::TestWithParam<DataFoldersCase> {};

// The user's folder, else none; then the system's, else the two usual ones. Relative paths
// and empty entries never count.
TEST_P(DataFoldersTest, FollowTheEnvironment) {
    // All three variables are set on every row, so values from the surrounding environment never
    // reach DataFolders.
    const EnvironmentVariable home("HOME", GetParam().Home);
    const EnvironmentVariable dataHome("XDG_DATA_HOME", GetParam().DataHome);
    const EnvironmentVariable dataDirs("XDG_DATA_DIRS", GetParam().DataDirs);
    EXPECT_EQ(ReferenceName::DataFolders(), GetParam().Expected);
}

// The lambda names each test after its row, so row names must be unique and made only of letters,
// digits and underscores. As the last row shows, a trailing slash is not doubled, and the root
// folder "/" gives "/morvane".
INSTANTIATE_TEST_SUITE_P(
    Variables, DataFoldersTest,
    testing::Values(
        DataFoldersCase{"user_folder_then_system_folders_in_order",
                        "/home/ana",
                        "/data/ana",
                        "/opt/share:/srv/share",
                        {"/data/ana/morvane", "/opt/share/morvane", "/srv/share/morvane"}},
        DataFoldersCase{"unset_data_home_is_under_home",
                        "/home/ana",
                        Unset,
                        "/opt/share",
                        {"/home/ana/.local/share/morvane", "/opt/share/morvane"}},
        DataFoldersCase{"empty_data_home_is_under_home",
                        "/home/ana",
                        "",
                        "/opt/share",
                        {"/home/ana/.local/share/morvane", "/opt/share/morvane"}},
        DataFoldersCase{"relative_data_home_counts_as_unset",
                        "/home/ana",
                        "data/ana",
                        "/opt/share",
                        {"/home/ana/.local/share/morvane", "/opt/share/morvane"}},
        DataFoldersCase{"data_home_needs_no_home",
                        Unset,
                        "/data/ana",
                        "/opt/share",
                        {"/data/ana/morvane", "/opt/share/morvane"}},
        DataFoldersCase{
            "unset_home_gives_no_user_folder", Unset, Unset, "/opt/share", {"/opt/share/morvane"}},
        DataFoldersCase{
            "empty_home_gives_no_user_folder", "", "", "/opt/share", {"/opt/share/morvane"}},
        DataFoldersCase{"relative_home_gives_no_user_folder",
                        "ana",
                        Unset,
                        "/opt/share",
                        {"/opt/share/morvane"}},
        DataFoldersCase{"unset_data_dirs_are_the_usual_two",
                        Unset,
                        "/data/ana",
                        Unset,
                        {"/data/ana/morvane", "/usr/local/share/morvane", "/usr/share/morvane"}},
        DataFoldersCase{"empty_data_dirs_are_the_usual_two",
                        Unset,
                        "/data/ana",
                        "",
                        {"/data/ana/morvane", "/usr/local/share/morvane", "/usr/share/morvane"}},
        DataFoldersCase{"relative_and_empty_entries_are_skipped",
                        Unset,
                        Unset,
                        "share::/opt/share:./local:/srv/share:",
                        {"/opt/share/morvane", "/srv/share/morvane"}},
        // Set, so not the usual two, but with nothing usable in it.
        DataFoldersCase{"only_relative_entries_give_no_system_folder",
                        Unset,
                        "/data/ana",
                        "share:local",
                        {"/data/ana/morvane"}},
        DataFoldersCase{"trailing_slashes_are_not_doubled",
                        Unset,
                        "/data/ana/",
                        "/opt/share/:/",
                        {"/data/ana/morvane", "/opt/share/morvane", "/morvane"}}),
    [](const testing::TestParamInfo<DataFoldersCase>& info) { return info.param.Name; });

// The places a test puts files in: the current directory, the user's data folder, and the two
// system data folders in the order of XDG_DATA_DIRS.
enum class Place { Here, User, FirstSystem, SecondSystem };
// Of these kinds, only File and LinkToFile hold the name as a regular file; the rest must be
// passed over.
enum class Kind { File, Directory, Fifo, DanglingLink, LinkToFile };

// The kind defaults to File, so most rows list only the place and the name.
struct PlacedEntry {
    Place Where;
    const char* Name;
    Kind What = Kind::File;
};

// A tree with the four places, the environment pointing at it and the current directory in it;
// a data folder exists only once something is put in it.
class Places {
public:
    // Members are built in declaration order, so Root_ exists before the variables point into it
    // and before Here() creates the folder Inside_ enters. XDG_DATA_HOME becomes root/user, so the
    // user's folder is root/user/morvane. HOME is left as it is.
    Places()
        : DataHome_("XDG_DATA_HOME", Root_.File("user").c_str()),
          DataDirs_("XDG_DATA_DIRS", (Root_.File("first") + ":" + Root_.File("second")).c_str()),
          Inside_(Here()) {}

    // The entry's folder is created only here, so a place with no entries has no folder on disc.
    void Put(const PlacedEntry& entry) const {
        const std::string name = (Folder(entry.Where) / entry.Name).string();
        const std::string path = Root_.File(name);
        std::filesystem::create_directories(Root_.Path() / Folder(entry.Where));
        switch (entry.What) {
        case Kind::File:
            Root_.Write(name, "");
            break;
        case Kind::Directory:
            std::filesystem::create_directory(path);
            break;
        case Kind::Fifo:
            // A failed ASSERT inside this helper returns only from Put; the test goes on.
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case Kind::DanglingLink:
            // The link points at root/nothing, which is never created, so it dangles.
            std::filesystem::create_symlink(Root_.File("nothing"), path);
            break;
        case Kind::LinkToFile:
            // The target is written at the root, outside all four places, so only the link holds
            // the name.
            std::filesystem::create_symlink(Root_.Write("elsewhere", ""), path);
            break;
        }
    }

    // What Resolve() gives for a file found there: the bare name in the current directory.
    std::string Resolved(Place where, const std::string& name) const {
        // Here is the current directory, so a file found there resolves to its bare name; the
        // other places give a full path under the root.
        return where == Place::Here ? name : Root_.File((Folder(where) / name).string());
    }

private:
    // The folder must exist before CurrentDirectory enters it, and this runs from the
    // constructor's initializer list.
    std::filesystem::path Here() const {
        std::filesystem::create_directory(Root_.Path() / Folder(Place::Here));
        return Root_.Path() / Folder(Place::Here);
    }

    // Within the tree.
    static std::filesystem::path Folder(Place where) {
        switch (where) {
        case Place::Here:
            return "here";
        case Place::User:
            return "user/morvane";
        case Place::FirstSystem:
            return "first/morvane";
        case Place::SecondSystem:
            return "second/morvane";
        }
        // Reached only for a value outside the four enumerators.
        return {};
    }

    // Must stay declared first, because the three members below are built from paths inside it.
    TempDirectory Root_;
    EnvironmentVariable DataHome_;
    EnvironmentVariable DataDirs_;
    CurrentDirectory Inside_;
};

// Entries are put in list order; the expected place and name together give the path Resolve must
// return.
struct PlacesCase {
    const char* Name;
    std::vector<PlacedEntry> Entries;
    Place ExpectedPlace;
    const char* ExpectedName;
};

void PrintTo(const PlacesCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class PlacesTest : public testing::TestWithParam<PlacesCase> {};

// The first place that holds the name as a regular file wins; within it the exact name, else
// the first other spelling in byte order. When none does, the bare name in the current
// directory, which then fails to open.
TEST_P(PlacesTest, ResolvesToTheFirstPlaceHoldingTheFile) {
    // Each row gets a fresh tree and environment, so entries from earlier rows never interfere.
    const Places places;
    for (const PlacedEntry& entry : GetParam().Entries) {
        places.Put(entry);
    }
    EXPECT_EQ(ReferenceName::Default().Resolve(),
              places.Resolved(GetParam().ExpectedPlace, GetParam().ExpectedName));
}

// Several rows put the losing place's file first, so the result cannot depend on the order the
// files were created in.
INSTANTIATE_TEST_SUITE_P(
    Order, PlacesTest,
    testing::Values(
        PlacesCase{"nothing_anywhere_leaves_the_bare_name", {}, Place::Here, "CIM10.TXT"},
        PlacesCase{"current_directory", {{Place::Here, "CIM10.TXT"}}, Place::Here, "CIM10.TXT"},
        PlacesCase{"user_folder", {{Place::User, "CIM10.TXT"}}, Place::User, "CIM10.TXT"},
        PlacesCase{"first_system_folder",
                   {{Place::FirstSystem, "CIM10.TXT"}},
                   Place::FirstSystem,
                   "CIM10.TXT"},
        PlacesCase{"second_system_folder",
                   {{Place::SecondSystem, "CIM10.TXT"}},
                   Place::SecondSystem,
                   "CIM10.TXT"},
        PlacesCase{"current_directory_before_user_folder",
                   {{Place::User, "CIM10.TXT"}, {Place::Here, "CIM10.TXT"}},
                   Place::Here,
                   "CIM10.TXT"},
        PlacesCase{"user_folder_before_system_folders",
                   {{Place::SecondSystem, "CIM10.TXT"},
                    {Place::FirstSystem, "CIM10.TXT"},
                    {Place::User, "CIM10.TXT"}},
                   Place::User,
                   "CIM10.TXT"},
        PlacesCase{"system_folders_in_their_order",
                   {{Place::SecondSystem, "CIM10.TXT"}, {Place::FirstSystem, "CIM10.TXT"}},
                   Place::FirstSystem,
                   "CIM10.TXT"},
        // The place comes before the spelling.
        PlacesCase{"other_spelling_here_before_exact_name_further",
                   {{Place::User, "CIM10.TXT"}, {Place::Here, "cim10.txt"}},
                   Place::Here,
                   "cim10.txt"},
        PlacesCase{"other_spelling_in_user_folder",
                   {{Place::User, "cim10.txt"}, {Place::FirstSystem, "CIM10.TXT"}},
                   Place::User,
                   "cim10.txt"},
        PlacesCase{"exact_name_first_in_system_folder",
                   {{Place::FirstSystem, "cim10.txt"}, {Place::FirstSystem, "CIM10.TXT"}},
                   Place::FirstSystem,
                   "CIM10.TXT"},
        PlacesCase{"first_spelling_in_byte_order_in_system_folder",
                   {{Place::SecondSystem, "cim10.txt"}, {Place::SecondSystem, "Cim10.Txt"}},
                   Place::SecondSystem,
                   "Cim10.Txt"},
        PlacesCase{"link_to_a_file_holds_it",
                   {{Place::User, "CIM10.TXT", Kind::LinkToFile}},
                   Place::User,
                   "CIM10.TXT"},
        // What is no regular file is no reference file: the search goes on.
        PlacesCase{"directory_here_is_passed_over",
                   {{Place::Here, "CIM10.TXT", Kind::Directory}, {Place::User, "CIM10.TXT"}},
                   Place::User,
                   "CIM10.TXT"},
        PlacesCase{"fifo_here_is_passed_over",
                   {{Place::Here, "CIM10.TXT", Kind::Fifo}, {Place::FirstSystem, "CIM10.TXT"}},
                   Place::FirstSystem,
                   "CIM10.TXT"},
        PlacesCase{
            "dangling_link_in_user_folder_is_passed_over",
            {{Place::User, "CIM10.TXT", Kind::DanglingLink}, {Place::SecondSystem, "CIM10.TXT"}},
            Place::SecondSystem,
            "CIM10.TXT"},
        PlacesCase{"directory_with_exact_name_leaves_other_spelling",
                   {{Place::Here, "CIM10.TXT", Kind::Directory}, {Place::Here, "cim10.txt"}},
                   Place::Here,
                   "cim10.txt"},
        PlacesCase{"no_regular_file_anywhere_leaves_the_bare_name",
                   {{Place::Here, "CIM10.TXT", Kind::Directory},
                    {Place::User, "CIM10.TXT", Kind::Fifo},
                    {Place::FirstSystem, "cim10.txt", Kind::DanglingLink},
                    {Place::SecondSystem, "Cim10.txt", Kind::Directory}},
                   Place::Here,
                   "CIM10.TXT"}),
    [](const testing::TestParamInfo<PlacesCase>& info) { return info.param.Name; });

// The same object is resolved three times, and each answer follows the files present at that call.
// First there is nothing, so the bare name; then the second system folder's cim10.txt; then the
// user's CIM10.TXT, which outranks it.
TEST(ReferenceName, FileAddedLaterIsFoundAtTheNextResolve) {
    const Places places;
    const ReferenceName name = ReferenceName::Default();
    EXPECT_EQ(name.Resolve(), "CIM10.TXT");
    places.Put({Place::SecondSystem, "cim10.txt"});
    EXPECT_EQ(name.Resolve(), places.Resolved(Place::SecondSystem, "cim10.txt"));
    places.Put({Place::User, "CIM10.TXT"});
    EXPECT_EQ(name.Resolve(), places.Resolved(Place::User, "CIM10.TXT"));
}

// Without a usable XDG_DATA_HOME the user's folder is under HOME; a relative one is not taken
// from the current directory.
TEST(ReferenceName, UserFolderDefaultsUnderHome) {
    // Only HOME is pointed at a known tree; the user's folder should then be
    // HOME/.local/share/morvane.
    TempDirectory home;
    const EnvironmentVariable homeVariable("HOME", home.Path().c_str());
    std::filesystem::create_directories(home.Path() / ".local/share/morvane");
    const std::string file = home.Write(".local/share/morvane/cim10.txt", "");
    TempDirectory current;
    const CurrentDirectory inside(current.Path());
    // A decoy: a relative XDG_DATA_HOME of "data" would find CIM10.TXT here if it were read from
    // the current directory.
    std::filesystem::create_directories(current.Path() / "data/morvane");
    current.Write("data/morvane/CIM10.TXT", "");
    // Unset, empty and relative are the three values that make XDG_DATA_HOME unusable.
    for (const char* dataHome : {Unset, "", "data"}) {
        SCOPED_TRACE(dataHome == nullptr ? "unset" : dataHome);
        const EnvironmentVariable variable("XDG_DATA_HOME", dataHome);
        // The expected value is the full path under HOME, because the file is not in the current
        // directory.
        EXPECT_EQ(ReferenceName::Default().Resolve(), file);
    }
}

} // namespace
