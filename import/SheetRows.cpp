#include "SheetRows.h"

#include "ImportFailure.h"
#include "SharedStrings.h"
#include "Workbook.h"

#include <algorithm>
#include <charconv>

namespace {

// The column of a reference such as "AB12", 0 for A, or -1 when it has none.
long ColumnOf(std::string_view reference) {
    long column = 0;
    std::size_t letters = 0;
    while (letters < reference.size() && reference[letters] >= 'A' && reference[letters] <= 'Z') {
        column = column * 26 + (reference[letters] - 'A' + 1);
        if (++letters > 3) {
            return -1;
        }
    }
    return letters == 0 ? -1 : column - 1;
}

} // namespace

SheetRows::SheetRows(Workbook& workbook, const PackageParts::Sheet& sheet)
    : Strings_(workbook.Strings_), Zip_(workbook.Zip_), Name_(workbook.Name()), Part_(sheet.Part),
      Reader_(workbook.Zip_, sheet.Part, *this) {
    // Text is only read inside the cells kept.
    Reader_.WantText(false);
}

bool SheetRows::Next(std::size_t columns) {
    Columns_ = std::min(columns, ColumnLimit);
    RowReady_ = false;
    while (!RowReady_ && !Done_ && Reader_.Step()) {
    }
    if (!RowReady_) {
        if (!PartRead_) {
            FinishPart();
            PartRead_ = true;
        }
        Done_ = true;
        Cells_.clear();
        Text_.clear();
        return false;
    }
    Number_ = RowNumber_;
    return true;
}

void SheetRows::FinishPart() {
    if (!Zip_.ReadToEnd(TailLimit)) {
        throw ImportFailure(Name_ + " : classeur refusé : " + Part_ + " a plus de " +
                            std::to_string(TailLimit >> 20) + " Mio après ses lignes");
    }
}

void SheetRows::Fail(Fault fault, const std::string& what) const {
    throw ImportFailure(
        Name_ + (fault == Fault::Damaged ? " : classeur endommagé : " : " : classeur refusé : ") +
        Part_ + ", ligne " + std::to_string(RowNumber_) + " : " + what);
}

void SheetRows::RefuseTooLong() const {
    Fail(Fault::Refused, "une cellule de plus de " + Grouped(StringItems::CellLimit) +
                             " caractères, la limite d'une cellule");
}

void SheetRows::Start(std::string_view name, const char* const* attributes) {
    if (Done_) {
        return; // what follows the rows is not read
    }
    if (!InData_) {
        InData_ = name == "sheetData";
        return;
    }
    if (name == "c") {
        StartCell(attributes);
    } else if (name == "row") {
        StartRow(attributes);
    } else if (!Kept_) {
        return;
    } else if (name == "is") {
        InInline_ = true;
        Reader_.WantText(Kind_ == Kind::Inline);
    } else if (InInline_) {
        Inline_.Start(name);
    } else if (name == "v") {
        InValue_ = Kind_ != Kind::Inline;
        HasValue_ = HasValue_ || InValue_;
        Reader_.WantText(InValue_);
    }
}

void SheetRows::StartRow(const char* const* attributes) {
    std::size_t number = 0;
    const char* given = XmlReader::Attribute(attributes, "r");
    const std::string_view text = given != nullptr ? std::string_view(given) : std::string_view();
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    RowNumber_ = parsed.ec == std::errc() && !text.empty() ? number : RowNumber_ + 1;
    if (RowNumber_ > RowLimit || ++RowCount_ > RowLimit) {
        Fail(Fault::Damaged, "une ligne au-delà de la dernière (" + Grouped(RowLimit) + ")");
    }
    Cells_.clear();
    // A row of long texts leaves no large buffer behind it for the rows after it.
    if (Text_.capacity() > LargeRowText) {
        std::string().swap(Text_);
    }
    Text_.clear();
    NextColumn_ = 0;
    Kept_ = false;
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
    Column_ = referenced >= 0 ? static_cast<std::size_t>(referenced) : NextColumn_;
    if (Column_ >= ColumnLimit) {
        Fail(Fault::Damaged, "une cellule au-delà de la dernière colonne (XFD)");
    }
    NextColumn_ = Column_ + 1;
    Kept_ = Column_ < Columns_;
    if (!Kept_) {
        return;
    }
    Kind_ = type == "s"           ? Kind::Shared
            : type == "inlineStr" ? Kind::Inline
            : type == "str"       ? Kind::FormulaText
                                  : Kind::Value;
    CellBegin_ = Text_.size();
    HasValue_ = false;
    if (Kind_ == Kind::Inline) {
        Inline_.Begin(Text_);
    }
}

void SheetRows::End(std::string_view name) {
    if (Done_ || !InData_) {
        return;
    }
    if (name == "c") {
        if (Kept_) {
            EndCell();
        }
    } else if (name == "row") {
        RowReady_ = true;
        Kept_ = false;
        Reader_.Pause();
    } else if (name == "sheetData") {
        Done_ = true;
        Reader_.Pause();
    } else if (!Kept_) {
        return;
    } else if (name == "is") {
        InInline_ = false;
        Reader_.WantText(false);
    } else if (InInline_) {
        Inline_.End(name);
    } else if (name == "v") {
        InValue_ = false;
        Reader_.WantText(false);
    }
}

void SheetRows::EndCell() {
    Kept_ = false;
    InValue_ = false;
    InInline_ = false;
    Reader_.WantText(false);
    Span cell;
    if (Kind_ == Kind::Shared && !HasValue_) {
        // The format lets a cell of a shared string hold none: it is empty.
        cell = {nullptr, static_cast<std::uint32_t>(CellBegin_), 0};
    } else if (Kind_ == Kind::Shared) {
        const std::string_view text = Strings_.Text(SharedIndex());
        Text_.resize(CellBegin_);
        cell = {text.data(), 0, static_cast<std::uint32_t>(text.size())};
    } else {
        std::size_t size = Kind_ == Kind::Inline ? Inline_.Finish() : Text_.size() - CellBegin_;
        if (Kind_ == Kind::FormulaText) {
            size = StringItems::Unescape(Text_.data() + CellBegin_, size);
            Text_.resize(CellBegin_ + size);
        }
        const std::string_view text(Text_.data() + CellBegin_, size);
        if (!StringItems::FitsInACell(text)) {
            RefuseTooLong();
        }
        cell = {nullptr, static_cast<std::uint32_t>(CellBegin_), static_cast<std::uint32_t>(size)};
    }
    // Cells mostly come in the order of their columns.
    if (Cells_.size() == Column_) {
        Cells_.push_back(cell);
        return;
    }
    if (Cells_.size() < Column_) {
        Cells_.resize(Column_ + 1);
    }
    Cells_[Column_] = cell;
}

std::size_t SheetRows::SharedIndex() const {
    const std::string_view value = std::string_view(Text_).substr(CellBegin_);
    // Digits alone, as every writer gives them, are read at once.
    std::size_t index = 0;
    bool digits = !value.empty() && value.size() <= 9;
    for (std::size_t i = 0; digits && i < value.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(value[i]) - unsigned{'0'};
        digits = digit <= 9;
        index = index * 10 + digit;
    }
    if (digits && index < Strings_.Count()) {
        return index;
    }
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
    if (!Kept_ || (!InValue_ && !(InInline_ && Inline_.Collecting()))) {
        return;
    }
    // Checked before the text is added, so that neither the cell nor the row grows past its
    // bound.
    if (Text_.size() - CellBegin_ + text.size() > StringItems::WrittenLimit) {
        RefuseTooLong();
    }
    if (Text_.size() + text.size() > RowTextLimit) {
        Fail(Fault::Refused,
             "plus de " + std::to_string(RowTextLimit >> 20) + " Mio de texte dans une ligne");
    }
    if (InInline_) {
        Inline_.Text(text);
    } else {
        Text_.append(text);
    }
}
