#pragma once

// A fresh directory under the system's temporary folder, removed with everything in it when the
// test ends. Tests write the reference files they need here, never in the source tree.

#include <filesystem>
#include <string>
#include <string_view>

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return Path_; }
    std::string File(std::string_view name) const { return (Path_ / name).string(); }
    // Writes bytes exactly as given and returns the file's path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path Path_;
};

// Makes the directory the current one for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path Previous_;
};
