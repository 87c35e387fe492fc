#include "OutputBuffer.h"
#include "SystemConsole.h"

#include "Ansi.h"
#include "WindowsText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <io.h>
#include <new>
#include <string_view>
#include <windows.h>

#if !defined(ENABLE_VIRTUAL_TERMINAL_PROCESSING)
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

HANDLE HandleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

// The mode of the console that StartColour changed, to give back.
struct ChangedConsole {
    HANDLE Console = nullptr;
    DWORD Mode = 0;
};
ChangedConsole Changed;

// The errno value WriteError and the closed-pipe rule know for a Windows error of a write.
int ErrnoFor(DWORD error) {
    switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: // the reader closed the pipe
        return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

// Pieces small enough for any console or pipe to take in one call.
constexpr std::size_t Piece = 32 * 1024;

int WriteToConsole(HANDLE console, std::string_view utf8) {
    // A console shows UTF-16 whatever its code page; the callers never cut a character in two.
    // The text is converted piece by piece on the stack, so that the line for memory running
    // out reaches the console without any.
    wchar_t piece[2048];
    while (!utf8.empty()) {
        const std::size_t count = WindowsText::WidePieceFromUtf8(utf8, piece, std::size(piece));
        for (std::size_t done = 0; done < count;) {
            DWORD written = 0;
            if (::WriteConsoleW(console, piece + done, static_cast<DWORD>(count - done), &written,
                                nullptr) == 0) {
                return ErrnoFor(::GetLastError());
            }
            if (written == 0) {
                return EIO;
            }
            done += written;
        }
    }
    return 0;
}

int WriteToFile(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min(bytes.size(), Piece));
        if (::WriteFile(file, bytes.data(), count, &written, nullptr) == 0) {
            return ErrnoFor(::GetLastError());
        }
        if (written == 0) {
            return EIO; // a handle that takes nothing would loop forever
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

} // namespace

void SystemConsole::PrepareForListing(int) {}

SystemConsole::ColourReader SystemConsole::StartColour(int descriptor) {
    const HANDLE handle = HandleOf(descriptor);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        ::GetConsoleMode(handle, &mode) == 0) {
        return ColourReader::FileOrPipe;
    }
    // Consoles before Windows 10 refuse the mode, and would show the sequences as text.
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        if (::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
            return ColourReader::RefusingConsole;
        }
        Changed = {handle, mode};
    }
    // TERM is seldom set on Windows; only "dumb" says no.
    const char* type = std::getenv("TERM");
    return type != nullptr && std::string_view(type) == "dumb" ? ColourReader::DumbTerminal
                                                               : ColourReader::Terminal;
}

void SystemConsole::EndColour(int descriptor) {
    if (Changed.Console != nullptr && Changed.Console == HandleOf(descriptor)) {
        ::SetConsoleMode(Changed.Console, Changed.Mode);
        Changed = {};
    }
}

std::string SystemConsole::FileNameFromArgument(const std::string& argument) {
    return Ansi::FromUtf8(argument);
}

// Redirected to a file or a pipe, the bytes are the same UTF-8 with LF line ends as on Linux.
int OutputBuffer::WriteAll(int descriptor, std::string_view bytes) noexcept {
    const HANDLE handle = HandleOf(descriptor);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return EBADF;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) == 0) {
        return WriteToFile(handle, bytes);
    }
    try {
        return WriteToConsole(handle, bytes);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}
