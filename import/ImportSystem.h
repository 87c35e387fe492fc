#pragma once

// What morvane-import asks of the system, one implementation per system: opening the files it
// is given, writing the reference file whole or not at all, and writing its messages. File
// names are UTF-8 as the command line gives them, on every system.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace ImportSystem {

// A regular file opened for reading in binary mode, or null with errno set. Directories,
// FIFOs and devices are refused at once, without waiting for a writer.
std::FILE* OpenInput(const std::string& name);

// Whether the name leads to that open file, through links or any other path: the same file by
// its identity (device and inode; volume serial and file index), not by its name. False when
// the name leads to no file.
bool SameFile(const std::string& name, std::FILE* file);

// The text of an errno value, in UTF-8: IoError's for the import, French with its number
// whatever the machine's locales.
std::string ErrorText(int errnoValue);

// Writes UTF-8 text on standard output or the error stream; a console shows its accents
// whatever its code page. False when it could not be written.
enum class Stream { Output, Error };
bool WriteText(Stream stream, std::string_view utf8);

// Today in the local time zone: the day of the import.
std::chrono::sys_days LocalToday();

// A new file written beside its target and put in the target's place only by Commit(), so that
// the target is either the old file whole or the new one whole. Dropped uncommitted (a failure,
// an exception), the temporary file is removed and the target left as it was; so it is when the
// program is stopped from outside (StopCleanup). The target is the file that a symbolic link
// leads to, through a chain of links, a dangling link's target being created; a folder or
// anything else that is not a regular file is refused.
class ReplacingFile {
public:
    // Finds the target and creates the temporary file in its folder; throws ImportFailure on
    // failure.
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void Write(std::string_view bytes);
    // Flushes to disc, then renames over the target; throws ImportFailure on failure, leaving
    // the target as it was. Once renamed, the folder is synced so that the rename reaches the
    // disc too: returns 0, or the errno of a folder that could not be opened or synced, when
    // the new file is in place but may not outlast a power cut.
    [[nodiscard]] int Commit();
    // Commits this file and then the other as one: both flushed to disc first, then renamed in
    // turn with no stop between; when the other's rename fails, this one's old file is put back
    // (or its new one removed, when there was none), so that on any failure both targets are
    // as they were. Throws ImportFailure naming the file that failed; returns what Commit does.
    [[nodiscard]] int CommitWith(ReplacingFile& other);

    // How the folder of a renamed file is synced: the system's own unless a test gives another,
    // to fail it as a disc seldom does. Returns the one it replaces.
    using FolderSync = int (*)(const std::string& file);
    static FolderSync SetFolderSync(FolderSync sync);
    static int SyncFolderOf(const std::string& file);

private:
    [[noreturn]] void Fail(const char* what, int errnoValue);
    void Discard() noexcept;
    // Flushes to disc and closes the temporary file; throws ImportFailure.
    void Flush();

    // The system's part, in PosixSystem.cpp or WindowsSystem.cpp: each gives 0 or an errno.
    // Sets Destination_ to the file to replace, links followed and the path made full where the
    // system needs it; EISDIR for a folder, EINVAL for anything else that is not a regular file.
    int FindDestination();
    // Opens File_ on a new temporary file beside Destination_, named in Temporary_, which a stop
    // from outside removes from then on.
    int CreateTemporary();
    static int SyncToDisc(std::FILE* file);
    // Renames Temporary_ over Destination_.
    int Replace();
    void Remove() noexcept;
    // The bare calls, for a caller that holds the stops itself: a rename over an existing file
    // or only to a new name, and a removal.
    static int Rename(const std::string& from, const std::string& to, bool overExisting);
    static void Unlink(const std::string& name) noexcept;

    std::string Target_; // as given, for the messages
    std::string Destination_;
    std::string Temporary_;
    std::FILE* File_ = nullptr;
};

} // namespace ImportSystem
