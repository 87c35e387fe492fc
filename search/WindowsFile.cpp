#include "FileSource.h"

#include "IoError.h"
#include "WindowsText.h"

#include <algorithm>
#include <limits>
#include <windows.h>

namespace {

// A handle for reading, or INVALID_HANDLE_VALUE. Every sharing mode is granted, so another
// program may keep the file open for writing, or replace or delete it, while it is read.
// Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open; a pipe, a console or a device
// does, and is turned away by its type before anything is read from it.
HANDLE OpenRegularForReading(const std::string& name) {
    const std::wstring wide = WindowsText::Wide(name);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        ::GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

} // namespace

FileSource::~FileSource() {
    Close();
}

bool FileSource::Open(const std::string& name) {
    Close();
    const HANDLE handle = OpenRegularForReading(name);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    Handle_ = handle;
    return true;
}

std::size_t FileSource::Read(char* into, std::size_t size) {
    if (Handle_ == nullptr) {
        return 0;
    }
    // ReadFile counts in 32 bits; a shorter read is the caller's to loop over like any other.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD count = 0;
    if (::ReadFile(static_cast<HANDLE>(Handle_), into, wanted, &count, nullptr) == 0) {
        // The system's error codes are the program's own: the messages were written for them.
        throw IoError(static_cast<int>(::GetLastError()));
    }
    return count;
}

void FileSource::Close() {
    if (Handle_ != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(Handle_));
        Handle_ = nullptr;
    }
}

std::int64_t FileSource::RegularFileSize(const std::string& name) {
    const HANDLE handle = OpenRegularForReading(name);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    LARGE_INTEGER size{};
    const bool measured = ::GetFileSizeEx(handle, &size) != 0;
    ::CloseHandle(handle);
    return measured ? static_cast<std::int64_t>(size.QuadPart) : -1;
}
