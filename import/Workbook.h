#pragma once

// An Excel workbook (.xlsx) read as a stream: its sheets in the workbook's own order, its date
// system, and the rows of a sheet one at a time. The shared strings are the only table held; a
// sheet's XML is parsed a piece at a time and never held whole. Cells are placed by their
// reference where the writer gave one and by their place in the row otherwise, as both occur;
// shared strings (rich text runs joined, phonetic guides left out) and inline strings give a
// cell's text, any other cell its value as written. Text is UTF-8. It knows nothing of what the
// cells mean.

#include "XmlReader.h"
#include "ZipArchive.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The text of string items (<si> in the shared strings, <is> in a cell), told the elements
// inside one: their <t> elements and those of their runs, without the phonetic guides (<rPh>),
// which are not part of the text.
class StringItems {
public:
    void Start(std::string_view name);
    void End(std::string_view name);
    void Text(std::string_view text);
    // The item's text, unescaped; the collector is then ready for the next item.
    std::string Take();

private:
    std::string Item_;
    bool Collecting_ = false;
    int Phonetic_ = 0;
};

class Workbook {
public:
    // Reads the workbook's sheet list and shared strings; throws ImportFailure.
    Workbook(std::FILE* file, std::string name);

    struct Sheet {
        std::string Name;
        std::string Part; // its path in the archive
    };
    const std::vector<Sheet>& Sheets() const { return Sheets_; }
    // Day numbers count from 1904 rather than from 1900.
    bool Uses1904() const { return Uses1904_; }
    const std::string& Name() const { return Zip_.Name(); }

    // The largest column a sheet may have (XFD), which bounds a row's memory.
    static constexpr std::size_t ColumnLimit = 16384;

    // The rows of one sheet, in the sheet's order; one reader at a time for a workbook.
    class Rows final : private XmlHandler {
    public:
        Rows(Workbook& workbook, const Sheet& sheet);
        // Reads the next row, keeping only its first `columns` columns; false after the last.
        bool Next(std::size_t columns = ColumnLimit);
        // The current row's number in the sheet, 1 for the first.
        std::size_t Number() const { return Number_; }
        // One past the last column that holds a cell in the current row.
        std::size_t Width() const { return Current_.size(); }
        // A cell's text by column (0 for A), empty where the cell is empty or missing; valid
        // until the next call of Next.
        std::string_view Cell(std::size_t column) const {
            return column < Current_.size() ? std::string_view(Current_[column])
                                            : std::string_view();
        }

    private:
        void Start(std::string_view name, const char* const* attributes) override;
        void End(std::string_view name) override;
        void Text(std::string_view text) override;
        [[noreturn]] void Fail(const std::string& what) const;

        Workbook& Workbook_;
        std::string Part_;
        XmlReader Reader_;
        // Rows parsed, not handed out yet, with their numbers.
        std::deque<std::pair<std::size_t, std::vector<std::string>>> Ready_;
        std::vector<std::string> Current_;
        std::size_t Number_ = 0;
        std::vector<std::string> Row_;
        std::size_t RowNumber_ = 0;
        std::size_t Columns_ = ColumnLimit;
        bool InData_ = false;
        bool Done_ = false;
        // The cell being read.
        std::size_t NextColumn_ = 0;
        std::size_t Column_ = 0;
        bool Kept_ = false;
        std::string Type_;
        std::string Value_;
        bool InValue_ = false;
        StringItems Inline_;
        bool InInline_ = false;
    };

private:
    void ReadSheetList();
    void ReadSharedStrings(const std::string& part);

    ZipArchive Zip_;
    std::vector<Sheet> Sheets_;
    bool Uses1904_ = false;
    std::vector<std::string> SharedStrings_;
};
