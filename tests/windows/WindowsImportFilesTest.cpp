// What morvane-import does to the files around it on Windows: a name relative to a drive's
// current folder is written where it names, nothing left beside it, so is a name as long as
// NTFS takes, and a symbolic link is written through. The console's Ctrl-C is
// scripts/test-windows.sh's, which sends it to the real program.

#include "FolderSnapshot.h"
#include "ImportCommand.h"
#include "ImportSystem.h"

#include "TempDirectory.h"
#include "WindowsText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

int Import(std::vector<std::string> arguments, std::string& said) {
    arguments.insert(arguments.begin(), "morvane-import");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const ImportStreams streams{[](std::string_view) { return true; },
                                [&](std::string_view text) { return said.append(text), true; }};
    return RunImportCommand(static_cast<int>(arguments.size()), argv.data(),
                            ImportSystem::LocalToday(), streams);
}

// The program's current folder elsewhere, on another drive, with the drive's own current folder
// set as a console sets it; left as it was at the end.
class OnAnotherDrive {
public:
    OnAnotherDrive(const std::wstring& drive, const fs::path& itsFolder, const fs::path& elsewhere)
        : Variable_(L"=" + drive), Inside_(elsewhere) {
        ::SetEnvironmentVariableW(Variable_.c_str(), itsFolder.wstring().c_str());
    }
    ~OnAnotherDrive() { ::SetEnvironmentVariableW(Variable_.c_str(), nullptr); }
    OnAnotherDrive(const OnAnotherDrive&) = delete;
    OnAnotherDrive& operator=(const OnAnotherDrive&) = delete;

private:
    std::wstring Variable_;
    CurrentDirectory Inside_;
};

const std::string OneDiagnosis = "A00|3|OOO|0|X|Chol\xE9ra\r\n";

// The folder as an import into a plain new file leaves it, whatever the file's format.
std::map<std::string, std::string> Written() {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    std::string said;
    EXPECT_EQ(Import({"-o", folder.File("CIM10.TXT"), "-t", "v", release}, said), 0) << said;
    return FolderSnapshot(folder.Path());
}

// "C:CIM10.TXT" is CIM10.TXT in drive C's current folder: a temporary name made from it as
// given would have a colon in it, on NTFS a stream of a stray file "~C", and be made in the
// program's current folder, on another drive maybe.
TEST(WindowsImportFiles, ANameRelativeToTheCurrentDrivesFolder) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    const std::string drive = folder.Path().root_name().string();
    ASSERT_EQ(drive.size(), 2u) << drive; // the temporary folder is on a lettered drive
    const CurrentDirectory inside(folder.Path());
    std::string said;
    EXPECT_EQ(Import({"-o", drive + "CIM10.TXT", "-t", "v", release}, said), 0) << said;
    EXPECT_EQ(FolderSnapshot(folder.Path()), Written());
}

TEST(WindowsImportFiles, ANameRelativeToAnotherDrivesFolder) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    const std::string drive = folder.Path().root_name().string();
    // Wine's Z: is the Linux root; Windows has no other drive that every machine has.
    const fs::path other = "Z:\\tmp";
    if (drive == "Z:" || !fs::is_directory(other)) {
        GTEST_SKIP() << "no second drive";
    }
    const fs::path elsewhere =
        other / ("morvane-elsewhere-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directory(elsewhere);
    {
        const OnAnotherDrive away(WindowsText::WideFromUtf8(drive), folder.Path(), elsewhere);
        std::string said;
        EXPECT_EQ(Import({"-o", drive + "CIM10.TXT", "-t", "v", release}, said), 0) << said;
    }
    EXPECT_EQ(FolderSnapshot(folder.Path()), Written());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove_all(elsewhere);
}

// A name as long as NTFS takes is written, and the store beside it under the same stem: the
// temporary files' names, made from theirs, are kept short enough, and they are gone once the
// files are in place.
TEST(WindowsImportFiles, TheLongestNameIsWritten) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    const std::string stem(251, 'C');
    std::string said;
    EXPECT_EQ(Import({"-o", folder.File(stem + ".TXT"), "-t", "v", release}, said), 0) << said;
    std::map<std::string, std::string> expected = Written();
    for (const std::string extension : {".TXT", ".db"}) {
        expected[stem + extension] = expected["CIM10" + extension];
        expected.erase("CIM10" + extension);
    }
    EXPECT_EQ(FolderSnapshot(folder.Path()), expected);
}

struct WindowsLinkCase {
    const char* Name;
    const char* Link;      // made in the folder, which has ref/CIM10.TXT
    const wchar_t* Target; // what the link holds
    std::string Written;   // the file replaced or made, from the folder
};

void PrintTo(const WindowsLinkCase& row, std::ostream* out) {
    *out << row.Name;
}

class WindowsImportThroughLinks : public testing::TestWithParam<WindowsLinkCase> {};

// As on Linux, the file a symbolic link leads to is written and the link stays; a dangling
// link's file is created. Windows lets only an administrator or a machine in developer mode
// make a link, and Wine makes none: the test is skipped then.
TEST_P(WindowsImportThroughLinks, WritesTheFileTheLinkLeadsTo) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    fs::create_directory(folder.Path() / "ref");
    folder.Write("ref/CIM10.TXT", "v2020\r\n");
    const fs::path link = folder.Path() / GetParam().Link;
    const auto isLink = [&] {
        const DWORD attributes = ::GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    };
    if (::CreateSymbolicLinkW(link.c_str(), GetParam().Target,
                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0 ||
        !isLink()) {
        GTEST_SKIP() << "no symbolic link can be made here";
    }
    std::string said;
    ASSERT_EQ(Import({"-o", link.string(), "-t", "v", release}, said), 0) << said;
    EXPECT_TRUE(isLink());
    std::map<std::string, std::string> expected{
        {"LIB.TXT", OneDiagnosis}, {"ref", "folder"}, {"ref/CIM10.TXT", "v2020\r\n"}};
    expected[GetParam().Written] = Written().at("CIM10.TXT");
    // Nothing else is left: no temporary file beside the link or the file.
    std::map<std::string, std::string> found = FolderSnapshot(folder.Path());
    found.erase(GetParam().Link);
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Links, WindowsImportThroughLinks,
                         testing::Values(WindowsLinkCase{"relative_link", "CIM10.TXT",
                                                         L"ref\\CIM10.TXT", "ref/CIM10.TXT"},
                                         WindowsLinkCase{"dangling_link", "CIM10.TXT",
                                                         L"ref\\nouveau.txt", "ref/nouveau.txt"}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
