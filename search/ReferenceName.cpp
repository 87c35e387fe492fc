/*
 * Resolves a ReferenceName to the path a search opens, and measures a file for the progress range.
 * A given path comes back untouched, while the default name is looked up anew at each call, with
 * FolderLookup finding its spelling in each place.
 */
#include "ReferenceName.h"

#include "FileSource.h"
#include "FolderLookup.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

// The system's part, listing folders and reading the environment, is in FolderLookup.

ReferenceName ReferenceName::Default() {
    return ReferenceName(DefaultName, true);
}

ReferenceName ReferenceName::AsGiven(std::string path) {
    return ReferenceName(std::move(path), false);
}

std::string ReferenceName::Resolve() const {
    if (!IsDefault_) {
        return Name_;
    }
    if (std::optional<std::string> spelling = FolderLookup::SpellingIn(".", Name_)) {
        return *spelling;
    }
    for (const std::string& folder : DataFolders()) {
        if (std::optional<std::string> spelling = FolderLookup::SpellingIn(folder, Name_)) {
            return FolderLookup::Under(folder, *spelling);
        }
    }
    return Name_;
}

std::vector<std::string> ReferenceName::DataFolders() {
    return FolderLookup::DataFolders();
}

std::int32_t MeasureBlockCount(const std::string& name) {
    const std::int64_t size = FileSource::RegularFileSize(name);
    if (size < 0) {
        return 0;
    }
    // Only whole blocks count: a 1000-byte file gives 7, and any negative size gives 0.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(size / 128, std::numeric_limits<std::int32_t>::max()));
}
