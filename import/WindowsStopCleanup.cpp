#include "StopCleanup.h"

#include "WindowsText.h"

#include <stdexcept>

#include <windows.h>

namespace ImportSystem {

namespace {

// The console's handler runs on a thread of its own while the import goes on: the lock keeps
// it from removing the file between the rename and the name being forgotten.
SRWLOCK Lock = SRWLOCK_INIT;
// Under Lock; each kept with the name the program gave, by which it is forgotten.
struct WatchedFile {
    const std::string* Given = nullptr;
    std::wstring Name;
};
WatchedFile Watched[StopCleanup::MostWatched];

constexpr DWORD ControlCExit = 0xC000013A; // STATUS_CONTROL_C_EXIT, the status Ctrl-C gives

BOOL WINAPI RemoveAndEnd(DWORD) {
    ::AcquireSRWLockExclusive(&Lock);
    bool removed = false;
    for (const WatchedFile& file : Watched) {
        if (file.Given != nullptr) {
            // The file is open with FILE_SHARE_DELETE, so it goes once the process's handles
            // are closed.
            ::DeleteFileW(file.Name.c_str());
            removed = true;
        }
    }
    if (removed) {
        // Ending at once, not by ExitProcess, leaves the main thread no time to write again
        // and no lock it holds for the runtime's exit to wait for.
        ::TerminateProcess(::GetCurrentProcess(), ControlCExit);
    }
    ::ReleaseSRWLockExclusive(&Lock);
    return FALSE; // nothing to remove: the next handler, the system's own, ends the program
}

} // namespace

StopCleanup::StopCleanup() {
    // Added before the file is made: an event that came between the two would find only the
    // system's handler, which ends the program and leaves the file. Added once, and kept.
    [[maybe_unused]] static const bool added = ::SetConsoleCtrlHandler(RemoveAndEnd, TRUE) != 0;
    ::AcquireSRWLockExclusive(&Lock);
}

StopCleanup::~StopCleanup() {
    ::ReleaseSRWLockExclusive(&Lock);
}

void StopCleanup::Watch(const std::string& temporary) {
    for (WatchedFile& file : Watched) {
        if (file.Given == nullptr) {
            file.Name = WindowsText::WideFromUtf8(temporary);
            file.Given = &temporary;
            return;
        }
    }
    throw std::logic_error("StopCleanup: too many files watched");
}

void StopCleanup::Forget(const std::string& temporary) noexcept {
    for (WatchedFile& file : Watched) {
        if (file.Given == &temporary) {
            file.Given = nullptr;
            file.Name.clear();
        }
    }
}

} // namespace ImportSystem
