// What the import does to the files around it on POSIX systems: a write that fails half way
// leaves the old file, and the new file gets the old one's permissions or the usual ones.

#include "ImportCommand.h"
#include "ImportSystem.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

int Import(std::vector<std::string> arguments, std::string* error = nullptr) {
    arguments.insert(arguments.begin(), "morvane-import");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::string ignored;
    std::string& said = error != nullptr ? *error : ignored;
    const ImportStreams streams{[](std::string_view) { return true; },
                                [&](std::string_view text) { return said.append(text), true; }};
    return RunImportCommand(static_cast<int>(arguments.size()), argv.data(),
                            ImportSystem::LocalToday(), streams);
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A release file of many lines, so that the reference file is written in several pieces.
std::string LargeRelease() {
    std::string release;
    for (int i = 0; i < 20000; ++i) {
        release += "A" + std::to_string(10 + i % 90) + std::to_string(i % 10000) +
                   "|0|OOO|0|X|Libell\xE9 assez long pour remplir le fichier " + std::to_string(i) +
                   "\r\n";
    }
    return release;
}

// The file size limit makes writes fail as a full disc does, without filling one.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &Old_);
        OldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &Old_);
        std::signal(SIGXFSZ, OldSignal_);
    }

private:
    rlimit Old_{};
    void (*OldSignal_)(int) = nullptr;
};

TEST(ImportFiles, AWriteThatFailsLeavesTheOldFile) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", LargeRelease());
    const std::string old = "v2020\r\nCat Code\tLibell\xE9\r\nC A00\tChol\xE9ra\r\n";
    const std::string output = folder.Write("CIM10.TXT", old);
    std::string error;
    int status = 0;
    {
        const FileSizeLimit limit(256 * 1024);
        status = Import({"-o", output, release}, &error);
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(error.rfind("morvane-import: " + output + " : écriture impossible : ", 0), 0u)
        << error;
    EXPECT_EQ(Contents(output), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

TEST(ImportFiles, AReplacedFileKeepsItsPermissions) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", "A00|3|OOO|0|X|Chol\xE9ra\r\n");
    const std::string output = folder.Write("CIM10.TXT", "old");
    ::chmod(output.c_str(), 0640);
    ASSERT_EQ(Import({"-o", output, release}), 0);
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(ImportFiles, ANewFileGetsTheUsualPermissions) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", "A00|3|OOO|0|X|Chol\xE9ra\r\n");
    const mode_t mask = ::umask(027);
    const int result = Import({"-o", folder.File("CIM10.TXT"), release});
    ::umask(mask);
    ASSERT_EQ(result, 0);
    struct stat status {};
    ASSERT_EQ(::stat(folder.File("CIM10.TXT").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

} // namespace
