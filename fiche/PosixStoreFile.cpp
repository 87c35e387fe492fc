#include "StoreFile.h"

#include <sys/stat.h>

std::FILE* Fiche::StoreFile::OpenForReading(const std::string& name) {
    return std::fopen(name.c_str(), "rb");
}

std::optional<std::uint64_t> Fiche::StoreFile::Size(std::FILE* file) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::string Fiche::StoreFile::SqliteName(const std::string& name) {
    // A build of SQLite that reads URIs by default would take "file:..." for one.
    return name.starts_with("file:") ? "./" + name : name;
}

std::string Fiche::StoreFile::ShownName(const std::string& name) {
    return name;
}
