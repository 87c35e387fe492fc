#pragma once

// An Excel workbook (.xlsx) opened as a stream: its sheets in the workbook's own order, its date
// system, and a sheet's rows opened on demand. It holds the zip archive (ZipArchive), where the
// package says its parts are (PackageParts) and the shared strings, the one table held
// (SharedStrings); a sheet's rows are read by SheetRows, which it makes from these and the
// sheet's part. It reads no sheet itself and knows nothing of what the cells mean.

#include "PackageParts.h"
#include "SharedStrings.h"
#include "ZipArchive.h"

#include <cstdio>
#include <string>
#include <vector>

class SheetRows;

class Workbook {
public:
    // Reads the workbook's sheet list and shared strings; throws ImportFailure.
    Workbook(std::FILE* file, std::string name);

    using Sheet = PackageParts::Sheet;
    const std::vector<Sheet>& Sheets() const { return Parts_.Sheets(); }
    // Day numbers count from 1904 rather than from 1900.
    bool Uses1904() const { return Parts_.Uses1904(); }
    const std::string& Name() const { return Zip_.Name(); }

    // The rows of one sheet, in the sheet's order; one reader at a time for a workbook, as they
    // share its archive. The reader must not outlive the workbook.
    SheetRows OpenSheet(const Sheet& sheet);

    // The memory the shared strings hold.
    std::size_t HeldBytes() const { return Strings_.HeldBytes(); }

private:
    static ZipArchive& Checked(ZipArchive& zip);

    ZipArchive Zip_;
    PackageParts Parts_;
    SharedStrings Strings_;
};
