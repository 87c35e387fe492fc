#include "ProcedureList.h"

#include "ImportFailure.h"

#include "Ansi.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace {

using namespace std::chrono;

constexpr std::string_view CodeTitle = "Code à 7 caractères (et extension PMSI)";
constexpr std::string_view TextTitle = "Texte : titre-libellés-notes";
constexpr std::string_view KindTitle = "Typo ligne libellé";
constexpr std::string_view EndTitle = "Date de fin de validité";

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
    std::optional<std::size_t> End;

    std::size_t Count() const { return std::max({Code, Text, Kind, End.value_or(0)}) + 1; }
};

std::optional<Columns> FindColumns(const Workbook::Rows& titles) {
    std::optional<std::size_t> code, text, kind, end;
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
        take(end, EndTitle);
    }
    if (!code || !text || !kind) {
        return std::nullopt;
    }
    return Columns{*code, *text, *kind, end};
}

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The largest day number Excel has: 31 December 9999.
constexpr double LastDayNumber = 2958465;

// The first run of exactly four digits, from 1800 to 2999, as a year.
std::optional<int> YearIn(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
        if (end - i == 4) {
            const int year = std::stoi(std::string(text.substr(i, 4)));
            if (year >= 1800 && year <= 2999) {
                return year;
            }
        }
        i = end;
    }
    return std::nullopt;
}

} // namespace

bool ProcedureList::IsTitle(std::string_view cell, std::string_view title) {
    return Folded(cell) == Folded(title);
}

bool ProcedureList::IsCode(std::string_view code) {
    if (code.size() != 7 && code.size() != 10) {
        return false;
    }
    for (std::size_t i = 0; i < 7; ++i) {
        if (i < 4 ? !IsCapital(code[i]) : !IsDigit(code[i])) {
            return false;
        }
    }
    return code.size() == 7 || (code[7] == '-' && IsDigit(code[8]) && IsDigit(code[9]));
}

std::optional<sys_days> ProcedureList::EndDay(std::string_view cell, bool uses1904) {
    const std::string_view text = Trimmed(cell);
    if (text.empty()) {
        return std::nullopt;
    }
    const std::optional<int> named = YearIn(text);
    if (named && text.size() == 4) {
        return sys_days(year(*named) / December / 31); // a day number in 1905 would be no end
    }
    double number = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() &&
        std::isfinite(number) && number >= 0 && number <= LastDayNumber) {
        const auto day = days(static_cast<long>(std::floor(number)));
        if (uses1904) {
            return sys_days(1904y / January / 1) + day;
        }
        // Excel counts a 29 February 1900 that never was, day 60: the days after it lie one
        // further from the first day than their number says.
        return day.count() >= 61 ? sys_days(1899y / December / 30) + day
                                 : sys_days(1899y / December / 31) + day;
    }
    if (named) {
        return sys_days(year(*named) / December / 31);
    }
    return sys_days::min(); // such as "x": ended, on no day given
}

ProcedureList::Counts ProcedureList::Read(Workbook& workbook, sys_days today, LineText& text,
                                          const KeepAct& keep) {
    for (const Workbook::Sheet& sheet : workbook.Sheets()) {
        Workbook::Rows rows(workbook, sheet);
        if (!rows.Next()) {
            continue;
        }
        const std::optional<Columns> columns = FindColumns(rows);
        if (!columns) {
            continue;
        }
        Counts counts;
        std::unordered_set<std::string> seen;
        while (rows.Next(columns->Count())) {
            if (Trimmed(rows.Cell(columns->Kind)) != "L") {
                continue;
            }
            const std::string_view code = Trimmed(rows.Cell(columns->Code));
            if (!IsCode(code)) {
                continue; // a modifier, or no act
            }
            if (columns->End) {
                const auto end = EndDay(rows.Cell(*columns->End), workbook.Uses1904());
                if (end && *end < today) {
                    ++counts.Ended;
                    continue;
                }
            }
            if (!seen.emplace(code).second) {
                ++counts.Repeated;
                continue;
            }
            keep(code, text.FromUtf8(rows.Cell(columns->Text)));
            ++counts.Kept;
        }
        return counts;
    }
    throw ImportFailure(workbook.Name() +
                        " : aucune feuille n'a en première ligne les colonnes « " +
                        std::string(CodeTitle) + " », « " + std::string(TextTitle) + " » et « " +
                        std::string(KindTitle) + " »");
}
