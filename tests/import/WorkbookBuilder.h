#pragma once

// Makes small .xlsx workbooks for the tests, with minizip: a sheet list, shared strings (each
// text once) and sheets of text cells, written the way ATIH writes them (every cell, no
// reference) unless told to write as a spreadsheet program does (references, empty cells left
// out), with inline strings, in the 1904 date system, or with a byte-order mark. Any part can
// be replaced by bytes of the test's own.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class WorkbookBuilder {
public:
    using Row = std::vector<std::string>; // UTF-8 texts by column; "" is an empty cell

    WorkbookBuilder& Sheet(std::string name, std::vector<Row> rows);
    WorkbookBuilder& WithReferences();
    WorkbookBuilder& WithInlineStrings();
    WorkbookBuilder& WithDate1904();
    WorkbookBuilder& WithByteOrderMark();
    // The cells of this column are numbers: a <v> without a type.
    WorkbookBuilder& NumberColumn(std::size_t column);
    // Writes only the parts given with Part: a zip archive that is no workbook.
    WorkbookBuilder& WithoutWorkbook();
    // Writes the part as these bytes instead of its own, or adds it.
    WorkbookBuilder& Part(std::string name, std::string bytes);
    // The part's header says it inflates to this size, whatever its data.
    WorkbookBuilder& DeclaredSize(std::string name, std::uint64_t size);
    // The part is stored as it is, without compression, as damage then reaches its text.
    WorkbookBuilder& Stored(std::string name);
    // The part's first `from` is written as `to` once its checksum is made, as damage does.
    WorkbookBuilder& Damaged(std::string name, std::string from, std::string to);

    void Write(const std::string& path) const;

private:
    std::string SheetXml(const std::vector<Row>& rows, std::vector<std::string>& strings,
                         std::map<std::string, std::size_t>& indices) const;

    std::vector<std::pair<std::string, std::vector<Row>>> Sheets_;
    bool References_ = false;
    bool Inline_ = false;
    bool Date1904_ = false;
    bool Mark_ = false;
    bool NoWorkbook_ = false;
    std::set<std::size_t> Numbers_;
    std::map<std::string, std::string> Parts_;
    std::map<std::string, std::uint64_t> Declared_;
    std::set<std::string> Stored_;
    std::map<std::string, std::pair<std::string, std::string>> Damaged_;
};

// The titles of the CCAM list's columns as ATIH writes them, code, text, kind, end and start of
// validity, in the columns A to E.
WorkbookBuilder::Row ListTitles();

// The Excel day number (1900 system) of a day, counted from today.
std::string DayNumber(int daysFromToday);
