#include "ProcedureList.h"

#include "CodeSet.h"
#include "ImportFailure.h"

#include "Ansi.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Ansi::IsAsciiCapital;
using Ansi::IsAsciiDigit;

using namespace std::chrono;

constexpr std::string_view CodeTitle = "Code à 7 caractères (et extension PMSI)";
constexpr std::string_view TextTitle = "Texte : titre-libellés-notes";
constexpr std::string_view KindTitle = "Typo ligne libellé";
constexpr std::string_view EndTitle = "Date de fin de validité";
// Where a label row's code also stands, and its PMSI extension alone: some years leave the code
// column of a few acts in force empty.
constexpr std::string_view FirstCodeTitle = "Subdivision (titres) / Code à 7 caractères (libellés)";
constexpr std::string_view ExtensionTitle = "Extension PMSI";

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
    std::optional<std::size_t> FirstCode;
    std::optional<std::size_t> Extension;

    std::size_t Count() const {
        return std::max({Code, Text, Kind, End.value_or(0), FirstCode.value_or(0),
                         Extension.value_or(0)}) +
               1;
    }
};

std::optional<Columns> FindColumns(const Workbook::Rows& titles) {
    std::optional<std::size_t> code, text, kind, end, firstCode, extension;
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
        take(firstCode, FirstCodeTitle);
        take(extension, ExtensionTitle);
    }
    if (!code || !text || !kind) {
        return std::nullopt;
    }
    return Columns{*code, *text, *kind, end, firstCode, extension};
}

// An act's code from the first column and the extension column, for a row whose code column is
// empty: the seven characters, then the extension unless the first column already has it.
std::string CodeFromFirstColumn(std::string_view first, std::string_view extension) {
    std::string code(first);
    if (!extension.empty() && !first.ends_with(extension)) {
        // ATIH writes the extension with its dash (-01); a bare 01 gets one.
        if (IsAsciiDigit(extension.front())) {
            code += '-';
        }
        code += extension;
    }
    return code;
}

// The first whole date in a text, day/month/year or year-month-day, as its three numbers in
// that order, or null. Its parts are runs of digits that no other digit touches.
struct WrittenDate {
    int Year = 0;
    unsigned Month = 0;
    unsigned Day = 0;
};

std::optional<WrittenDate> DateIn(std::string_view text) {
    const auto digits = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && IsAsciiDigit(text[end])) {
            ++end;
        }
        return end - at;
    };
    const auto number = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!IsAsciiDigit(text[at]) || (at > 0 && IsAsciiDigit(text[at - 1]))) {
            continue;
        }
        // Three runs of digits, joined by one separator twice.
        const std::size_t first = digits(at);
        const std::size_t second = at + first;
        if (second + 1 >= text.size() || !IsAsciiDigit(text[second + 1])) {
            continue;
        }
        const char separator = text[second];
        const std::size_t middle = digits(second + 1);
        const std::size_t third = second + 1 + middle;
        if (third + 1 >= text.size() || text[third] != separator ||
            !IsAsciiDigit(text[third + 1])) {
            continue;
        }
        const std::size_t last = digits(third + 1);
        const bool dayFirst = (separator == '/' || separator == '.' || separator == '-') &&
                              first <= 2 && middle <= 2 && last == 4;
        const bool yearFirst =
            (separator == '-' || separator == '/') && first == 4 && middle <= 2 && last <= 2;
        if (dayFirst) {
            return WrittenDate{number(third + 1, 4),
                               static_cast<unsigned>(number(second + 1, middle)),
                               static_cast<unsigned>(number(at, first))};
        }
        if (yearFirst) {
            return WrittenDate{number(at, 4), static_cast<unsigned>(number(second + 1, middle)),
                               static_cast<unsigned>(number(third + 1, last))};
        }
    }
    return std::nullopt;
}

// The largest day number Excel has: 31 December 9999.
constexpr double LastDayNumber = 2958465;

// The first run of exactly four digits, from 1800 to 2999, as a year.
std::optional<int> YearIn(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (!IsAsciiDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsAsciiDigit(text[end])) {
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
        if (i < 4 ? !IsAsciiCapital(code[i]) : !IsAsciiDigit(code[i])) {
            return false;
        }
    }
    return code.size() == 7 || (code[7] == '-' && IsAsciiDigit(code[8]) && IsAsciiDigit(code[9]));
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
    if (const std::optional<WrittenDate> date = DateIn(text)) {
        const year_month_day day{year(date->Year), month(date->Month), std::chrono::day(date->Day)};
        if (!day.ok()) {
            throw ImpossibleDay(std::string(text));
        }
        return sys_days(day);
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
        CodeSet seen;
        std::string firstColumnCode;
        while (rows.Next(columns->Count())) {
            if (Trimmed(rows.Cell(columns->Kind)) != "L") {
                continue;
            }
            std::string_view code = Trimmed(rows.Cell(columns->Code));
            const bool fromFirstColumn = code.empty() && columns->FirstCode;
            if (fromFirstColumn) {
                firstColumnCode = CodeFromFirstColumn(
                    Trimmed(rows.Cell(*columns->FirstCode)),
                    columns->Extension ? Trimmed(rows.Cell(*columns->Extension)) : "");
                code = firstColumnCode;
            }
            if (!IsCode(code)) {
                continue; // a modifier, or no act
            }
            if (columns->End) {
                std::optional<sys_days> end;
                try {
                    end = EndDay(rows.Cell(*columns->End), workbook.Uses1904());
                } catch (const ImpossibleDay& day) {
                    throw ImportFailure(workbook.Name() + ", feuille « " + sheet.Name +
                                        " », ligne " + std::to_string(rows.Number()) +
                                        " : date de fin de validité impossible : « " + day.what() +
                                        " »");
                }
                if (end && *end < today) {
                    ++counts.Ended;
                    continue;
                }
            }
            if (!seen.Insert(code)) {
                ++counts.Repeated;
                continue;
            }
            keep(code, text.FromUtf8(rows.Cell(columns->Text)));
            ++counts.Kept;
            counts.FromFirstColumn += fromFirstColumn ? 1 : 0;
        }
        return counts;
    }
    throw ImportFailure(workbook.Name() +
                        " : aucune feuille n'a en première ligne les colonnes « " +
                        std::string(CodeTitle) + " », « " + std::string(TextTitle) + " » et « " +
                        std::string(KindTitle) + " »");
}
