#include "ProcedureList.h"

#include "CodeSet.h"
#include "ImportArguments.h"
#include "ImportFailure.h"
#include "SheetRows.h"

#include "Ansi.h"
#include "OptionReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace {

using Ansi::IsAsciiCapital;
using Ansi::IsAsciiDigit;

using namespace std::chrono;

constexpr std::string_view CodeTitle = "Code à 7 caractères (et extension PMSI)";
constexpr std::string_view TextTitle = "Texte : titre-libellés-notes";
constexpr std::string_view KindTitle = "Typo ligne libellé";
constexpr std::string_view StartTitle = "Date de début de validité";
constexpr std::string_view EndTitle = "Date de fin de validité";
// Where a label row's code also stands, and its PMSI extension alone: some years leave the code
// column of a few acts in force empty.
constexpr std::string_view FirstCodeTitle = "Subdivision (titres) / Code à 7 caractères (libellés)";
constexpr std::string_view ExtensionTitle = "Extension PMSI";
// For the fiche: what a note row names, and two texts of a label row.
constexpr std::string_view NamedTitle = "Subdivision / Code toutes lignes";
constexpr std::string_view HintTitle = "Consigne de codage pour le PMSI";
constexpr std::string_view HasTitle = "Informations complémentaires avis HAS";

constexpr std::string_view NoBreakSpace = "\xC2\xA0";

bool IsBlank(char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Codes, kinds and dates may come with spaces, no-break spaces or a line feed around them.
std::string_view Trimmed(std::string_view cell) {
    for (;;) {
        if (!cell.empty() && IsBlank(cell.front())) {
            cell.remove_prefix(1);
        } else if (cell.starts_with(NoBreakSpace)) {
            cell.remove_prefix(NoBreakSpace.size());
        } else {
            break;
        }
    }
    for (;;) {
        if (!cell.empty() && IsBlank(cell.back())) {
            cell.remove_suffix(1);
        } else if (cell.ends_with(NoBreakSpace)) {
            cell.remove_suffix(NoBreakSpace.size());
        } else {
            break;
        }
    }
    return cell;
}

// A title in Windows-1252 capitals with its runs of blanks made one space, and none at its ends.
std::string Folded(std::string_view title) {
    std::string folded;
    for (const char byte : Ansi::FromUtf8(title)) {
        if (IsBlank(byte) || byte == '\xA0') {
            if (!folded.empty() && folded.back() != ' ') {
                folded += ' ';
            }
        } else {
            folded += static_cast<char>(Ansi::UpperCase(static_cast<unsigned char>(byte)));
        }
    }
    if (!folded.empty() && folded.back() == ' ') {
        folded.pop_back();
    }
    return folded;
}

struct Columns {
    std::size_t Code = 0;
    std::size_t Text = 0;
    std::size_t Kind = 0;
    std::optional<std::size_t> Start;
    std::optional<std::size_t> End;
    std::optional<std::size_t> FirstCode;
    std::optional<std::size_t> Extension;
    std::optional<std::size_t> Named;
    std::optional<std::size_t> Hint;
    std::optional<std::size_t> Has;

    std::size_t Count() const {
        return std::max({Code, Text, Kind, Start.value_or(0), End.value_or(0),
                         FirstCode.value_or(0), Extension.value_or(0), Named.value_or(0),
                         Hint.value_or(0), Has.value_or(0)}) +
               1;
    }
};

std::optional<Columns> FindColumns(const SheetRows& titles) {
    std::optional<std::size_t> code, text, kind, start, end, firstCode, extension, named, hint, has;
    for (std::size_t i = 0; i < titles.Width(); ++i) {
        // The first column of a title is the one used.
        const auto take = [&](std::optional<std::size_t>& column, std::string_view wanted) {
            if (!column && ProcedureList::IsTitle(titles.Cell(i), wanted)) {
                column = i;
            }
        };
        take(code, CodeTitle);
        take(text, TextTitle);
        take(kind, KindTitle);
        take(start, StartTitle);
        take(end, EndTitle);
        take(firstCode, FirstCodeTitle);
        take(extension, ExtensionTitle);
        take(named, NamedTitle);
        take(hint, HintTitle);
        take(has, HasTitle);
    }
    if (!code || !text || !kind) {
        return std::nullopt;
    }
    return Columns{*code, *text, *kind, start, end, firstCode, extension, named, hint, has};
}

// A spreadsheet makes a number of an extension typed -01: AHLA002-1 is AHLA002-01.
std::string WithTwoDigitExtension(std::string_view code) {
    std::string whole(code);
    if (whole.size() == 9 && whole[7] == '-' && IsAsciiDigit(whole[8])) {
        whole.insert(8, 1, '0');
    }
    return whole;
}

// An act's code from the first column and the extension column, for a row whose code column is
// empty: the seven characters, then the extension unless the first column already has it.
std::string CodeFromFirstColumn(std::string_view first, std::string_view extension) {
    std::string code = WithTwoDigitExtension(first);
    std::string dashed(extension);
    // ATIH writes the extension with its dash (-01); a bare 01, or the number 1 or -1 that a
    // spreadsheet makes of it, is the same.
    const std::string_view digits = extension.starts_with('-') ? extension.substr(1) : extension;
    if (!digits.empty() && digits.size() <= 2 &&
        std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) {
        dashed = (digits.size() == 1 ? "-0" : "-") + std::string(digits);
    }
    if (!dashed.empty() && !code.ends_with(dashed)) {
        code += dashed;
    }
    return code;
}

// One date written in a text, as the period it names: a day, a month or a year.
struct WrittenDate {
    sys_days First;
    sys_days Last;
    int Precision = 0; // a year 0, a month 1, a day 2
};

using BadDay = ProcedureList::BadDay;

// ASCII's letters, and any byte of UTF-8's other characters, for an accented letter.
bool IsLetter(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           static_cast<unsigned char>(byte) >= 0x80;
}

constexpr std::string_view MonthNames[] = {"JANVIER",   "FEVRIER", "MARS",     "AVRIL",
                                           "MAI",       "JUIN",    "JUILLET",  "AOUT",
                                           "SEPTEMBRE", "OCTOBRE", "NOVEMBRE", "DECEMBRE"};

// The month a French word names, with or without its accents and capitals.
std::optional<unsigned> MonthNamed(std::string_view word) {
    const std::string folded = Ansi::FoldedAccents(Ansi::UpperCased(Ansi::FromUtf8(word)));
    for (unsigned i = 0; i < 12; ++i) {
        if (folded == MonthNames[i]) {
            return i + 1;
        }
    }
    return std::nullopt;
}

// Reads the dates of a text, all of whose digits must belong to one. A date's numbers are runs
// of digits, told apart by the few separators that dates are written with.
class DateText {
public:
    explicit DateText(std::string_view text) : Text_(text) {
        for (std::size_t at = 0; at < text.size();) {
            if (!IsAsciiDigit(text[at])) {
                ++at;
                continue;
            }
            Run run{at, at, 0};
            for (; run.End < text.size() && IsAsciiDigit(text[run.End]); ++run.End) {
                if (run.End - run.Begin < 5) {
                    run.Value = run.Value * 10 + (text[run.End] - '0');
                }
            }
            at = run.End;
            Runs_.push_back(run);
        }
    }

    bool HasDigits() const { return !Runs_.empty(); }
    // Whether the text is a year (2017) or a month (03.2021), which would also read as numbers.
    bool IsYearOrMonth() const {
        if (Runs_.empty() || Runs_.front().Begin != 0 || Runs_.back().End != Text_.size()) {
            return false;
        }
        return (Runs_.size() == 1 && IsYear(Runs_[0])) ||
               (Runs_.size() == 2 && Runs_[0].Size() <= 2 && Separator(0) == '.' &&
                IsYear(Runs_[1]));
    }

    // Throws BadDay when a run of digits belongs to no date.
    std::vector<WrittenDate> Dates() const {
        std::vector<WrittenDate> dates;
        for (std::size_t k = 0; k < Runs_.size();) {
            const std::size_t used = DateAt(k, dates);
            if (used == 0) {
                throw BadDay(BadDay::Fault::Unreadable, std::string(Text_));
            }
            k += used;
        }
        return dates;
    }

private:
    struct Run {
        std::size_t Begin;
        std::size_t End;
        int Value; // of its first five digits, enough to tell a year from no year
        std::size_t Size() const { return End - Begin; }
    };

    // Between two runs, the separator of a date's numbers: '/', '.', '-', or ' ' for blanks.
    char Separator(std::size_t k) const {
        std::string_view between = Text_.substr(Runs_[k].End, Runs_[k + 1].Begin - Runs_[k].End);
        if (between.size() == 1 && (between == "/" || between == "." || between == "-")) {
            return between.front();
        }
        return !between.empty() && Trimmed(between).empty() ? ' ' : '\0';
    }

    // The month named by the word that comes just before run k, blanks aside, and where that
    // word begins; the word must not reach back into run k-1.
    std::optional<std::pair<unsigned, std::size_t>> MonthBefore(std::size_t k) const {
        const std::size_t floor = k > 0 ? Runs_[k - 1].End : 0;
        const std::string_view word = Trimmed(Text_.substr(floor, Runs_[k].Begin - floor));
        std::size_t start = word.size();
        while (start > 0 && IsLetter(word[start - 1]) &&
               !word.substr(0, start).ends_with(NoBreakSpace)) {
            --start;
        }
        const std::optional<unsigned> month = MonthNamed(word.substr(start));
        if (!month) {
            return std::nullopt;
        }
        return std::pair{*month, static_cast<std::size_t>(word.data() + start - Text_.data())};
    }

    static bool IsYear(const Run& run) {
        return run.Size() == 4 && run.Value >= 1800 && run.Value <= 2999;
    }

    WrittenDate Whole(int yearNumber, unsigned monthNumber, unsigned dayNumber) const {
        const year_month_day date{year(yearNumber), month(monthNumber), day(dayNumber)};
        if (!date.ok()) {
            throw BadDay(BadDay::Fault::Impossible, std::string(Text_));
        }
        return {sys_days(date), sys_days(date), 2};
    }

    WrittenDate Month(int yearNumber, unsigned monthNumber) const {
        if (monthNumber < 1 || monthNumber > 12) {
            throw BadDay(BadDay::Fault::Impossible, std::string(Text_));
        }
        const year_month named = year(yearNumber) / month(monthNumber);
        return {sys_days(named / 1), sys_days(named / last), 1};
    }

    // Adds the date that begins at run k and says how many runs it takes, or 0.
    std::size_t DateAt(std::size_t k, std::vector<WrittenDate>& dates) const {
        const Run& first = Runs_[k];
        const auto small = [](const Run& run) { return run.Size() <= 2; };
        if (k + 2 < Runs_.size() && Separator(k) != '\0' && Separator(k) == Separator(k + 1)) {
            const Run& second = Runs_[k + 1];
            const Run& third = Runs_[k + 2];
            if (small(first) && small(second) && IsYear(third)) {
                dates.push_back(Whole(third.Value, static_cast<unsigned>(second.Value),
                                      static_cast<unsigned>(first.Value)));
                return 3;
            }
            if (IsYear(first) && small(second) && small(third)) {
                dates.push_back(Whole(first.Value, static_cast<unsigned>(second.Value),
                                      static_cast<unsigned>(third.Value)));
                return 3;
            }
        }
        if (k + 1 < Runs_.size()) {
            const Run& second = Runs_[k + 1];
            const char separator = Separator(k);
            if (small(first) && IsYear(second)) {
                // 15 mars 2026, 1er mars 2026
                if (const auto named = MonthBefore(k + 1)) {
                    std::string_view between = Text_.substr(first.End, named->second - first.End);
                    if (between.starts_with("er") || between.starts_with("ER")) {
                        between.remove_prefix(2);
                    }
                    if (!between.empty() && Trimmed(between).empty()) {
                        dates.push_back(
                            Whole(second.Value, named->first, static_cast<unsigned>(first.Value)));
                        return 2;
                    }
                }
                if (separator == '/' || separator == '.' || separator == '-') {
                    dates.push_back(Month(second.Value, static_cast<unsigned>(first.Value)));
                    return 2;
                }
            }
            if (IsYear(first) && small(second) &&
                (separator == '/' || separator == '.' || separator == '-')) {
                dates.push_back(Month(first.Value, static_cast<unsigned>(second.Value)));
                return 2;
            }
        }
        if (IsYear(first)) {
            if (const auto named = MonthBefore(k)) {
                dates.push_back(Month(first.Value, named->first));
            } else {
                dates.push_back({sys_days(year(first.Value) / January / 1),
                                 sys_days(year(first.Value) / December / 31), 0});
            }
            return 1;
        }
        return 0;
    }

    std::string_view Text_;
    std::vector<Run> Runs_;
};

// A cell's text in a message: on one line, and short, whatever the cell holds.
std::string Shown(std::string_view text) {
    constexpr std::size_t Longest = 60;
    if (text.size() <= Longest) {
        return Printable(text);
    }
    std::size_t cut = Longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut; // not inside a character
    }
    return Printable(text.substr(0, cut)) + "…";
}

// The largest day number Excel has: 31 December 9999.
constexpr double LastDayNumber = 2958465;

std::optional<sys_days> DayNumber(std::string_view text, bool uses1904) {
    double number = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
        !std::isfinite(number) || number < 0 || number > LastDayNumber) {
        return std::nullopt;
    }
    const auto count = days(static_cast<long>(std::floor(number)));
    if (uses1904) {
        return sys_days(1904y / January / 1) + count;
    }
    // Excel counts a 29 February 1900 that never was, day 60: the days after it lie one
    // further from the first day than their number says.
    return count.count() >= 61 ? sys_days(1899y / December / 30) + count
                               : sys_days(1899y / December / 31) + count;
}

// A text of the workbook as the fiche shows it: each line trimmed and its runs of blanks made
// one space, empty lines left out, or all on one line. Controls become spaces, as nothing of a
// cell may act on what shows it.
enum class Shape { Lines, OneLine };

std::string FicheText(std::string_view cell, Shape shape) {
    std::string text;
    text.reserve(cell.size());
    enum class Gap { None, Space, Line };
    Gap gap = Gap::None; // what comes before the next character, if it is not the first
    const auto append = [&](std::string_view piece) {
        if (!text.empty() && gap != Gap::None) {
            text += gap == Gap::Line ? '\n' : ' ';
        }
        gap = Gap::None;
        text.append(piece);
    };
    const auto plain = [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value > ' ' && value != 0x7F && value != 0xC2;
    };
    for (std::size_t i = 0; i < cell.size();) {
        const std::size_t run =
            std::find_if_not(cell.begin() + i, cell.end(), plain) - cell.begin();
        if (run > i) {
            append(cell.substr(i, run - i));
            i = run;
            continue;
        }
        const auto byte = static_cast<unsigned char>(cell[i]);
        if (byte == '\n' || byte == '\r') {
            gap = shape == Shape::Lines ? Gap::Line : std::max(gap, Gap::Space);
            ++i;
        } else if (byte == 0xC2 && i + 1 < cell.size() &&
                   static_cast<unsigned char>(cell[i + 1]) > 0xA0) {
            append(cell.substr(i, 2));
            i += 2;
        } else {
            // Blanks, controls, and Latin-1's controls and no-break space (U+0080 to U+00A0).
            gap = std::max(gap, Gap::Space);
            i += byte == 0xC2 && i + 1 < cell.size() ? 2 : 1;
        }
    }
    return text;
}

// A title's number as its T row's first column writes it (01, 01.01 to 01.01.01.01): a pair of
// digits, then up to three more after a dot. The column "Subdivision / Code toutes lignes" writes
// a chapter as a number (1 for 01), which the title's note rows name it by.
std::string TitleNumber(std::string_view cell) {
    const std::string_view number = Trimmed(cell);
    if (number.size() == 1 && IsAsciiDigit(number[0])) {
        return std::string{'0', number[0]};
    }
    return std::string(number);
}

bool IsTitleNumber(std::string_view number) {
    if (number.size() < 2 || number.size() > 11 || number.size() % 3 != 2) {
        return false;
    }
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (i % 3 == 2 ? number[i] != '.' : !IsAsciiDigit(number[i])) {
            return false;
        }
    }
    return true;
}

using FicheParts = ProcedureList::FicheParts;

// Gathers the fiche's parts as the list's rows come, and hands them once it has been read. A
// note goes to its title or act as it comes, or waits for a title or an act of its name that
// comes later, so that each one's notes are in the list's order.
class ListFiche {
public:
    ListFiche(const Columns& columns, const std::string& where)
        : Columns_(columns), Where_(where) {}

    void Title(const SheetRows& rows) {
        std::string number;
        if (Columns_.FirstCode) {
            number = TitleNumber(rows.Cell(*Columns_.FirstCode));
        }
        if (number.empty() && Columns_.Named) {
            number = TitleNumber(rows.Cell(*Columns_.Named));
        }
        if (!IsTitleNumber(number)) {
            return;
        }
        // The titles above it are those whose number begins its own.
        while (!Place_.empty() && !number.starts_with(Place_.back() + ".")) {
            Place_.pop_back();
        }
        Place_.push_back(number);
        Current_ = Row::Title;
        if (const auto found = TitleIndex_.find(number); found != TitleIndex_.end()) {
            CurrentIndex_ = found->second;
            return;
        }
        Fiche::ActTitle title{number, FicheText(rows.Cell(Columns_.Text), Shape::OneLine),
                              Waiting(number)};
        Spend(sizeof title + title.Number.size() + title.Title.size());
        CurrentIndex_ = Titles_.size();
        TitleIndex_.emplace(std::move(number), Titles_.size());
        Titles_.push_back(std::move(title));
    }

    // A label row that gives no act kept: its notes go nowhere.
    void OtherLabel(std::string code) {
        Current_ = Row::OtherLabel;
        CurrentCode_ = std::move(code);
    }

    void Act(const SheetRows& rows, std::string code,
             const std::optional<ProcedureList::Day>& start,
             const std::optional<ProcedureList::Day>& end) {
        Fiche::Act act;
        act.Code = code;
        act.Label = FicheText(rows.Cell(Columns_.Text), Shape::OneLine);
        act.Subdivisions = Place_;
        if (Columns_.Hint) {
            act.CodingHint = FicheText(rows.Cell(*Columns_.Hint), Shape::Lines);
        }
        if (Columns_.Has) {
            act.HasInformation = FicheText(rows.Cell(*Columns_.Has), Shape::Lines);
        }
        // A kept act's bounds are days: a start without one is not yet valid, an end without one
        // long past.
        if (start && start->Date != sys_days::max()) {
            act.ValidFrom = DayText(start->Date);
        }
        if (end && end->Date != sys_days::min()) {
            act.ValidUntil = DayText(end->Date);
        }
        std::size_t size = sizeof act + act.Code.size() + act.Label.size() + act.CodingHint.size() +
                           act.HasInformation.size() + act.ValidFrom.size() + act.ValidUntil.size();
        for (const std::string& number : act.Subdivisions) {
            size += sizeof number + number.size();
        }
        Spend(size);
        act.Notes = Waiting(code);
        Current_ = Row::Act;
        CurrentCode_ = code;
        CurrentIndex_ = Acts_.size();
        ActIndex_.emplace(std::move(code), Acts_.size());
        Acts_.push_back(std::move(act));
    }

    enum class NoteKind { Title, Label };

    void Note(const SheetRows& rows, NoteKind kind) {
        std::string text = FicheText(rows.Cell(Columns_.Text), Shape::Lines);
        if (text.empty()) {
            return;
        }
        std::string named;
        if (Columns_.Named) {
            named = TitleNumber(rows.Cell(*Columns_.Named));
            if (!IsTitleNumber(named)) {
                named = WithTwoDigitExtension(named);
            }
        }
        std::vector<std::string>* notes = nullptr;
        if (named.empty()) {
            // Unnamed, it belongs to the row it follows: a title's note to a title, an act's to an
            // act.
            if (Current_ != (kind == NoteKind::Title ? Row::Title : Row::Act)) {
                ++PassedOver_;
                return;
            }
            notes = CurrentNotes();
        } else if (Current_ != Row::Title && named == CurrentCode_) {
            if (Current_ == Row::OtherLabel) {
                return; // a note of a row not kept: of an ended period, or of a modifier
            }
            notes = CurrentNotes();
        } else if (Current_ == Row::Title && named == Titles_[CurrentIndex_].Number) {
            notes = CurrentNotes();
        } else if (const auto act = ActIndex_.find(named); act != ActIndex_.end()) {
            notes = &Acts_[act->second].Notes;
        } else if (const auto title = TitleIndex_.find(named); title != TitleIndex_.end()) {
            notes = &Titles_[title->second].Notes;
        } else {
            Spend(sizeof named + named.size());
            notes = &Waiting_[std::move(named)];
        }
        Spend(sizeof text + text.size());
        notes->push_back(std::move(text));
    }

    // Hands the titles, then the acts; the notes still waiting name nothing kept.
    std::size_t Hand(const FicheParts& fiche) {
        for (const auto& [name, notes] : Waiting_) {
            PassedOver_ += notes.size();
        }
        if (fiche.KeepTitle) {
            for (Fiche::ActTitle& title : Titles_) {
                fiche.KeepTitle(std::move(title));
            }
        }
        if (fiche.KeepAct) {
            for (Fiche::Act& act : Acts_) {
                fiche.KeepAct(std::move(act));
            }
        }
        return PassedOver_;
    }

private:
    // What the last row of a title or a label was, which a note row without a name is under.
    enum class Row { None, Title, Act, OtherLabel };

    std::vector<std::string>* CurrentNotes() {
        return Current_ == Row::Title ? &Titles_[CurrentIndex_].Notes : &Acts_[CurrentIndex_].Notes;
    }

    // The notes that came before the title or act of this name.
    std::vector<std::string> Waiting(const std::string& name) {
        const auto found = Waiting_.find(name);
        if (found == Waiting_.end()) {
            return {};
        }
        std::vector<std::string> notes = std::move(found->second);
        Waiting_.erase(found);
        return notes;
    }

    // What a record costs beside its bytes: the allocator's headers, an index's node, a vector's
    // room to grow.
    static constexpr std::size_t Overhead = 64;

    void Spend(std::size_t bytes) {
        Spent_ += bytes + Overhead;
        if (Spent_ > ProcedureList::FicheLimit) {
            throw ImportFailure(Where_ + " : classeur refusé : plus de " +
                                std::to_string(ProcedureList::FicheLimit >> 20) +
                                " Mio de titres et de notes");
        }
    }

    const Columns& Columns_;
    const std::string& Where_;
    // Deques, as a vector's growth would hold the records twice for a moment.
    std::deque<Fiche::ActTitle> Titles_;
    std::deque<Fiche::Act> Acts_;
    std::unordered_map<std::string, std::size_t> TitleIndex_;
    std::unordered_map<std::string, std::size_t> ActIndex_;
    std::unordered_map<std::string, std::vector<std::string>> Waiting_;
    std::vector<std::string> Place_; // the numbers of the titles above the current row
    Row Current_ = Row::None;
    std::string CurrentCode_;
    std::size_t CurrentIndex_ = 0;
    std::size_t Spent_ = 0;
    std::size_t PassedOver_ = 0;
};

} // namespace

bool ProcedureList::IsTitle(std::string_view cell, std::string_view title) {
    return Folded(cell) == Folded(title);
}

bool ProcedureList::IsCode(std::string_view code) {
    if (code.size() != 7 && code.size() != 10) {
        return false;
    }
    for (std::size_t i = 0; i < 7; ++i) {
        if (i < 4 ? !IsAsciiCapital(code[i]) : !IsAsciiDigit(code[i])) {
            return false;
        }
    }
    return code.size() == 7 || (code[7] == '-' && IsAsciiDigit(code[8]) && IsAsciiDigit(code[9]));
}

std::optional<ProcedureList::Day> ProcedureList::BoundDay(std::string_view cell, Bound bound,
                                                          bool uses1904) {
    const std::string_view text = Trimmed(cell);
    if (text.empty()) {
        return std::nullopt;
    }
    const DateText written(text);
    if (!written.HasDigits()) {
        return Day{bound == Bound::Start ? sys_days::max() : sys_days::min()};
    }
    // 2017 would be a day of 1905, 03.2021 the third of January 1900.
    if (!written.IsYearOrMonth()) {
        if (const std::optional<sys_days> numbered = DayNumber(text, uses1904)) {
            return Day{*numbered};
        }
    }
    const std::vector<WrittenDate> dates = written.Dates();
    int precision = 0;
    for (const WrittenDate& date : dates) {
        precision = std::max(precision, date.Precision);
    }
    std::optional<sys_days> chosen;
    for (const WrittenDate& date : dates) {
        if (date.Precision == precision) {
            chosen = !chosen                 ? (bound == Bound::Start ? date.First : date.Last)
                     : bound == Bound::Start ? std::min(*chosen, date.First)
                                             : std::max(*chosen, date.Last);
        }
    }
    // "PMSI 2019 : 30/06/2019" is one date; "11/11/2015 ; 31/03/2019" two.
    const bool several = std::any_of(dates.begin(), dates.end(), [&](const WrittenDate& date) {
        return *chosen < date.First || *chosen > date.Last;
    });
    return Day{*chosen, several};
}

ProcedureList::Counts ProcedureList::Read(Workbook& workbook, sys_days day, LineText& text,
                                          const KeepAct& keep, const FicheParts& fiche) {
    for (const Workbook::Sheet& sheet : workbook.Sheets()) {
        SheetRows rows = workbook.OpenSheet(sheet);
        if (!rows.Next()) {
            continue;
        }
        const std::optional<Columns> columns = FindColumns(rows);
        if (!columns) {
            continue;
        }
        const std::string where = workbook.Name() + ", feuille « " + sheet.Name + " »";
        // Of a row that is an act.
        const auto boundDay = [&](const std::optional<std::size_t>& column, Bound bound) {
            if (!column) {
                return std::optional<Day>();
            }
            try {
                return BoundDay(rows.Cell(*column), bound, workbook.Uses1904());
            } catch (const BadDay& bad) {
                throw ImportFailure(
                    where + ", ligne " + std::to_string(rows.Number()) + " : date de " +
                    (bound == Bound::Start ? "début" : "fin") + " de validité " +
                    (bad.Why == BadDay::Fault::Impossible ? "impossible" : "illisible") + " : « " +
                    Shown(bad.what()) + " »");
            }
        };
        Counts counts;
        CodeSet seen;
        std::size_t labels = 0;
        std::size_t acts = 0;
        std::optional<ListFiche> parts;
        if (fiche.KeepTitle || fiche.KeepAct) {
            parts.emplace(*columns, where);
        }
        while (rows.Next(columns->Count())) {
            const std::string_view kind = Trimmed(rows.Cell(columns->Kind));
            if (kind != "L") {
                if (!parts) {
                    continue;
                }
                if (kind == "T") {
                    parts->Title(rows);
                } else if (kind == "NT") {
                    parts->Note(rows, ListFiche::NoteKind::Title);
                } else if (kind == "N") {
                    parts->Note(rows, ListFiche::NoteKind::Label);
                }
                continue;
            }
            ++labels;
            std::string code = WithTwoDigitExtension(Trimmed(rows.Cell(columns->Code)));
            const bool fromFirstColumn = code.empty() && columns->FirstCode;
            if (fromFirstColumn) {
                code = CodeFromFirstColumn(
                    Trimmed(rows.Cell(*columns->FirstCode)),
                    columns->Extension ? Trimmed(rows.Cell(*columns->Extension)) : "");
            }
            if (!IsCode(code)) {
                // Modifiers have one letter or digit and are no acts; anything else is worth a
                // look.
                const bool modifier = code.size() == 1 &&
                                      (IsAsciiCapital(code.front()) || IsAsciiDigit(code.front()));
                counts.NotActs += modifier ? 0 : 1;
                if (parts) {
                    parts->OtherLabel(std::move(code));
                }
                continue;
            }
            ++acts;
            const std::optional<Day> start = boundDay(columns->Start, Bound::Start);
            const std::optional<Day> end = boundDay(columns->End, Bound::End);
            counts.SeveralStarts += start && start->Several ? 1 : 0;
            counts.SeveralEnds += end && end->Several ? 1 : 0;
            // Checked before the code is taken as seen: a row of another period of the same act
            // must not hide the one valid on the day.
            const bool ended = end && end->Date < day;
            const bool notYetValid = !ended && start && start->Date > day;
            counts.Ended += ended ? 1 : 0;
            counts.NotYetValid += notYetValid ? 1 : 0;
            const bool repeated = !ended && !notYetValid && !seen.Insert(code);
            counts.Repeated += repeated ? 1 : 0;
            if (ended || notYetValid || repeated) {
                if (parts) {
                    parts->OtherLabel(std::move(code));
                }
                continue;
            }
            keep(code, text.FromUtf8(rows.Cell(columns->Text)));
            if (parts) {
                parts->Act(rows, std::move(code), start, end);
            }
            ++counts.Kept;
            counts.FromFirstColumn += fromFirstColumn ? 1 : 0;
        }
        // Written, an empty list would replace a file that has acts.
        if (labels == 0) {
            throw ImportFailure(where + " : aucune ligne de libellé (« L » dans la colonne « " +
                                std::string(KindTitle) + " »)");
        }
        if (acts == 0) {
            throw ImportFailure(where + " : aucun code d'acte dans " +
                                (labels == 1 ? std::string("sa ligne de libellé")
                                             : "ses " + Grouped(labels) + " lignes de libellé"));
        }
        if (counts.Kept == 0) {
            throw ImportFailure(where + " : aucun acte valide le " + DayText(day) + " (sur " +
                                Grouped(acts) + (acts == 1 ? " ligne d'acte)" : " lignes d'acte)"));
        }
        if (parts) {
            counts.NotesPassedOver = parts->Hand(fiche);
        }
        return counts;
    }
    throw ImportFailure(workbook.Name() +
                        " : aucune feuille n'a en première ligne les colonnes « " +
                        std::string(CodeTitle) + " », « " + std::string(TextTitle) + " » et « " +
                        std::string(KindTitle) + " »");
}
