#include "ReferenceName.h"

#include "PosixFile.h"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <limits>
#include <sys/stat.h>
#include <vector>

namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 0x20) : c; };
        return fold(x) == fold(y);
    });
}

bool IsRegularFile(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

ReferenceName ReferenceName::InCurrentDirectory() {
    return ReferenceName(DefaultName, true);
}

ReferenceName ReferenceName::AsGiven(std::string path) {
    return ReferenceName(std::move(path), false);
}

std::string ReferenceName::Resolve() const {
    struct stat status {};
    if (!IgnoreCase_ || ::lstat(Name_.c_str(), &status) == 0) {
        return Name_;
    }
    DIR* directory = ::opendir(".");
    if (directory == nullptr) {
        return Name_;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(directory)) {
        if (EqualIgnoringAsciiCase(entry->d_name, Name_) && IsRegularFile(entry->d_name)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    if (candidates.empty()) {
        return Name_;
    }
    // Several spellings side by side: take the same one every time.
    return *std::min_element(candidates.begin(), candidates.end());
}

std::int32_t MeasureBlockCount(const std::string& name) {
    const std::int64_t size = PosixFile::RegularFileSize(name);
    if (size < 0) {
        return 0;
    }
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(size / 128, std::numeric_limits<std::int32_t>::max()));
}
