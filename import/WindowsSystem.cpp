#include "ImportSystem.h"

#include "IoError.h"

#include "Ansi.h"
#include "WindowsText.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace ImportSystem {

namespace {

// The errno value of a Windows error of the calls below.
int ErrnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: // a folder of the path is missing
        return ENOENT;
    case ERROR_INVALID_NAME:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return L".";
    }
    return slash == 0 || path[slash - 1] == L':' ? path.substr(0, slash + 1)
                                                 : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

std::FILE* OpenInput(const std::string& name) {
    // Every sharing mode, so that another program may keep the file open while it is read.
    const HANDLE handle =
        ::CreateFileW(WindowsText::WideFromUtf8(name).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder does not open without backup semantics: it is refused as a folder.
        const DWORD attributes = ::GetFileAttributesW(WindowsText::WideFromUtf8(name).c_str());
        errno =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? EISDIR
                : ErrnoFor(error);
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        ::GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        errno = EINVAL;
        return nullptr;
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        errno = EIO;
        return nullptr;
    }
    std::FILE* file = ::_fdopen(descriptor, "rb");
    if (file == nullptr) {
        ::_close(descriptor);
        errno = EIO;
    }
    return file;
}

std::string ErrorText(int errnoValue) {
    return Ansi::ToUtf8(IoError::FromErrno(errnoValue).what());
}

bool WriteText(Stream stream, std::string_view utf8) {
    const HANDLE handle =
        ::GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return false;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) != 0) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring wide = WindowsText::WideFromUtf8(utf8);
        DWORD written = 0;
        return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                               nullptr) != 0 &&
               written == wide.size();
    }
    // Redirected, the same UTF-8 bytes as on Linux.
    while (!utf8.empty()) {
        DWORD written = 0;
        if (::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ==
                0 ||
            written == 0) {
            return false;
        }
        utf8.remove_prefix(written);
    }
    return true;
}

std::chrono::sys_days LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_s(&local, &now);
    return std::chrono::year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday;
}

int ReplacingFile::CreateTemporary() {
    const std::wstring wideTarget = WindowsText::WideFromUtf8(Target_);
    const std::wstring stem = FolderOf(wideTarget) + L"\\~" + NameOf(wideTarget) + L"." +
                              std::to_wstring(::GetCurrentProcessId()) + L".";
    // CREATE_NEW, so that a name some other program holds is never taken over.
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring name = stem + std::to_wstring(attempt) + L".tmp";
        const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS && attempt < 100) {
                continue;
            }
            return ErrnoFor(::GetLastError());
        }
        Temporary_ = WindowsText::Utf8FromWide(name);
        const int descriptor =
            ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (descriptor < 0) {
            ::CloseHandle(handle);
            return EIO;
        }
        File_ = ::_fdopen(descriptor, "wb");
        if (File_ == nullptr) {
            ::_close(descriptor);
            return EIO;
        }
        return 0;
    }
}

int ReplacingFile::SyncToDisc(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    return ::FlushFileBuffers(handle) != 0 ? 0 : ErrnoFor(::GetLastError());
}

int ReplacingFile::Replace(const std::string& temporary, const std::string& target) {
    // MoveFileEx replaces the old file in one step; when it fails the old file stays whole.
    if (::MoveFileExW(WindowsText::WideFromUtf8(temporary).c_str(),
                      WindowsText::WideFromUtf8(target).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return ErrnoFor(::GetLastError());
    }
    return 0;
}

void ReplacingFile::Remove(const std::string& temporary) noexcept {
    ::DeleteFileW(WindowsText::WideFromUtf8(temporary).c_str());
}

} // namespace ImportSystem
