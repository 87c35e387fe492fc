#pragma once

// Where the store meets its system, one implementation per system chosen by the build
// (PosixStoreFile.cpp, WindowsStoreFile.cpp): names come in the core's form (bytes on Linux,
// Windows-1252 on Windows), while SQLite and the store's messages take UTF-8.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace Fiche::StoreFile {

// The file opened for reading in binary, or null with errno set: EISDIR for a folder where the
// system opens none.
std::FILE* OpenForReading(const std::string& name);
// Its size, or nothing when the system cannot tell.
std::optional<std::uint64_t> Size(std::FILE* file);
// The name as sqlite3_open_v2 takes it, never read as a URI.
std::string SqliteName(const std::string& name);
// The name as a message shows it, in UTF-8.
std::string ShownName(const std::string& name);

} // namespace Fiche::StoreFile
