// The file layer and the command's output as Windows has them: sharing with other programs,
// what is not a disc file, names with accents, the current folder, console and redirected
// output. The data folders after it are ReferencePlacesTest's.

#include "CommandHarness.h"
#include "FileSource.h"
#include "OutputBuffer.h"
#include "ReferenceFixture.h"
#include "ReferenceName.h"
#include "TempDirectory.h"
#include "WindowsText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <optional>
#include <windows.h>

namespace {

const std::string NotFound = "morvane-find: Fichier référence introuvable.\n";

std::string Utf8(const std::string& ansi) {
    return WindowsText::Utf8FromWide(WindowsText::Wide(ansi));
}

// The whole file as FileSource reads it, or nothing when it does not open.
std::optional<std::string> ReadThrough(const std::string& name) {
    FileSource source;
    if (!source.Open(name)) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[7]; // short reads, looped over as the line reader does
    for (std::size_t count; (count = source.Read(chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, count);
    }
    return bytes;
}

HANDLE OpenForWriting(const std::string& path, DWORD sharing) {
    return ::CreateFileW(WindowsText::Wide(path).c_str(), GENERIC_WRITE, sharing, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A directory, a device, a console or a pipe named as the file fails like a missing file.
TEST(WindowsFileSource, OnlyDiscFilesOpen) {
    TempDirectory directory;
    std::filesystem::create_directory(directory.Path() / "CIM10.TXT");
    const std::string pipe = "\\\\.\\pipe\\morvane-test-" + std::to_string(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(WindowsText::Wide(pipe).c_str(), PIPE_ACCESS_DUPLEX,
                                             PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    for (const std::string& name :
         {directory.File("CIM10.TXT"), directory.File("absent"), std::string("NUL"),
          std::string("CON"), std::string("CONIN$"), pipe}) {
        FileSource source;
        EXPECT_FALSE(source.Open(name)) << name;
        EXPECT_EQ(FileSource::RegularFileSize(name), -1) << name;
        EXPECT_EQ(MeasureBlockCount(name), 0) << name;
    }
    ::CloseHandle(server);
}

// Another program may keep the file open for writing while it is read and measured.
TEST(WindowsFileSource, ReadsAFileAnotherHandleHoldsForWriting) {
    TempDirectory directory;
    const std::string bytes(300, 'x');
    const std::string path = directory.Write("CIM10.TXT", bytes);
    const HANDLE writer = OpenForWriting(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadThrough(path), bytes);
    EXPECT_EQ(MeasureBlockCount(path), 2);
    ::CloseHandle(writer);
}

// A writer that shares no writing keeps the file from others: nothing can be read then.
TEST(WindowsFileSource, AFileLockedByItsWriterDoesNotOpen) {
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", "v1\r\n");
    const HANDLE writer = OpenForWriting(path, 0);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadThrough(path), std::nullopt);
    ::CloseHandle(writer);
}

// The file may be renamed away and replaced while it is read, as an editor saves; the reader
// goes on with the file it opened.
TEST(WindowsFileSource, FileReplacedDuringAReadIsReadAsItWas) {
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", "old contents\r\n");
    FileSource source;
    ASSERT_TRUE(source.Open(path));
    char first[4];
    ASSERT_EQ(source.Read(first, sizeof first), 4u);
    ASSERT_NE(::MoveFileW(WindowsText::Wide(path).c_str(), WindowsText::Wide(path + ".old").c_str()), 0);
    directory.Write("CIM10.TXT", "new\r\n");
    std::string rest(first, sizeof first);
    char chunk[64];
    for (std::size_t count; (count = source.Read(chunk, sizeof chunk)) > 0;) {
        rest.append(chunk, count);
    }
    EXPECT_EQ(rest, "old contents\r\n");
    source.Close();
    EXPECT_EQ(ReadThrough(path), "new\r\n");
}

// Names are the program's Windows-1252 bytes, accents included.
TEST(WindowsFileSource, OpensNamesWithAccents) {
    TempDirectory directory;
    const std::string folder = directory.Path().string() + "\\" + "Donn\xE9" "es \x9C" "uvre";
    ASSERT_TRUE(std::filesystem::create_directory(WindowsText::Wide(folder)));
    const std::string path = folder + "\\" + "R\xE9" "f\xE9rence \x80.TXT";
    {
        std::ofstream out(std::filesystem::path(WindowsText::Wide(path)), std::ios::binary);
        out << "v1\r\n";
    }
    EXPECT_EQ(ReadThrough(path), "v1\r\n");
    EXPECT_EQ(MeasureBlockCount(path), 0);
    // Through the real program, the path given in UTF-16 on its command line.
    const std::string reference =
        ReferenceFixture().Diagnosis("K703", "Cirrhose alcoolique, h\xC3\xA9patite").Bytes();
    {
        std::ofstream out(std::filesystem::path(WindowsText::Wide(path)), std::ios::binary);
        out << reference;
    }
    EXPECT_EQ(RunExecutable({"-f", Utf8(path), "h\xC3\xA9pat"}),
              (CommandResult{0, "CIM\tC\tK703\tCirrhose alcoolique, h\xC3\xA9patite\n", ""}));
}

// The file system ignores letter case, so the default name finds any spelling in the current
// folder; a directory under the name is passed over.
TEST(WindowsReferenceName, CurrentFolderInAnyLetterCase) {
    TempDirectory directory;
    const std::string bytes = ReferenceFixture().Bytes();
    directory.Write("cim10.txt", bytes);
    const CurrentDirectory inside(directory.Path());
    EXPECT_EQ(ReadThrough(ReferenceName::Default().Resolve()), bytes);

    TempDirectory other;
    std::filesystem::create_directory(other.Path() / "CIM10.TXT");
    const CurrentDirectory inOther(other.Path());
    EXPECT_EQ(ReadThrough(ReferenceName::Default().Resolve()), std::nullopt);
    EXPECT_EQ(RunExecutable({"cirrhose"}), (CommandResult{2, "", NotFound}));
}

// Redirected, the output is the same UTF-8 with LF line ends as on Linux, messages too.
TEST(WindowsOutput, RedirectedOutputIsUtf8WithLineFeeds) {
    TempDirectory directory;
    const std::string file = directory.Write(
        "CIM10.TXT", ReferenceFixture().Diagnosis("K703", "Cirrhose \xC5\x93" "dème").Bytes());
    EXPECT_EQ(RunExecutable({"-f", file, "\xC5\x93"}),
              (CommandResult{0, "CIM\tC\tK703\tCirrhose \xC5\x93" "d\xC3\xA8me\n", ""}));
    EXPECT_EQ(RunExecutable({"-f", file}),
              (CommandResult{2, "", "morvane-find: Il n'y a pas de mot \xC3\xA0 rechercher !\n"}));
}

// A reader that closed its pipe has seen what it wanted: a quiet end with the status found.
TEST(WindowsOutput, ClosedPipeEndsQuietly) {
    TempDirectory directory;
    const std::string file =
        directory.Write("CIM10.TXT", ReferenceFixture().Diagnosis("K703", "Cirrhose").Bytes());
    ExecutableSetup setup;
    setup.OutputToClosedPipe = true;
    EXPECT_EQ(RunExecutable({"-f", file, "cirrhose"}, setup), (CommandResult{0, "", ""}));
}

// On a console the text goes in UTF-16, so accents show whatever the console's code page.
TEST(WindowsOutput, ConsoleShowsAccentsWhateverItsCodePage) {
    // Wine attaches a program started without a terminal to a console that has no window and
    // takes no buffer: it is left for a new one. Without a display, Wine's new console has no
    // window either and dies at once.
    if (::GetConsoleWindow() == nullptr) {
        ::FreeConsole();
        if (::AllocConsole() == 0 || ::GetConsoleWindow() == nullptr) {
            GTEST_SKIP() << "no console here (Wine without a display has none)";
        }
    }
    const HANDLE console = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    ASSERT_NE(::SetConsoleOutputCP(437), 0); // a code page without œ
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(OutputBuffer::WriteAll(descriptor, "C\xC5\x93ur \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), 0);
    std::wstring shown(10, L' ');
    DWORD count = 0;
    ASSERT_NE(::ReadConsoleOutputCharacterW(console, shown.data(), DWORD(shown.size()), COORD{0, 0},
                                            &count),
              0);
    EXPECT_EQ(shown, L"C\u0153ur \u00E9t\u00E9 \u20AC");
    ::_close(descriptor);
}

} // namespace
