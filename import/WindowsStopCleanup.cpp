#include "StopCleanup.h"

#include "WindowsText.h"

#include <windows.h>

namespace ImportSystem {

namespace {

// The console's handler runs on a thread of its own while the import goes on: the lock keeps
// it from removing the file between the rename and the name being forgotten.
SRWLOCK Lock = SRWLOCK_INIT;
std::wstring Watched; // under Lock

constexpr DWORD ControlCExit = 0xC000013A; // STATUS_CONTROL_C_EXIT, the status Ctrl-C gives

BOOL WINAPI RemoveAndEnd(DWORD) {
    ::AcquireSRWLockExclusive(&Lock);
    if (!Watched.empty()) {
        // The file is open with FILE_SHARE_DELETE, so it goes once the process's handles are
        // closed; ending at once, not by ExitProcess, leaves the main thread no time to write
        // again and no lock it holds for the runtime's exit to wait for.
        ::DeleteFileW(Watched.c_str());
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
    Watched = WindowsText::WideFromUtf8(temporary);
}

void StopCleanup::Forget() noexcept {
    Watched.clear();
}

} // namespace ImportSystem
