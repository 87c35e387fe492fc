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

// The text of an errno value, in UTF-8, in French where the system has it.
std::string ErrorText(int errnoValue);

// Writes UTF-8 text on standard output or the error stream; a console shows its accents
// whatever its code page. False when it could not be written.
enum class Stream { Output, Error };
bool WriteText(Stream stream, std::string_view utf8);

// Today in the local time zone: the day of the import.
std::chrono::sys_days LocalToday();

// A new file written beside its target and put in the target's place only by Commit(), so that
// the target is either the old file whole or the new one whole. Dropped uncommitted (a failure,
// an exception), the temporary file is removed and the target left as it was.
class ReplacingFile {
public:
    // Creates the temporary file in the target's folder; throws ImportFailure on failure.
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void Write(std::string_view bytes);
    // Flushes to disc, then renames over the target; throws ImportFailure on failure, leaving
    // the target as it was.
    void Commit();

private:
    [[noreturn]] void Fail(const char* what, int errnoValue);
    void Discard() noexcept;

    // The system's part, in PosixSystem.cpp or WindowsSystem.cpp: each gives 0 or an errno.
    // Opens File_ on a new temporary file in the target's folder, named in Temporary_.
    int CreateTemporary();
    static int SyncToDisc(std::FILE* file);
    static int Replace(const std::string& temporary, const std::string& target);
    static void Remove(const std::string& temporary) noexcept;

    std::string Target_;
    std::string Temporary_;
    std::FILE* File_ = nullptr;
};

} // namespace ImportSystem
