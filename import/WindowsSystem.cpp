#include "ImportSystem.h"

#include "IoError.h"
#include "StopCleanup.h"

#include "Ansi.h"
#include "WindowsText.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <optional>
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
    case ERROR_WRITE_PROTECT: // a locked memory card or a read-only medium
        return EROFS;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: // the reader of a message closed the pipe
        return EPIPE;
    default:
        return EIO;
    }
}

// The file's identity: its volume and its index on it.
bool IdentityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return ::GetFileInformationByHandle(handle, &information) != 0;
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

// The start of a file's name for its temporary's, short enough that the temporary's name stays
// within the longest name NTFS takes (255 UTF-16 units), where the name itself may fill it; not
// cut between the two halves of a character.
std::wstring ShortStem(const std::wstring& name) {
    constexpr std::size_t Longest = 64;
    if (name.size() <= Longest) {
        return name;
    }
    const bool lowHalf = name[Longest] >= 0xDC00 && name[Longest] <= 0xDFFF;
    return name.substr(0, lowHalf ? Longest - 1 : Longest);
}

// The full form of a path, or nothing with errno set.
std::optional<std::wstring> FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            errno = ErrnoFor(::GetLastError());
            return std::nullopt;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// The name the system gives the file a path leads to, through every link on the way, or
// nothing when it leads to none: a dangling link, or a file that is not there.
std::optional<std::wstring> FinalPath(const std::wstring& path) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::wstring final(MAX_PATH, L'\0');
    std::optional<std::wstring> found;
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            break;
        }
        if (length < final.size()) {
            final.resize(length);
            found = final;
            break;
        }
        final.resize(length); // the size it needs, its terminating null counted
    }
    ::CloseHandle(file);
    return found;
}

// The path a symbolic link holds, made full, or nothing when the file is no symbolic link (a
// folder's junction and the reparse points of cloud files or deduplication are not) or its
// link cannot be read.
std::optional<std::wstring> LinkTarget(const std::wstring& path) {
    const HANDLE link = ::CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (link == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // The reparse data of a symbolic link, laid out as the driver kit's REPARSE_DATA_BUFFER:
    // a tag, a length, then the substitute name's offset and length in bytes, the print
    // name's, flags, and the names.
    alignas(ULONG) unsigned char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD size = 0;
    const bool read =
        ::GetFileInformationByHandleEx(link, FileAttributeTagInfo, &tag, sizeof tag) != 0 &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        tag.ReparseTag == IO_REPARSE_TAG_SYMLINK &&
        ::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &size,
                          nullptr) != 0;
    ::CloseHandle(link);
    constexpr std::size_t Names = 20;
    if (!read || size < Names) {
        return std::nullopt;
    }
    USHORT offset = 0;
    USHORT length = 0;
    ULONG flags = 0;
    std::memcpy(&offset, data + 8, sizeof offset);
    std::memcpy(&length, data + 10, sizeof length);
    std::memcpy(&flags, data + 16, sizeof flags);
    if (Names + offset + length > size || length % sizeof(wchar_t) != 0 || length == 0) {
        return std::nullopt;
    }
    std::wstring target(length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), data + Names + offset, length);
    if ((flags & SYMLINK_FLAG_RELATIVE) != 0) {
        // Read from the link's own folder.
        std::wstring folder = FolderOf(path);
        if (!folder.ends_with(L'\\')) {
            folder += L'\\';
        }
        return FullPath(folder + target);
    }
    // An absolute link holds the system's own form, \??\C:\... or \??\UNC\server\...: made
    // the usual one, so that a relative link further on is read from it as from any folder.
    if (target.starts_with(L"\\??\\UNC\\")) {
        target.replace(0, 8, L"\\\\");
    } else if (target.starts_with(L"\\??\\")) {
        target.erase(0, 4);
    }
    return FullPath(target);
}

// As many links as the system follows in a path.
constexpr int MaximumLinks = 63;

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

bool SameFile(const std::string& name, std::FILE* file) {
    // No access asked, only the file's identity; backup semantics would open a folder too.
    const HANDLE named = ::CreateFileW(WindowsText::WideFromUtf8(name).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    const bool same =
        IdentityOf(named, one) &&
        IdentityOf(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))), other) &&
        one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
        one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
    ::CloseHandle(named);
    return same;
}

std::string ErrorText(int errnoValue) {
    return Ansi::ToUtf8(IoError::TextOfErrno(errnoValue));
}

bool WriteText(Stream stream, std::string_view utf8) {
    const HANDLE handle =
        ::GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        errno = EBADF;
        return false;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) != 0) {
        // A console shows UTF-16 whatever its code page. Converted piece by piece on the stack:
        // the line for memory running out must reach it without any.
        wchar_t piece[512];
        while (!utf8.empty()) {
            const std::size_t count = WindowsText::WidePieceFromUtf8(utf8, piece, std::size(piece));
            for (std::size_t done = 0; done < count;) {
                DWORD written = 0;
                if (::WriteConsoleW(handle, piece + done, static_cast<DWORD>(count - done),
                                    &written, nullptr) == 0) {
                    errno = ErrnoFor(::GetLastError());
                    return false;
                }
                if (written == 0) {
                    errno = EIO;
                    return false;
                }
                done += written;
            }
        }
        return true;
    }
    // Redirected, the same UTF-8 bytes as on Linux.
    while (!utf8.empty()) {
        DWORD written = 0;
        if (::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ==
            0) {
            errno = ErrnoFor(::GetLastError());
            return false;
        }
        if (written == 0) {
            errno = EIO;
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

int ReplacingFile::FindDestination() {
    // Made full first: "C:NAME", relative to drive C's current folder, would otherwise give a
    // temporary name with a colon in it, on NTFS a stream of a stray file "~C".
    std::optional<std::wstring> full = FullPath(WindowsText::WideFromUtf8(Target_));
    if (!full) {
        return errno;
    }
    // Renaming over a symbolic link would replace the link and leave its target old: the file
    // written is the one the chain of links ends at, as on Linux.
    for (int links = 0;; ++links) {
        const DWORD attributes = ::GetFileAttributesW(full->c_str()); // of the link itself
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            break;
        }
        std::optional<std::wstring> next = LinkTarget(*full);
        if (!next) {
            break; // a reparse point that is no link, such as a cloud file: the file itself
        }
        if (std::optional<std::wstring> final = FinalPath(*full)) {
            full = std::move(final);
            break;
        }
        // A dangling link: the file it names is created, which may be a link in its turn.
        if (links == MaximumLinks) {
            return ELOOP;
        }
        full = std::move(next);
    }
    Destination_ = WindowsText::Utf8FromWide(*full);
    const HANDLE existing =
        ::CreateFileW(full->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        return 0; // a new file, or one the creation or the rename will say more about
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool disc = ::GetFileType(existing) == FILE_TYPE_DISK;
    const bool folder = disc && IdentityOf(existing, information) &&
                        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::CloseHandle(existing);
    // A device such as NUL or CON is no file to replace.
    return folder ? EISDIR : disc ? 0 : EINVAL;
}

int ReplacingFile::CreateTemporary() {
    const std::wstring destination = WindowsText::WideFromUtf8(Destination_);
    std::wstring folder = FolderOf(destination);
    if (!folder.ends_with(L'\\')) {
        folder += L'\\';
    }
    const std::wstring stem = folder + L"~" + ShortStem(NameOf(destination)) + L"." +
                              std::to_wstring(::GetCurrentProcessId()) + L".";
    // CREATE_NEW, so that a name some other program holds is never taken over; FILE_SHARE_DELETE
    // so that the console's handler may remove it while it is open.
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring name = stem + std::to_wstring(attempt) + L".tmp";
        HANDLE handle = INVALID_HANDLE_VALUE;
        {
            // Named and watched before the file exists, which a stop cannot see until held ends:
            // once it exists, memory running out before the constructor has ended would leave
            // it behind.
            StopCleanup held;
            Temporary_ = WindowsText::Utf8FromWide(name);
            held.Watch(Temporary_);
            handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD error = ::GetLastError();
                held.Forget(Temporary_);
                Temporary_.clear();
                if (error == ERROR_FILE_EXISTS && attempt < 100) {
                    continue;
                }
                return ErrnoFor(error);
            }
        }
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

int ReplacingFile::Replace() {
    // MoveFileEx replaces the old file in one step; when it fails the old file stays whole.
    StopCleanup held;
    if (::MoveFileExW(WindowsText::WideFromUtf8(Temporary_).c_str(),
                      WindowsText::WideFromUtf8(Destination_).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return ErrnoFor(::GetLastError());
    }
    held.Forget(Temporary_);
    return 0;
}

int ReplacingFile::Rename(const std::string& from, const std::string& to, bool overExisting) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (overExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(WindowsText::WideFromUtf8(from).c_str(),
                      WindowsText::WideFromUtf8(to).c_str(), flags) == 0) {
        return ErrnoFor(::GetLastError());
    }
    return 0;
}

void ReplacingFile::Unlink(const std::string& name) noexcept {
    try {
        ::DeleteFileW(WindowsText::WideFromUtf8(name).c_str());
    } catch (...) {
        // Without memory for the name the file stays: the import has failed already.
    }
}

int ReplacingFile::SyncFolderOf(const std::string&) {
    return 0; // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disc
}

void ReplacingFile::Remove() noexcept {
    // Converted without memory, which may be what ran out: a full path has at most 32 767 units.
    static wchar_t name[32768];
    StopCleanup held;
    std::string_view rest(Temporary_);
    name[WindowsText::WidePieceFromUtf8(rest, name, std::size(name) - 1)] = L'\0';
    if (rest.empty()) {
        ::DeleteFileW(name);
    }
    held.Forget(Temporary_);
}

} // namespace ImportSystem
