/*
 * TempDirectory picks a random name under the system's temporary folder and keeps the first that
 * create_directory makes. It removes that directory with its contents when destroyed.
 * CurrentDirectory notes the working directory, switches to the given one and restores the noted
 * one on destruction.
 */
#include "TempDirectory.h"

#include <fstream>
#include <random>
#include <stdexcept>

// create_directory answers false when the name is taken, so each test gets a folder of its own,
// on Windows too, which has no mkdtemp.
TempDirectory::TempDirectory() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("morvane-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            Path_ = candidate;
            return;
        }
    }
    // After 100 taken names the constructor throws, so every TempDirectory object owns a
    // directory.
    throw std::runtime_error("cannot create a temporary directory");
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // Errors are ignored here so that the destructor cannot throw.
    std::filesystem::remove_all(Path_, ignored);
}

std::string TempDirectory::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    // trunc replaces a file of that name; binary keeps CR LF and Ctrl-Z bytes exactly as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open is also in a failed state, so this one check covers both
    // opening and writing.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : Previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
    std::error_code ignored;
    // A failure to go back is ignored so that the destructor cannot throw.
    std::filesystem::current_path(Previous_, ignored);
}
