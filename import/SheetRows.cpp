/*
 * Turns one sheet part into rows on demand, driven by the XML reader's callbacks. Next steps the
 * reader until End sees a row close and pauses it. Start, End and Text track how far the part has
 * been read and the Place of the cell under way. Only a kept cell asks the reader for text, which
 * goes into the row buffer Text_. EndCell turns that text into a Span, either through
 * SharedStrings or in place, and stores it at its column. Once the rows run out, FinishPart reads
 * the rest of the part for its checksum, and every error goes through Fail.
 */
#include "SheetRows.h"

#include "ImportFailure.h"
#include "SharedStrings.h"
#include "ZipArchive.h"

#include <algorithm>
#include <charconv>

namespace {

// The column of a reference such as "AB12", 0 for A, or -1 when it has none.
long ColumnOf(std::string_view reference) {
    // Letters are summed one-based, so "A" and "AA" differ: "AB12" gives 1, then 1*26+2 = 28,
    // returned as 27; the digits are never read.
    long column = 0;
    std::size_t letters = 0;
    while (letters < reference.size() && reference[letters] >= 'A' && reference[letters] <= 'Z') {
        column = column * 26 + (reference[letters] - 'A' + 1);
        // A fourth letter gives -1. Three letters can still pass XFD, which StartCell refuses
        // against ColumnLimit.
        if (++letters > 3) {
            return -1;
        }
    }
    // Lowercase letters or a leading digit give -1, and the cell then takes its place in the row.
    return letters == 0 ? -1 : column - 1;
}

} // namespace

SheetRows::SheetRows(ZipArchive& zip, const SharedStrings& strings, const std::string& part)
    : Zip_(zip), Strings_(strings), Part_(part), Reader_(zip, part, *this) {
    // Text is only read inside the cells kept.
    Reader_.WantText(false);
}

bool SheetRows::Next(std::size_t columns) {
    Columns_ = std::min(columns, ColumnLimit);
    RowReady_ = false;
    // All the work is in the callbacks; a stage past Rows stops the stepping, so nothing after
    // sheetData is parsed by element.
    while (!RowReady_ && Stage_ <= Stage::Rows && Reader_.Step()) {
    }
    if (!RowReady_) {
        // Only the first false call reads the tail. At Stage::Read later calls step nothing and
        // return false again.
        if (Stage_ != Stage::Read) {
            FinishPart();
            Stage_ = Stage::Read;
        }
        // After the last row, Width is 0 and every Cell is empty.
        Cells_.clear();
        Text_.clear();
        return false;
    }
    return true;
}

void SheetRows::FinishPart() {
    if (!Zip_.ReadToEnd(TailLimit)) {
        throw ImportFailure(Zip_.Name() + " : classeur refusé : " + Part_ + " a plus de " +
                            std::to_string(TailLimit >> 20) + " Mio après ses lignes");
    }
}

// RowNumber_ is the last row started, 0 before the first.
void SheetRows::Fail(Fault fault, const std::string& what) const {
    throw ImportFailure(
        Zip_.Name() +
        (fault == Fault::Damaged ? " : classeur endommagé : " : " : classeur refusé : ") + Part_ +
        ", ligne " + std::to_string(RowNumber_) + " : " + what);
}

void SheetRows::RefuseTooLong() const {
    Fail(Fault::Refused, "une cellule de plus de " + Grouped(StringItems::CellLimit) +
                             " caractères, la limite d'une cellule");
}

void SheetRows::Start(std::string_view name, const char* const* attributes) {
    if (Stage_ == Stage::BeforeRows) {
        // Every element before sheetData is skipped; sheetData's own start moves the stage to
        // Rows.
        Stage_ = name == "sheetData" ? Stage::Rows : Stage::BeforeRows;
        return;
    }
    if (Stage_ != Stage::Rows) {
        return; // what follows the rows is not read
    }
    // Cell and row starts are handled even when no cell is kept; the elements inside a cell only
    // when it is.
    if (name == "c") {
        StartCell(attributes);
    } else if (name == "row") {
        StartRow(attributes);
    } else if (!Place_.Kept) {
        return;
    } else if (name == "is") {
        Place_.InInline = true;
        Reader_.WantText(Place_.Type == Kind::Inline);
    } else if (Place_.InInline) {
        Inline_.Start(name);
    } else if (name == "v") {
        // A v inside an inline cell is ignored. HasValue records that a shared cell had a v, even
        // an empty one.
        Place_.InValue = Place_.Type != Kind::Inline;
        Place_.HasValue = Place_.HasValue || Place_.InValue;
        Reader_.WantText(Place_.InValue);
    }
}

void SheetRows::StartRow(const char* const* attributes) {
    std::size_t number = 0;
    const char* given = XmlReader::Attribute(attributes, "r");
    const std::string_view text = given != nullptr ? std::string_view(given) : std::string_view();
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    // A missing or unreadable r takes the number after the previous row: r="5" then no r gives 6.
    RowNumber_ = parsed.ec == std::errc() && !text.empty() ? number : RowNumber_ + 1;
    // RowCount_ bounds the count too, as r values may repeat or go back.
    if (RowNumber_ > RowLimit || ++RowCount_ > RowLimit) {
        Fail(Fault::Damaged, "une ligne au-delà de la dernière (" + Grouped(RowLimit) + ")");
    }
    Cells_.clear();
    // A row of long texts leaves no large buffer behind it for the rows after it.
    if (Text_.capacity() > LargeRowText) {
        // Swapping with an empty string gives the capacity back; clear alone would keep it.
        std::string().swap(Text_);
    }
    Text_.clear();
    Restart(Place());
}

void SheetRows::Restart(const Place& place) {
    Place_ = place;
    Reader_.WantText(false);
}

void SheetRows::StartCell(const char* const* attributes) {
    std::string_view reference;
    std::string_view type;
    for (; attributes[0] != nullptr; attributes += 2) {
        const std::string_view name = XmlReader::LocalName(attributes[0]);
        if (name == "r") {
            reference = XmlReader::ShortText(attributes[1]);
        } else if (name == "t") {
            type = XmlReader::ShortText(attributes[1]);
        }
    }
    const long referenced = reference.empty() ? -1 : ColumnOf(reference);
    const std::size_t column =
        referenced >= 0 ? static_cast<std::size_t>(referenced) : Place_.NextColumn;
    if (column >= ColumnLimit) {
        Fail(Fault::Damaged, "une cellule au-delà de la dernière colonne (XFD)");
    }
    // A cell past the columns asked for is dropped, but NextColumn still moves past it, so a
    // following cell without a reference lands in the right column.
    if (column >= Columns_) {
        Restart(Place{column + 1});
        return;
    }
    const Kind kind = type == "s"           ? Kind::Shared
                      : type == "inlineStr" ? Kind::Inline
                      : type == "str"       ? Kind::FormulaText
                                            : Kind::Value;
    // The row's text is bounded far below 4 GB.
    Restart(Place{column + 1, static_cast<std::uint32_t>(Text_.size()), kind, true});
    if (kind == Kind::Inline) {
        Inline_.Begin(Text_);
    }
}

void SheetRows::End(std::string_view name) {
    if (Stage_ != Stage::Rows) {
        return;
    }
    if (name == "c") {
        if (Place_.Kept) {
            EndCell();
        }
    } else if (name == "row") {
        RowReady_ = true;
        Reader_.Pause();
    } else if (name == "sheetData") {
        Stage_ = Stage::AfterRows;
        Reader_.Pause();
    } else if (!Place_.Kept) {
        return;
    } else if (name == "is") {
        Place_.InInline = false;
        Reader_.WantText(false);
    } else if (Place_.InInline) {
        Inline_.End(name);
    } else if (name == "v") {
        Place_.InValue = false;
        Reader_.WantText(false);
    }
}

void SheetRows::EndCell() {
    // ended refers to Place_ itself, so the column is taken from it before Restart overwrites it.
    const Place& ended = Place_;
    Span cell;
    if (ended.Type == Kind::Shared && !ended.HasValue) {
        // The format lets a cell of a shared string hold none: it is empty.
        cell = {nullptr, ended.Begin, 0};
    } else if (ended.Type == Kind::Shared) {
        const std::string_view text = Strings_.Text(SharedIndex(ended.Begin));
        // The index's digits are cut back off the buffer once read; the Span points into the
        // shared strings instead.
        Text_.resize(ended.Begin);
        cell = {text.data(), 0, static_cast<std::uint32_t>(text.size())};
    } else {
        std::size_t size =
            ended.Type == Kind::Inline ? Inline_.Finish() : Text_.size() - ended.Begin;
        if (ended.Type == Kind::FormulaText) {
            size = StringItems::Unescape(Text_.data() + ended.Begin, size);
            Text_.resize(ended.Begin + size);
        }
        const std::string_view text(Text_.data() + ended.Begin, size);
        // Checked after unescaping, in UTF-16 units, as the format counts them.
        if (!StringItems::FitsInACell(text)) {
            RefuseTooLong();
        }
        cell = {nullptr, ended.Begin, static_cast<std::uint32_t>(size)};
    }
    const std::size_t column = ended.NextColumn - 1;
    Restart(Place{ended.NextColumn});
    // Cells mostly come in the order of their columns.
    if (Cells_.size() == column) {
        Cells_.push_back(cell);
        return;
    }
    // A gap is filled with empty Spans: cells at A then D give size 1, resized to 4, with B and C
    // empty. A lower or repeated column overwrites in place.
    if (Cells_.size() < column) {
        Cells_.resize(column + 1);
    }
    Cells_[column] = cell;
}

std::size_t SheetRows::SharedIndex(std::size_t valueBegin) const {
    const std::string_view value = std::string_view(Text_).substr(valueBegin);
    // Digits alone, as every writer gives them, are read at once.
    std::size_t index = 0;
    // Nine digits cannot overflow. For a byte below '0' the unsigned subtraction wraps past 9 and
    // ends the fast path.
    bool digits = !value.empty() && value.size() <= 9;
    for (std::size_t i = 0; digits && i < value.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(value[i]) - unsigned{'0'};
        digits = digit <= 9;
        index = index * 10 + digit;
    }
    if (digits && index < Strings_.Count()) {
        return index;
    }
    // XML whitespace around the number is allowed: "  12 " reads positions 2 to 4. All whitespace
    // gives begin = size and end = 0, which fails.
    const std::size_t begin = std::min(value.find_first_not_of(" \t\r\n"), value.size());
    const std::size_t end = value.find_last_not_of(" \t\r\n") + 1;
    const auto parsed = std::from_chars(value.data() + begin, value.data() + end, index);
    if (begin >= end || parsed.ec != std::errc() || parsed.ptr != value.data() + end ||
        index >= Strings_.Count()) {
        Fail(Fault::Damaged, "une cellule renvoie à un texte qui n'existe pas");
    }
    return index;
}

void SheetRows::Text(std::string_view text) {
    // Text outside a kept v or an inline string's collecting t is dropped, such as a phonetic
    // guide's.
    if (!Place_.Kept || (!Place_.InValue && !(Place_.InInline && Inline_.Collecting()))) {
        return;
    }
    // Checked before the text is added, so that neither the cell nor the row grows past its
    // bound.
    if (Text_.size() - Place_.Begin + text.size() > StringItems::WrittenLimit) {
        RefuseTooLong();
    }
    if (Text_.size() + text.size() > RowTextLimit) {
        Fail(Fault::Refused,
             "plus de " + std::to_string(RowTextLimit >> 20) + " Mio de texte dans une ligne");
    }
    if (Place_.InInline) {
        Inline_.Text(text);
    } else {
        Text_.append(text);
    }
}
