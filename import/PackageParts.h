#pragma once

// Where a workbook's parts are: its sheets in the workbook's own order with the path of each,
// its date system and its shared strings' path, read from the workbook part and its
// relationships. Only what the sheet list names is kept of the relationships, and what it
// keeps is bounded, so that a hostile list costs no more than a real one. It reads no sheet.

#include <cstddef>
#include <string>
#include <vector>

class ZipArchive;

class PackageParts {
public:
    // Far above any real workbook's, whose list and paths take a few hundred bytes.
    static constexpr std::size_t ListLimit = 1024 * 1024;

    // Throws ImportFailure.
    explicit PackageParts(ZipArchive& zip);

    struct Sheet {
        std::string Name;
        std::string Part; // its path in the archive
    };
    const std::vector<Sheet>& Sheets() const { return Sheets_; }
    // Day numbers count from 1904 rather than from 1900.
    bool Uses1904() const { return Uses1904_; }
    const std::string& SharedStringsPart() const { return SharedStrings_; }

    // A relationship's target as a path in the archive: relative to the workbook's folder, or
    // absolute from the package's root.
    static std::string PartPath(std::string_view target);

private:
    std::vector<Sheet> Sheets_;
    bool Uses1904_ = false;
    std::string SharedStrings_;
};
