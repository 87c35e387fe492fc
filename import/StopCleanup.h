#pragma once

// Removes the import's temporary file when the program is stopped from outside, which ends it
// without running a destructor: on Linux every signal that ends a program and that another
// process may send (Ctrl-C's, TERM, a closed terminal's HUP, QUIT, the user and real-time ones,
// a timer's, a closed pipe's) and ABRT, not the program's own faults; on Windows the console's
// control events. It only removes the file: the program still ends as the stop wants, of the
// same signal on Linux, with Ctrl-C's status on Windows. A signal the program was started
// ignoring stays ignored. On Linux, while the file is watched, a file size limit's signal is
// ignored, so that the write past it fails as a full disc does.
//
// While one of these lives, a stop waits, so that making, renaming or removing a file and
// giving or forgetting its name happen as one step. The handlers are the process's: up to
// MostWatched files at a time are watched (the reference file's temporary, the store's and the
// store's old file set aside), and one object lives at a time.

#include <string>

namespace ImportSystem {

class StopCleanup {
public:
    static constexpr int MostWatched = 4;

    StopCleanup();
    ~StopCleanup();
    StopCleanup(const StopCleanup&) = delete;
    StopCleanup& operator=(const StopCleanup&) = delete;

    // A stop from now on removes this file too, named as the system's calls take it. The name
    // is read where it is, so it stays as it is until Forget: on Linux watching it needs no
    // memory, as the file it names exists already. Throws std::logic_error past MostWatched.
    void Watch(const std::string& temporary);
    // The file is renamed or removed: a stop has nothing left to remove of it.
    void Forget(const std::string& temporary) noexcept;
};

} // namespace ImportSystem
