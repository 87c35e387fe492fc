#pragma once

// An Excel workbook (.xlsx) read as a stream: its sheets in the workbook's own order, its date
// system, and the rows of a sheet one at a time. The zip archive gives the parts (ZipArchive),
// the package says where they are (PackageParts), the shared strings are the one table held
// (SharedStrings), and a sheet's rows are pulled from its XML as they are asked for
// (SheetRows); every part is parsed as a stream and never held whole, and what is held is
// bounded. Shared strings (rich text runs joined, phonetic guides left out), inline strings and
// a formula's text give a cell's text, any other cell its value as written. Text is UTF-8. It
// knows nothing of what the cells mean.

#include "PackageParts.h"
#include "SharedStrings.h"
#include "SheetRows.h"
#include "ZipArchive.h"

#include <cstdio>
#include <string>
#include <vector>

class Workbook {
public:
    // Reads the workbook's sheet list and shared strings; throws ImportFailure.
    Workbook(std::FILE* file, std::string name);

    using Sheet = PackageParts::Sheet;
    const std::vector<Sheet>& Sheets() const { return Parts_.Sheets(); }
    // Day numbers count from 1904 rather than from 1900.
    bool Uses1904() const { return Parts_.Uses1904(); }
    const std::string& Name() const { return Zip_.Name(); }

    // The largest column a sheet may have (XFD), which bounds a row's memory.
    static constexpr std::size_t ColumnLimit = SheetRows::ColumnLimit;

    // The rows of one sheet, in the sheet's order; one reader at a time for a workbook.
    using Rows = SheetRows;

    // The memory the shared strings hold.
    std::size_t HeldBytes() const { return Strings_.HeldBytes(); }

private:
    friend class SheetRows;

    static ZipArchive& Checked(ZipArchive& zip);

    ZipArchive Zip_;
    PackageParts Parts_;
    SharedStrings Strings_;
};
