// Where the default reference file is found on Windows: the current folder, %APPDATA%\Morvane,
// %PROGRAMDATA%\Morvane, then the program's own folder. The cases fill the user's and the
// machine's real folders, so they run alone, and leave every folder as they found it; a data
// folder that is there already (a real user's) is never touched: the cases skip instead.

#include "FileSource.h"
#include "ReferenceName.h"
#include "TempDirectory.h"
#include "WindowsText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

// The folder that the variable names, as a user types it in Explorer: the test's own account of
// the known folders, independent of the calls the lookup makes.
fs::path Variable(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    return value != nullptr ? fs::path(value) : fs::path();
}

fs::path ProgramFolder() {
    wchar_t program[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    return fs::path(std::wstring(program, length)).parent_path();
}

// The whole file as FileSource reads it, or nothing when it does not open.
std::optional<std::string> ReadThrough(const std::string& name) {
    FileSource source;
    if (!source.Open(name)) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[256];
    for (std::size_t count; (count = source.Read(chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, count);
    }
    return bytes;
}

std::string ResolvedBytes() {
    return ReadThrough(ReferenceName::Default().Resolve()).value_or("(none)");
}

// What a place holds under the default name.
enum class Holds { NoFolder, Nothing, File, LowerCaseFile, Directory };

// One place during a case: what it holds is put there and removed again afterwards, the folder
// too when the case made it.
class Place {
public:
    explicit Place(fs::path folder) : Folder_(std::move(folder)) {}
    ~Place() { Empty(); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    const fs::path& Folder() const { return Folder_; }

    void Fill(Holds holds, const std::string& bytes) {
        Empty();
        if (holds == Holds::NoFolder) {
            return;
        }
        if (!fs::exists(Folder_)) {
            fs::create_directories(Folder_);
            Made_ = true;
        }
        switch (holds) {
        case Holds::File:
        case Holds::LowerCaseFile:
            Entry_ = Folder_ / (holds == Holds::File ? L"CIM10.TXT" : L"cim10.txt");
            std::ofstream(*Entry_, std::ios::binary) << bytes;
            break;
        case Holds::Directory:
            Entry_ = Folder_ / L"CIM10.TXT";
            fs::create_directory(*Entry_);
            break;
        default:
            break;
        }
    }

    void Empty() {
        if (Entry_) {
            fs::remove(*Entry_);
            Entry_.reset();
        }
        if (Made_) {
            fs::remove(Folder_);
            Made_ = false;
        }
    }

private:
    fs::path Folder_;
    std::optional<fs::path> Entry_;
    bool Made_ = false;
};

class ReferencePlaces : public testing::Test {
protected:
    void SetUp() override {
        if (Variable(L"APPDATA").empty() || Variable(L"PROGRAMDATA").empty()) {
            GTEST_SKIP() << "no %APPDATA% or %PROGRAMDATA% here";
        }
        for (const fs::path& folder : {UserFolder, MachineFolder}) {
            if (fs::exists(folder)) {
                GTEST_SKIP() << folder.string() << " is there already: left alone";
            }
        }
        if (fs::exists(ProgramFolder() / L"CIM10.TXT")) {
            GTEST_SKIP() << "a CIM10.TXT is beside the test program already: left alone";
        }
    }

    const fs::path UserFolder = Variable(L"APPDATA") / L"Morvane";
    const fs::path MachineFolder = Variable(L"PROGRAMDATA") / L"Morvane";
};

// The places after the current folder, in their order, whether or not they exist yet.
TEST_F(ReferencePlaces, DataFoldersAreTheKnownFoldersThenTheProgramsFolder) {
    std::vector<fs::path> folders;
    for (const std::string& folder : ReferenceName::DataFolders()) {
        folders.emplace_back(WindowsText::Wide(folder));
    }
    EXPECT_EQ(folders, (std::vector<fs::path>{UserFolder, MachineFolder, ProgramFolder()}));
}

struct PlacesCase {
    const char* Name;
    // The current folder, %APPDATA%\Morvane, %PROGRAMDATA%\Morvane, the program's folder.
    std::array<Holds, 4> Places;
    // The place whose file is read, or -1 for none.
    int Read;
};

void PrintTo(const PlacesCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class ReferencePlacesOrder : public ReferencePlaces,
                             public testing::WithParamInterface<PlacesCase> {};

// The first place that holds the name as a file, in any letter case, is read; a folder that
// does not exist, or a directory under the name, is passed over.
TEST_P(ReferencePlacesOrder, FirstPlaceHoldingTheFileIsRead) {
    TempDirectory current;
    std::array<Place, 4> places{Place(current.Path()), Place(UserFolder), Place(MachineFolder),
                                Place(ProgramFolder())};
    for (std::size_t index = 0; index < places.size(); ++index) {
        places[index].Fill(GetParam().Places[index], "place " + std::to_string(index) + "\r\n");
    }
    const CurrentDirectory inside(current.Path());
    EXPECT_EQ(ResolvedBytes(), GetParam().Read < 0
                                   ? std::string("(none)")
                                   : "place " + std::to_string(GetParam().Read) + "\r\n");
}

constexpr Holds NoFolder = Holds::NoFolder, Nothing = Holds::Nothing, File = Holds::File,
                LowerCase = Holds::LowerCaseFile, Directory = Holds::Directory;

INSTANTIATE_TEST_SUITE_P(
    Windows, ReferencePlacesOrder,
    testing::Values(
        PlacesCase{"current_folder_comes_first", {File, File, File, File}, 0},
        PlacesCase{"users_folder_comes_before_the_machines", {Nothing, File, File, File}, 1},
        PlacesCase{"machines_folder_comes_before_the_programs", {Nothing, Nothing, File, File}, 2},
        PlacesCase{"machines_folder_serves_without_a_users_folder",
                   {Nothing, NoFolder, File, Nothing},
                   2},
        PlacesCase{"programs_folder_comes_last", {Nothing, NoFolder, NoFolder, File}, 3},
        PlacesCase{"any_letter_case_in_a_data_folder", {Nothing, LowerCase, File, Nothing}, 1},
        PlacesCase{"directories_named_like_the_file_are_passed_over",
                   {Directory, Directory, Directory, File},
                   3},
        PlacesCase{"no_place_holds_it", {Nothing, Nothing, Directory, Nothing}, -1}),
    [](const testing::TestParamInfo<PlacesCase>& info) { return std::string(info.param.Name); });

} // namespace
