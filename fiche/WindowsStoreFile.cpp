#include "StoreFile.h"

#include "Ansi.h"
#include "WindowsText.h"

#include <sys/stat.h>

std::FILE* Fiche::StoreFile::OpenForReading(const std::string& name) {
    return ::_wfopen(WindowsText::Wide(name).c_str(), L"rb");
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
