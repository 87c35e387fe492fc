#include "StoreFile.h"

#include "Ansi.h"
#include "WindowsText.h"

#include <cerrno>

#include <sys/stat.h>
#include <windows.h>

std::FILE* Fiche::StoreFile::OpenForReading(const std::string& name) {
    const std::wstring wide = WindowsText::Wide(name);
    std::FILE* const file = ::_wfopen(wide.c_str(), L"rb");
    // Windows refuses a folder as it refuses a file it may not read: told apart, a folder in
    // the store's place is said to be no file, as elsewhere.
    if (file == nullptr && errno == EACCES) {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
    }
    return file;
}

std::optional<std::uint64_t> Fiche::StoreFile::Size(std::FILE* file) {
    struct _stat64 status {};
    if (::_fstat64(::_fileno(file), &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::string Fiche::StoreFile::SqliteName(const std::string& name) {
    const std::string utf8 = Ansi::ToUtf8(name);
    return utf8.starts_with("file:") ? ".\\" + utf8 : utf8;
}

std::string Fiche::StoreFile::ShownName(const std::string& name) {
    return Ansi::ToUtf8(name);
}
