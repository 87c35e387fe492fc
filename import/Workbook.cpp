#include "Workbook.h"

#include "ImportFailure.h"

#include <charconv>
#include <map>

namespace {

const std::string WorkbookPart = "xl/workbook.xml";
const std::string WorkbookRelations = "xl/_rels/workbook.xml.rels";
const std::string DefaultSharedStrings = "xl/sharedStrings.xml";

std::string_view Value(const char* attribute) {
    return attribute != nullptr ? std::string_view(attribute) : std::string_view();
}

// A relationship's target as a path in the archive: relative to the workbook's folder, or
// absolute from the package's root.
std::string PartPath(std::string_view target) {
    std::string path =
        target.starts_with('/') ? std::string(target.substr(1)) : "xl/" + std::string(target);
    std::vector<std::string> kept;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string step = path.substr(begin, end - begin);
        if (step == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (!step.empty() && step != ".") {
            kept.push_back(step);
        }
        begin = end + 1;
    }
    std::string joined;
    for (const std::string& step : kept) {
        joined += (joined.empty() ? "" : "/") + step;
    }
    return joined;
}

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

int HexValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

// Spreadsheet text writes a character that XML cannot hold, such as a control character, as
// _xHHHH_ (and a "_x" of its own as _x005F_x): the character it stands for, in UTF-8.
std::string Unescaped(std::string text) {
    std::size_t at = text.find("_x");
    if (at == std::string::npos) {
        return text;
    }
    std::string plain = text.substr(0, at);
    while (at < text.size()) {
        int value = 0;
        bool escape =
            at + 7 <= text.size() && text.compare(at, 2, "_x") == 0 && text[at + 6] == '_';
        for (std::size_t i = at + 2; escape && i < at + 6; ++i) {
            const int digit = HexValue(text[i]);
            escape = digit >= 0;
            value = value * 16 + digit;
        }
        if (!escape) {
            plain += text[at++];
            continue;
        }
        if (value < 0x80) {
            plain += static_cast<char>(value);
        } else if (value < 0x800) {
            plain += static_cast<char>(0xC0 | (value >> 6));
            plain += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            plain += static_cast<char>(0xE0 | (value >> 12));
            plain += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            plain += static_cast<char>(0x80 | (value & 0x3F));
        }
        at += 7;
    }
    return plain;
}

class RelationsHandler final : public XmlHandler {
public:
    std::map<std::string, std::string> Targets; // relationship id to target
    std::string SharedStrings = DefaultSharedStrings;

    void Start(std::string_view name, const char* const* attributes) override {
        if (name != "Relationship" ||
            Value(XmlReader::Attribute(attributes, "TargetMode")) == "External") {
            return;
        }
        const std::string_view target = Value(XmlReader::Attribute(attributes, "Target"));
        Targets[std::string(Value(XmlReader::Attribute(attributes, "Id")))] = target;
        if (Value(XmlReader::Attribute(attributes, "Type")).ends_with("/sharedStrings")) {
            SharedStrings = PartPath(target);
        }
    }
    void End(std::string_view) override {}
};

class SheetListHandler final : public XmlHandler {
public:
    explicit SheetListHandler(const std::map<std::string, std::string>& targets)
        : Targets_(targets) {}

    std::vector<Workbook::Sheet> Sheets;
    bool Uses1904 = false;

    void Start(std::string_view name, const char* const* attributes) override {
        if (name == "workbookPr") {
            const std::string_view date1904 = Value(XmlReader::Attribute(attributes, "date1904"));
            Uses1904 = date1904 == "1" || date1904 == "true";
        } else if (name == "sheet") {
            // The relationship's id is r:id, whatever its prefix is called.
            std::string_view id;
            for (const char* const* attribute = attributes; attribute[0] != nullptr;
                 attribute += 2) {
                const std::string_view qualified = attribute[0];
                if (qualified.find(':') != std::string_view::npos &&
                    XmlReader::LocalName(qualified) == "id") {
                    id = attribute[1];
                }
            }
            const auto target = Targets_.find(std::string(id));
            // Without relationships, the usual place of a sheet.
            const std::string part =
                target != Targets_.end()
                    ? PartPath(target->second)
                    : "xl/worksheets/sheet" + std::to_string(Sheets.size() + 1) + ".xml";
            Sheets.push_back({std::string(Value(XmlReader::Attribute(attributes, "name"))), part});
        }
    }
    void End(std::string_view) override {}

private:
    const std::map<std::string, std::string>& Targets_;
};

class SharedStringsHandler final : public XmlHandler {
public:
    explicit SharedStringsHandler(std::vector<std::string>& strings) : Strings_(strings) {}

    void Start(std::string_view name, const char* const* attributes) override {
        if (name == "sst") {
            // The count is the archive's word: it only sizes the table, up to a bound.
            std::size_t count = 0;
            const std::string_view given = Value(XmlReader::Attribute(attributes, "uniqueCount"));
            std::from_chars(given.data(), given.data() + given.size(), count);
            Strings_.reserve(std::min<std::size_t>(count, 1u << 20));
        } else if (name == "si") {
            InItem_ = true;
            Items_.Take();
        } else if (InItem_) {
            Items_.Start(name);
        }
    }
    void End(std::string_view name) override {
        if (name == "si") {
            Strings_.push_back(Items_.Take());
            InItem_ = false;
        } else if (InItem_) {
            Items_.End(name);
        }
    }
    void Text(std::string_view text) override { Items_.Text(text); }

private:
    std::vector<std::string>& Strings_;
    StringItems Items_;
    bool InItem_ = false;
};

} // namespace

void StringItems::Start(std::string_view name) {
    if (name == "rPh") {
        ++Phonetic_;
    } else if (name == "t" && Phonetic_ == 0) {
        Collecting_ = true;
    }
}

void StringItems::End(std::string_view name) {
    if (name == "rPh" && Phonetic_ > 0) {
        --Phonetic_;
    } else if (name == "t") {
        Collecting_ = false;
    }
}

void StringItems::Text(std::string_view text) {
    if (Collecting_) {
        Item_ += text;
    }
}

std::string StringItems::Take() {
    Collecting_ = false;
    Phonetic_ = 0;
    std::string item = Unescaped(std::move(Item_));
    Item_.clear();
    return item;
}

Workbook::Workbook(std::FILE* file, std::string name) : Zip_(file, std::move(name)) {
    if (!Zip_.Has(WorkbookPart)) {
        throw ImportFailure(Zip_.Name() + " : archive zip qui n'est pas un classeur Excel (.xlsx)");
    }
    ReadSheetList();
}

void Workbook::ReadSheetList() {
    RelationsHandler relations;
    if (Zip_.Has(WorkbookRelations)) {
        XmlReader(Zip_, WorkbookRelations, relations).ReadAll();
    }
    SheetListHandler sheets(relations.Targets);
    XmlReader(Zip_, WorkbookPart, sheets).ReadAll();
    Sheets_ = std::move(sheets.Sheets);
    Uses1904_ = sheets.Uses1904;
    if (Zip_.Has(relations.SharedStrings)) {
        SharedStringsHandler handler(SharedStrings_);
        XmlReader(Zip_, relations.SharedStrings, handler).ReadAll();
    }
}

Workbook::Rows::Rows(Workbook& workbook, const Sheet& sheet)
    : Workbook_(workbook), Part_(sheet.Part), Reader_(workbook.Zip_, sheet.Part, *this) {}

bool Workbook::Rows::Next(std::size_t columns) {
    Columns_ = std::min(columns, ColumnLimit);
    while (Ready_.empty() && !Done_ && Reader_.Step()) {
    }
    if (Ready_.empty()) {
        return false;
    }
    Number_ = Ready_.front().first;
    Current_ = std::move(Ready_.front().second);
    Ready_.pop_front();
    return true;
}

void Workbook::Rows::Fail(const std::string& what) const {
    throw ImportFailure(Workbook_.Name() + " : classeur endommagé : " + Part_ + ", ligne " +
                        std::to_string(RowNumber_) + " : " + what);
}

void Workbook::Rows::Start(std::string_view name, const char* const* attributes) {
    if (Done_) {
        return; // what follows the rows is not read
    }
    if (!InData_) {
        InData_ = name == "sheetData";
        return;
    }
    if (name == "row") {
        std::size_t number = 0;
        const std::string_view given = Value(XmlReader::Attribute(attributes, "r"));
        const auto parsed = std::from_chars(given.data(), given.data() + given.size(), number);
        RowNumber_ = parsed.ec == std::errc() && !given.empty() ? number : RowNumber_ + 1;
        Row_.clear();
        NextColumn_ = 0;
    } else if (name == "c") {
        const std::string_view reference = Value(XmlReader::Attribute(attributes, "r"));
        const long referenced = reference.empty() ? -1 : ColumnOf(reference);
        Column_ = referenced >= 0 ? static_cast<std::size_t>(referenced) : NextColumn_;
        if (Column_ >= ColumnLimit) {
            Fail("une cellule au-delà de la dernière colonne (XFD)");
        }
        NextColumn_ = Column_ + 1;
        Kept_ = Column_ < Columns_;
        Type_ = Value(XmlReader::Attribute(attributes, "t"));
        Value_.clear();
        Inline_.Take();
    } else if (!Kept_) {
        return;
    } else if (name == "is") {
        InInline_ = true;
    } else if (InInline_) {
        Inline_.Start(name);
    } else if (name == "v") {
        InValue_ = true;
    }
}

void Workbook::Rows::End(std::string_view name) {
    if (Done_ || !InData_) {
        return;
    }
    if (name == "sheetData") {
        Done_ = true;
    } else if (name == "row") {
        Ready_.emplace_back(RowNumber_, std::move(Row_));
        Row_.clear();
    } else if (name == "c") {
        if (!Kept_) {
            return;
        }
        Kept_ = false;
        std::string text;
        if (Type_ == "s") {
            std::size_t index = 0;
            const std::size_t begin = std::min(Value_.find_first_not_of(" \t\r\n"), Value_.size());
            const std::size_t end = Value_.find_last_not_of(" \t\r\n") + 1;
            const auto parsed = std::from_chars(Value_.data() + begin, Value_.data() + end, index);
            const std::vector<std::string>& strings = Workbook_.SharedStrings_;
            if (begin >= end || parsed.ec != std::errc() || parsed.ptr != Value_.data() + end ||
                index >= strings.size()) {
                Fail("une cellule renvoie à un texte qui n'existe pas");
            }
            text = strings[index];
        } else if (Type_ == "inlineStr") {
            text = Inline_.Take();
        } else {
            text = std::move(Value_);
        }
        if (Row_.size() <= Column_) {
            Row_.resize(Column_ + 1);
        }
        Row_[Column_] = std::move(text);
    } else if (name == "is") {
        InInline_ = false;
    } else if (InInline_) {
        Inline_.End(name);
    } else if (name == "v") {
        InValue_ = false;
    }
}

void Workbook::Rows::Text(std::string_view text) {
    if (InInline_) {
        Inline_.Text(text);
    } else if (InValue_) {
        Value_ += text;
    }
}
