#pragma once

// An Excel workbook (.xlsx) read as a stream: its sheets in the workbook's own order, its date
// system, and the rows of a sheet one at a time. The shared strings are the only table held;
// a sheet's XML goes through a streaming reader and is never held whole. Cells are placed by
// their reference where the writer gave one, and by their place in the row otherwise, as both
// occur. It knows nothing of what the cells mean.

#include "ZipArchive.h"

#include <QString>
#include <QXmlStreamReader>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ZipEntryDevice;

class Workbook {
public:
    // Reads the workbook's parts list and shared strings; throws ImportFailure.
    Workbook(std::FILE* file, std::string name);
    ~Workbook();

    struct Sheet {
        QString Name;
        std::string Part; // its path in the archive
    };
    const std::vector<Sheet>& Sheets() const { return Sheets_; }
    // Day numbers count from 1904 rather than from 1900.
    bool Uses1904() const { return Uses1904_; }
    const std::string& Name() const { return Zip_.Name(); }

    // The rows of one sheet, in the sheet's order; one reader at a time for a workbook.
    class Rows {
    public:
        ~Rows();
        // The next row's text by column (0 for A), empty where a cell is empty or missing;
        // only the first `columns` columns are kept. False after the last row.
        bool Next(std::vector<QString>& cells, std::size_t columns);
        // The number of the row last read, as the sheet gives it, or counted.
        std::size_t RowNumber() const { return RowNumber_; }

    private:
        friend class Workbook;
        Rows(Workbook& workbook, const Sheet& sheet);
        void ReadCell(std::vector<QString>& cells, std::size_t columns, std::size_t& next);

        Workbook& Workbook_;
        std::string Part_;
        std::unique_ptr<ZipEntryDevice> Device_;
        QXmlStreamReader Reader_;
        std::size_t RowNumber_ = 0;
        bool InData_ = false;
    };
    Rows ReadRows(const Sheet& sheet) { return Rows(*this, sheet); }

    // Largest column a sheet may have (XFD), which bounds a row's memory.
    static constexpr std::size_t ColumnLimit = 16384;

private:
    friend class Rows;
    void ReadSheetList();
    void ReadSharedStrings(const std::string& part);
    // Throws for a reader that stopped on an error: the entry's own, or the XML's.
    [[noreturn]] void FailXml(const QXmlStreamReader& reader, const std::string& part,
                              const ZipEntryDevice& device);

    ZipArchive Zip_;
    std::vector<Sheet> Sheets_;
    bool Uses1904_ = false;
    std::vector<QString> SharedStrings_;
};
