// What the import does to the files around it on POSIX systems: a write that fails half way
// leaves the old file, the new file gets the old one's permissions or the usual ones, a link
// is written through, and the program stopped by a signal or a file size limit leaves no
// temporary file.

#include "FolderSnapshot.h"
#include "ImportCommand.h"
#include "ImportSystem.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
std::string LargeRelease(int lines = 20000) {
    std::string release;
    for (int i = 0; i < lines; ++i) {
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
    // French whatever locales the machine has, the number kept: 27 is no code of the program's.
    EXPECT_EQ(error, "morvane-import: " + output +
                         " : écriture impossible : Fichier trop volumineux (errno 27)\n");
    EXPECT_EQ(Contents(output), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

// Fails the folder's sync after the rename with the given errno for the object's lifetime.
class FailingFolderSync {
public:
    explicit FailingFolderSync(int errnoValue) {
        Error = errnoValue;
        Previous_ =
            ImportSystem::ReplacingFile::SetFolderSync([](const std::string&) { return Error; });
    }
    ~FailingFolderSync() { ImportSystem::ReplacingFile::SetFolderSync(Previous_); }
    FailingFolderSync(const FailingFolderSync&) = delete;
    FailingFolderSync& operator=(const FailingFolderSync&) = delete;

private:
    static inline int Error = 0;
    ImportSystem::ReplacingFile::FolderSync Previous_;
};

// Once the new file is renamed into place it cannot be taken back: a folder that will not sync
// leaves the import done, with status 0, and says on a second line that the rename may not
// outlast a power cut.
TEST(ImportFiles, AFolderThatWillNotSyncIsSaidAfterTheSummary) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", LargeRelease(3));
    const std::string output = folder.Write("CIM10.TXT", "v2020\r\n");
    std::string plain;
    ASSERT_EQ(Import({"-o", output, release}, &plain), 0);
    const std::string written = Contents(output);
    for (const auto& [errnoValue, text] : std::vector<std::pair<int, std::string>>{
             {EIO, "Erreur d'entrée-sortie (errno 5)"}, {EACCES, "Accès au fichier refusé"}}) {
        SCOPED_TRACE(errnoValue);
        folder.Write("CIM10.TXT", "v2020\r\n");
        std::string error;
        int status = -1;
        {
            const FailingFolderSync failing(errnoValue);
            status = Import({"-o", output, release}, &error);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(error, plain + "morvane-import: " + output +
                             " : son dossier n'a pas pu être synchronisé sur le disque (" + text +
                             ") : le fichier pourrait ne pas survivre à une coupure de courant\n");
        EXPECT_EQ(Contents(output), written);
        // The release file, the reference file and its store.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()),
                  3);
    }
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

// Root replacing a user's file leaves it the user's.
TEST(ImportFiles, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", "A00|3|OOO|0|X|Chol\xE9ra\r\n");
    const std::string output = folder.Write("CIM10.TXT", "old");
    ASSERT_EQ(::chown(output.c_str(), 65534, 65534), 0);
    ASSERT_EQ(Import({"-o", output, release}), 0);
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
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

// Writes the whole text in a file, as /proc's maps want it: in one write.
bool WriteWhole(const char* path, const std::string& text) {
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = descriptor >= 0 && ::write(descriptor, text.data(), text.size()) ==
                                                static_cast<ssize_t>(text.size());
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return written;
}

// A real read-only file system, where the machine lets a test make one: a tmpfs in user and
// mount namespaces of a child's own, which containers may forbid (then the test is skipped, and
// the texts below stand for it). The child says what the import said, or "skip".
TEST(ImportFiles, AReadOnlyFileSystemIsNamedInFrench) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", "A00|3|OOO|0|X|Chol\xE9ra\r\n");
    const fs::path mounted = folder.Path() / "lecture seule";
    fs::create_directory(mounted);
    const std::string output = (mounted / "CIM10.TXT").string();
    const std::string old = "v2020\r\n";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::string said = "skip";
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
            WriteWhole("/proc/self/setgroups", "deny") &&
            WriteWhole("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") &&
            WriteWhole("/proc/self/gid_map", "0 " + std::to_string(group) + " 1") &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("morvane", mounted.c_str(), "tmpfs", 0, nullptr) == 0) {
            std::ofstream(output, std::ios::binary) << old;
            if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
                std::string error;
                const int imported = Import({"-o", output, release}, &error);
                said = std::to_string(imported) + " " + error +
                       (FileContents(output) == old ? "old file kept" : "old file changed");
            }
        }
        const bool sent =
            ::write(report[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(report[1]);
    std::string said;
    char chunk[512];
    for (ssize_t count; (count = ::read(report[0], chunk, sizeof chunk)) > 0;) {
        said.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (said == "skip") {
        GTEST_SKIP() << "no read-only file system can be mounted here";
    }
    EXPECT_EQ(said, "2 morvane-import: " + output +
                        " : impossible d'écrire dans son dossier : Système de fichiers en lecture "
                        "seule (errno 30)\nold file kept");
}

// Root writes in a read-only folder, and CI machines let no test mount a file system: the
// texts of the errors a write meets are checked through the one the import's messages use.
TEST(ImportFiles, WriteErrorsAreFrenchWhateverTheLocales) {
    const std::pair<int, const char*> cases[] = {
        {EROFS, "Système de fichiers en lecture seule (errno 30)"},
        {EDQUOT, "Quota d'espace disque dépassé (errno 122)"},
        {EFBIG, "Fichier trop volumineux (errno 27)"},
        {ENOSPC, "Disque plein"},
        {EACCES, "Accès au fichier refusé"},
        // The error itself, not the viewers' read fault or bad name, that stand for several.
        {EIO, "Erreur d'entrée-sortie (errno 5)"},
        {ELOOP, "Trop de liens symboliques (errno 40)"},
        {EUCLEAN, "Système de fichiers endommagé (errno 117)"},
        {1234, "Erreur système (errno 1234)"},
    };
    for (const auto& [errnoValue, text] : cases) {
        EXPECT_EQ(ImportSystem::ErrorText(errnoValue), text) << errnoValue;
    }
}

const std::string OneDiagnosis = "A00|3|OOO|0|X|Chol\xE9ra\r\n";

// What the import writes from a release file into a plain new file, whatever its format.
std::string ReferenceFrom(const std::string& releaseBytes) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", releaseBytes);
    EXPECT_EQ(Import({"-o", folder.File("CIM10.TXT"), "-t", "v", release}), 0);
    return FileContents(folder.File("CIM10.TXT"));
}

struct LinkCase {
    const char* Name;
    // Makes the links in the folder, which has ref/CIM10.TXT and an empty liens/; gives -o.
    std::function<std::string(const TempDirectory&)> Make;
    std::string Written; // the file replaced or made, from the folder
};

void PrintTo(const LinkCase& row, std::ostream* out) {
    *out << row.Name;
}

class ImportThroughLinks : public testing::TestWithParam<LinkCase> {};

// The file the links lead to is written, keeping its permissions; the links stay as they were,
// and the temporary file, made beside that file, is gone.
TEST_P(ImportThroughLinks, WritesTheFileTheyLeadTo) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    fs::create_directory(folder.Path() / "ref");
    fs::create_directory(folder.Path() / "liens");
    ::chmod(folder.Write("ref/CIM10.TXT", "old").c_str(), 0640);
    const std::string output = GetParam().Make(folder);
    std::map<std::string, std::string> expected = FolderSnapshot(folder.Path());
    expected[GetParam().Written] = ReferenceFrom(OneDiagnosis);

    // From elsewhere, so that a relative link is seen to be read from its own folder.
    TempDirectory elsewhere;
    const CurrentDirectory inside(elsewhere.Path());
    ASSERT_EQ(Import({"-o", output, "-t", "v", release}), 0);
    // The store goes beside the name given, where the viewers that open that name look for it.
    std::map<std::string, std::string> written = FolderSnapshot(folder.Path());
    const std::string store = fs::path(output)
                                  .replace_extension(".db")
                                  .lexically_relative(folder.Path())
                                  .generic_string();
    EXPECT_TRUE(written.erase(store)) << store;
    EXPECT_EQ(written, expected);
    struct stat status {};
    ASSERT_EQ(::stat(folder.File("ref/CIM10.TXT").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Links, ImportThroughLinks,
    testing::Values(LinkCase{"absolute_link",
                             [](const TempDirectory& f) {
                                 fs::create_symlink(f.Path() / "ref/CIM10.TXT",
                                                    f.Path() / "CIM10.TXT");
                                 return f.File("CIM10.TXT");
                             },
                             "ref/CIM10.TXT"},
                    LinkCase{"relative_link_in_another_folder",
                             [](const TempDirectory& f) {
                                 fs::create_symlink("../ref/CIM10.TXT",
                                                    f.Path() / "liens/CIM10.TXT");
                                 return f.File("liens/CIM10.TXT");
                             },
                             "ref/CIM10.TXT"},
                    LinkCase{"chain_of_links",
                             [](const TempDirectory& f) {
                                 fs::create_symlink("liens/a", f.Path() / "CIM10.TXT");
                                 fs::create_symlink("b", f.Path() / "liens/a");
                                 fs::create_symlink("../ref/CIM10.TXT", f.Path() / "liens/b");
                                 return f.File("CIM10.TXT");
                             },
                             "ref/CIM10.TXT"},
                    // As the shell's > does, the file a dangling link names is created.
                    LinkCase{"dangling_link",
                             [](const TempDirectory& f) {
                                 fs::create_symlink("ref/nouveau.txt", f.Path() / "CIM10.TXT");
                                 return f.File("CIM10.TXT");
                             },
                             "ref/nouveau.txt"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct LongNameCase {
    const char* Name;
    std::string Output;
};

void PrintTo(const LongNameCase& row, std::ostream* out) {
    *out << row.Name;
}

class ImportLongName : public testing::TestWithParam<LongNameCase> {};

// A name as long as a file system takes is written: the temporary file's name, made from it,
// is kept short enough, and it is gone once the file is in place.
TEST_P(ImportLongName, IsWritten) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    std::string error;
    ASSERT_EQ(Import({"-o", folder.File(GetParam().Output), "-t", "v", release}, &error), 0)
        << error;
    EXPECT_EQ(FileContents(folder.File(GetParam().Output)), ReferenceFrom(OneDiagnosis));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{
                         "LIB.TXT", GetParam().Output,
                         fs::path(GetParam().Output).replace_extension(".db").string()}));
}

std::string Accented(int count) {
    std::string accents;
    for (int i = 0; i < count; ++i) {
        accents += "\xC3\xA9";
    }
    return accents;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImportLongName,
    testing::Values(LongNameCase{"longest_name", std::string(251, 'C') + ".TXT"},
                    LongNameCase{"name_that_the_temporary_name_made_too_long",
                                 std::string(244, 'C') + ".TXT"},
                    // The temporary's name is cut between two characters, not inside one.
                    LongNameCase{"longest_accented_name", "X" + Accented(125) + ".TXT"}),
    [](const auto& info) { return std::string(info.param.Name); });

// In-process, the import leaves the signals' actions as it found them.
TEST(ImportFiles, LeavesTheSignalActionsAsTheyWere) {
    TempDirectory folder;
    const std::string release = folder.Write("LIB.TXT", OneDiagnosis);
    void (*const before)(int) = std::signal(SIGTERM, SIG_DFL);
    ASSERT_EQ(std::signal(SIGHUP, SIG_IGN), SIG_DFL);
    ASSERT_EQ(Import({"-o", folder.File("CIM10.TXT"), release}), 0);
    EXPECT_EQ(std::signal(SIGTERM, before), SIG_DFL);
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN);
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

struct UnwrittenCase {
    const char* Name;
    const char* Option;
    bool ClosedOutput; // else /dev/full
    std::string Message;
};

void PrintTo(const UnwrittenCase& row, std::ostream* out) {
    *out << row.Name;
}

class UnwrittenHelp : public testing::TestWithParam<UnwrittenCase> {};

// The real program, its help or version not written: the error stream says why, in
// morvane-find's words, and the status is 2.
TEST_P(UnwrittenHelp, IsSaid) {
    TempDirectory folder;
    const std::string said = folder.File("said.txt");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (GetParam().ClosedOutput) {
        ::posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    }
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = MORVANE_IMPORT_PATH;
    std::string name = "morvane-import";
    std::string option = GetParam().Option;
    char* argv[] = {name.data(), option.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(Contents(said), "morvane-import: erreur d'écriture : " + GetParam().Message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwrittenHelp,
    testing::Values(UnwrittenCase{"help_on_a_full_disc", "--help", false, "disque plein"},
                    UnwrittenCase{"version_on_a_full_disc", "--version", false, "disque plein"},
                    UnwrittenCase{"help_to_a_closed_output", "--help", true, "sortie fermée"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The signals that end the program from outside, which remove the temporary file first.
std::vector<int> StopSignals() {
    std::vector<int> stops{SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1,
                           SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,   SIGVTALRM,
                           SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGABRT};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        stops.push_back(signal);
    }
    return stops;
}

// While a temporary file lives, each stop's handler runs with every other stop blocked: a TERM
// during Ctrl-C's handler would otherwise end the program between the name taken and the file
// removed. The program's own faults and the signals that do not end it are left alone, and a
// file size limit's signal is ignored so that the write fails instead.
TEST(ImportFiles, EachStopBlocksTheOthersWhileItsHandlerRuns) {
    TempDirectory folder;
    const std::vector<int> stops = StopSignals();
    const int untouched[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGCHLD, SIGTSTP};
    const auto handlerOf = [](int signal) {
        struct sigaction action {};
        ::sigaction(signal, nullptr, &action);
        return action.sa_handler;
    };
    // A sanitizer's handlers of the faults among them, which must stay.
    std::map<int, void (*)(int)> before;
    for (int signal = 1; signal < NSIG; ++signal) {
        before[signal] = handlerOf(signal);
    }
    {
        const ImportSystem::ReplacingFile file(folder.File("CIM10.TXT"));
        for (const int stop : stops) {
            struct sigaction action {};
            ::sigaction(stop, nullptr, &action);
            EXPECT_TRUE(action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)
                << strsignal(stop);
            for (const int other : stops) {
                EXPECT_EQ(sigismember(&action.sa_mask, other), 1)
                    << strsignal(stop) << " lets " << strsignal(other) << " in";
            }
        }
        for (const int signal : untouched) {
            EXPECT_EQ(handlerOf(signal), before[signal]) << strsignal(signal);
        }
        EXPECT_EQ(handlerOf(SIGXFSZ), SIG_IGN);
    }
    for (int signal = 1; signal < NSIG; ++signal) {
        EXPECT_EQ(handlerOf(signal), before[signal]) << strsignal(signal);
    }
}

// A killed program's core file, which some signals leave, is not the test's to make.
class WithoutCoreFiles {
public:
    WithoutCoreFiles() {
        ::getrlimit(RLIMIT_CORE, &Old_);
        rlimit none = Old_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &none);
    }
    ~WithoutCoreFiles() { ::setrlimit(RLIMIT_CORE, &Old_); }
    WithoutCoreFiles(const WithoutCoreFiles&) = delete;
    WithoutCoreFiles& operator=(const WithoutCoreFiles&) = delete;

private:
    rlimit Old_{};
};

// Starts the real program on the files with every signal's default action but those in
// `ignored`, which it is started ignoring, none blocked, and its error stream in `errors`.
pid_t StartImport(const std::string& output, const std::string& input, const sigset_t& ignored,
                  const std::string& errors) {
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigfillset(&defaults);
    sigset_t none;
    sigemptyset(&none);
    std::vector<std::pair<int, void (*)(int)>> previous;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&ignored, signal) == 1) {
            sigdelset(&defaults, signal);
            // An ignored action is kept through exec.
            previous.emplace_back(signal, std::signal(signal, SIG_IGN));
        }
    }
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = MORVANE_IMPORT_PATH;
    std::string name = "morvane-import";
    std::string option = "-o";
    std::string outputArgument = output;
    std::string inputArgument = input;
    char* argv[] = {name.data(), option.data(), outputArgument.data(), inputArgument.data(),
                    nullptr};
    pid_t child = -1;
    int spawned = -1;
    {
        const WithoutCoreFiles noCore;
        spawned = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    }
    for (const auto& [signal, action] : previous) {
        std::signal(signal, action);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? child : -1;
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A release file that takes the program a tenth of a second (27 MB), time to stop it.
const std::string& SlowRelease() {
    static const std::string release = LargeRelease(400000);
    return release;
}

const std::string OldReference = "v2020\r\nCat Code\tLibell\xE9\r\nC A00\tChol\xE9ra\r\n";

struct StopCase {
    const char* Name;
    int Signal;
    bool StartedIgnoring; // as nohup starts a program, or a shell its background jobs
};

void PrintTo(const StopCase& row, std::ostream* out) {
    *out << row.Name;
}

class ImportStopped : public testing::TestWithParam<StopCase> {};

// The real program, sent the signal once its temporary file is there: it removes the file and
// dies of the signal, the old file as it was. A signal it was started ignoring does not stop it.
TEST_P(ImportStopped, LeavesNoTemporaryFile) {
    TempDirectory folder;
    TempDirectory elsewhere;
    const std::string input = folder.Write("LIB.TXT", SlowRelease());
    const std::string output = folder.Write("CIM10.TXT", OldReference);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.Path().c_str(), IN_CREATE), 0);

    sigset_t ignored;
    sigemptyset(&ignored);
    if (GetParam().StartedIgnoring) {
        sigaddset(&ignored, GetParam().Signal);
    }
    const pid_t child = StartImport(output, input, ignored, elsewhere.File("erreurs"));
    ASSERT_GT(child, 0);

    // The temporary file's creation, as soon as it happens.
    bool created = false;
    alignas(inotify_event) char events[4096];
    pollfd waiting{watch, POLLIN, 0};
    while (!created && ::poll(&waiting, 1, 20000) == 1) {
        const ssize_t length = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            created = created || (event->len > 0 && event->name[0] == '.');
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_TRUE(created);
    ::kill(child, GetParam().Signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    if (GetParam().StartedIgnoring) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_NE(FileContents(output), OldReference);
        EXPECT_EQ(NamesIn(folder.Path()),
                  (std::set<std::string>{"CIM10.TXT", "CIM10.db", "LIB.TXT"}));
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().Signal) << status;
        EXPECT_EQ(FileContents(output), OldReference);
        EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::string>{"CIM10.TXT", "LIB.TXT"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ImportStopped,
    testing::Values(
        StopCase{"ctrl_c", SIGINT, false}, StopCase{"terminated", SIGTERM, false},
        StopCase{"terminal_closed", SIGHUP, false}, StopCase{"quit", SIGQUIT, false},
        StopCase{"user_signal_1", SIGUSR1, false}, StopCase{"user_signal_2", SIGUSR2, false},
        StopCase{"alarm", SIGALRM, false}, StopCase{"broken_pipe", SIGPIPE, false},
        StopCase{"processor_time_limit", SIGXCPU, false},
        StopCase{"virtual_timer", SIGVTALRM, false}, StopCase{"profiling_timer", SIGPROF, false},
        StopCase{"pollable_event", SIGPOLL, false}, StopCase{"power_failure", SIGPWR, false},
        StopCase{"stack_fault", SIGSTKFLT, false},
        // Sent from outside as abort() sends it from inside, std::terminate's.
        StopCase{"abort", SIGABRT, false}, StopCase{"first_real_time_signal", SIGRTMIN, false},
        StopCase{"last_real_time_signal", SIGRTMAX, false},
        StopCase{"ignored_hang_up", SIGHUP, true}, StopCase{"ignored_user_signal", SIGUSR1, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Past a file size limit (ulimit -f) the real program's write fails as a full disc's would,
// instead of its dying of the limit's signal with the temporary file left.
TEST(ImportFiles, AFileSizeLimitIsSaidAndLeavesTheOldFile) {
    TempDirectory folder;
    TempDirectory elsewhere;
    const std::string input = folder.Write("LIB.TXT", SlowRelease());
    const std::string output = folder.Write("CIM10.TXT", OldReference);
    sigset_t ignored;
    sigemptyset(&ignored);
    pid_t child = -1;
    {
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 100 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        child = StartImport(output, input, ignored, elsewhere.File("erreurs"));
        ::setrlimit(RLIMIT_FSIZE, &old);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(FileContents(elsewhere.File("erreurs")),
              "morvane-import: " + output +
                  " : écriture impossible : Fichier trop volumineux (errno 27)\n");
    EXPECT_EQ(FileContents(output), OldReference);
    EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::string>{"CIM10.TXT", "LIB.TXT"}));
}

// Two files put in place as one: when the second cannot be renamed, the first gets its old
// contents back (or goes, when it had none), and no temporary file is left.
struct PairCase {
    const char* Name;
    bool FirstExisted;
};

class PairedCommit : public testing::TestWithParam<PairCase> {};

TEST_P(PairedCommit, ASecondRenameThatFailsLeavesBothOldFiles) {
    TempDirectory folder;
    const std::string first = (fs::path(folder.Path()) / "CIM10.db").string();
    if (GetParam().FirstExisted) {
        folder.Write("CIM10.db", "old store");
    }
    const std::string second = folder.Write("CIM10.TXT", "old reference");
    const std::map<std::string, std::string> before = FolderSnapshot(folder.Path());
    {
        ImportSystem::ReplacingFile store(first);
        ImportSystem::ReplacingFile reference(second);
        store.Write("new store");
        reference.Write("new reference");
        // A folder in the second's place, which no file may be renamed over.
        fs::remove(second);
        fs::create_directory(second);
        fs::create_directory(second + "/inside");
        try {
            (void)store.CommitWith(reference);
            ADD_FAILURE() << "the second rename succeeded";
        } catch (const std::exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(second), std::string::npos)
                << failure.what();
        }
    }
    fs::remove_all(second);
    folder.Write("CIM10.TXT", "old reference");
    EXPECT_EQ(FolderSnapshot(folder.Path()), before);
}

TEST_P(PairedCommit, PutsBothInPlace) {
    TempDirectory folder;
    const std::string first = (fs::path(folder.Path()) / "CIM10.db").string();
    if (GetParam().FirstExisted) {
        folder.Write("CIM10.db", "old store");
    }
    const std::string second = folder.Write("CIM10.TXT", "old reference");
    {
        ImportSystem::ReplacingFile store(first);
        ImportSystem::ReplacingFile reference(second);
        store.Write("new store");
        reference.Write("new reference");
        EXPECT_EQ(store.CommitWith(reference), 0);
    }
    EXPECT_EQ(FolderSnapshot(folder.Path()),
              (std::map<std::string, std::string>{{"CIM10.TXT", "new reference"},
                                                  {"CIM10.db", "new store"}}));
}

INSTANTIATE_TEST_SUITE_P(ImportFiles, PairedCommit,
                         testing::Values(PairCase{"over_an_old_file", true},
                                         PairCase{"beside_no_old_file", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
