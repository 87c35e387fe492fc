#pragma once

// The rows of one sheet, pulled one at a time: the sheet's XML is parsed up to the end of the next
// row and paused there, nothing is queued, and the row's cells are handed out as views, into the
// shared strings for a cell that points to one and into one buffer of the row's own, reused from
// row to row, for inline strings and values. Cells are placed by their reference where the writer
// gave one and by their place in the row otherwise, as both occur; only the columns asked for are
// kept, and the others cost no more than expat's reading. A row, a cell and a sheet are bounded as
// the spreadsheet format bounds them, and the last row is only said to be the last once the part
// has been read to its end and its checksum found right. It reads the part it is given from the
// archive and the shared strings it is given (Workbook opens it), and knows nothing of the
// workbook around them nor of what the cells mean.

#include "StringItems.h"
#include "XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SharedStrings;
class ZipArchive;

class SheetRows final : private XmlHandler {
public:
    // The format's last column (XFD) and last row.
    static constexpr std::size_t ColumnLimit = 16384;
    static constexpr std::size_t RowLimit = 1048576;
    // The text of a row's kept inline strings and values: room for a hundred cells at their
    // longest, where a real row holds a few hundred bytes.
    static constexpr std::size_t RowTextLimit = 4 * 1024 * 1024;
    // Far more than a real row's; a buffer grown past it is given back after its row.
    static constexpr std::size_t LargeRowText = 256 * 1024;
    // What may follow the rows, read only for the part's checksum: a real sheet's page setup
    // and merged cells take a few kilobytes, and a hostile one could hold hundreds of megabytes.
    static constexpr std::uint64_t TailLimit = 16 * 1024 * 1024;

    // Opens the part of the archive; one reader at a time for an archive, as they share it. The
    // archive and the strings must outlive the reader.
    SheetRows(ZipArchive& zip, const SharedStrings& strings, const std::string& part);

    // Reads the next row, keeping only its first `columns` columns; false after the last.
    bool Next(std::size_t columns = ColumnLimit);
    // The current row's number in the sheet, 1 for the first.
    std::size_t Number() const { return RowNumber_; }
    // One past the last column that holds a cell in the current row.
    std::size_t Width() const { return Cells_.size(); }
    // A cell's text by column (0 for A), empty where the cell is empty or missing; valid until
    // the next call of Next.
    std::string_view Cell(std::size_t column) const {
        if (column >= Cells_.size()) {
            return {};
        }
        const Span& cell = Cells_[column];
        return std::string_view(cell.Shared != nullptr ? cell.Shared : Text_.data() + cell.Begin,
                                cell.Size);
    }

    // The memory the reader holds: the row's buffer and cells, and expat's.
    std::size_t HeldBytes() const {
        return Text_.capacity() + Cells_.capacity() * sizeof(Span) + Reader_.ParserBytes();
    }

private:
    // A cell's text: a shared string's, or a stretch of the row's buffer.
    struct Span {
        const char* Shared = nullptr;
        std::uint32_t Begin = 0;
        std::uint32_t Size = 0;
    };
    // A formula's text (t="str") is text as the strings are; numbers, booleans, errors and
    // dates are values, kept as written.
    enum class Kind : std::uint8_t { Shared, Inline, FormulaText, Value };
    // A sheet the format cannot have, or one it can but past the import's bounds.
    enum class Fault { Damaged, Refused };

    // How far the part has been read.
    enum class Stage { BeforeRows, Rows, AfterRows, Read };
    // Where the reading is in the current row, and what is known of the cell being read: set
    // whole by Restart, and between its calls only by a value's or an inline string's start and
    // end.
    struct Place {
        std::size_t NextColumn = 0; // a cell without a reference takes it, one past the last
        std::uint32_t Begin = 0;    // where the cell's text starts in the row's buffer
        Kind Type = Kind::Value;
        bool Kept = false; // a cell is being read; its fields mean nothing when not
        bool InValue = false;
        bool InInline = false;
        bool HasValue = false;
    };

    void Start(std::string_view name, const char* const* attributes) override;
    void End(std::string_view name) override;
    void Text(std::string_view text) override;
    void StartRow(const char* const* attributes);
    void StartCell(const char* const* attributes);
    void EndCell();
    // At a row's start, a cell's start and a cell's end: no element of a cell is open, and no text
    // is wanted.
    void Restart(const Place& place);
    // The shared string that the value starting at `valueBegin` in the row's buffer points to;
    // throws when there is none.
    std::size_t SharedIndex(std::size_t valueBegin) const;
    [[noreturn]] void Fail(Fault fault, const std::string& what) const;
    [[noreturn]] void RefuseTooLong() const;

    // Reads what follows the rows, for the checksum.
    void FinishPart();

    ZipArchive& Zip_;
    const SharedStrings& Strings_;
    std::string Part_;
    XmlReader Reader_;
    std::string Text_;
    std::vector<Span> Cells_;
    std::size_t Columns_ = ColumnLimit;
    std::size_t RowNumber_ = 0;
    std::size_t RowCount_ = 0;
    Stage Stage_ = Stage::BeforeRows;
    bool RowReady_ = false;
    Place Place_;
    StringItems Inline_;
};
