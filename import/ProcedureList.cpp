#include "ProcedureList.h"

#include "ImportFailure.h"

#include <QRegularExpression>

#include <cmath>
#include <unordered_set>

namespace {

using namespace std::chrono;

const QString CodeTitle = QStringLiteral("Code à 7 caractères (et extension PMSI)");
const QString TextTitle = QStringLiteral("Texte : titre-libellés-notes");
const QString KindTitle = QStringLiteral("Typo ligne libellé");
const QString EndTitle = QStringLiteral("Date de fin de validité");

// Titles compare without regard to case, runs of spaces or spaces around them.
QString Folded(const QString& title) {
    return title.simplified().toCaseFolded();
}

// Codes and kinds may come with spaces, no-break spaces or a line feed around them.
QString Trimmed(const QString& cell) {
    qsizetype begin = 0;
    qsizetype end = cell.size();
    while (begin < end && cell[begin].isSpace()) {
        ++begin;
    }
    while (end > begin && cell[end - 1].isSpace()) {
        --end;
    }
    return cell.mid(begin, end - begin);
}

struct Columns {
    std::size_t Code = 0;
    std::size_t Text = 0;
    std::size_t Kind = 0;
    std::optional<std::size_t> End;

    std::size_t Count() const {
        return std::max({Code, Text, Kind, End.value_or(0)}) + 1;
    }
};

std::optional<Columns> FindColumns(const std::vector<QString>& titles) {
    std::optional<std::size_t> code, text, kind, end;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const QString title = Folded(titles[i]);
        // The first column of a title is the one used.
        auto take = [&](std::optional<std::size_t>& column, const QString& wanted) {
            if (!column && title == Folded(wanted)) {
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

const QString& Cell(const std::vector<QString>& cells, std::size_t column) {
    static const QString empty;
    return column < cells.size() ? cells[column] : empty;
}

bool IsCapital(QChar c) {
    return c >= u'A' && c <= u'Z';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

// The largest day number Excel has: 31 December 9999.
constexpr double LastDayNumber = 2958465;

} // namespace

bool ProcedureList::IsCode(QStringView code) {
    if (code.size() != 7 && code.size() != 10) {
        return false;
    }
    for (qsizetype i = 0; i < 7; ++i) {
        if (i < 4 ? !IsCapital(code[i]) : !IsDigit(code[i])) {
            return false;
        }
    }
    return code.size() == 7 || (code[7] == u'-' && IsDigit(code[8]) && IsDigit(code[9]));
}

std::optional<sys_days> ProcedureList::EndDay(const QString& cell, bool uses1904) {
    const QString text = Trimmed(cell);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber && std::isfinite(number) && number >= 0 && number <= LastDayNumber) {
        const auto day = days(static_cast<long>(std::floor(number)));
        if (uses1904) {
            return sys_days(1904y / January / 1) + day;
        }
        // Excel counts a 29 February 1900 that never was: day 60. Days after it are one
        // further from its first day than they seem.
        return day.count() >= 61 ? sys_days(1899y / December / 30) + day
                                 : sys_days(1899y / December / 31) + day;
    }
    static const QRegularExpression yearPattern(QStringLiteral("\\b(1[89]|2[0-9])[0-9]{2}\\b"));
    const QRegularExpressionMatch found = yearPattern.match(text);
    if (found.hasMatch()) {
        return sys_days(std::chrono::year(found.captured(0).toInt()) / December / 31);
    }
    return sys_days::min(); // "x": ended, with no day given
}

ProcedureList::Counts ProcedureList::Read(Workbook& workbook, sys_days today, LineText& text,
                                          const KeepAct& keep) {
    std::vector<QString> cells;
    for (const Workbook::Sheet& sheet : workbook.Sheets()) {
        Workbook::Rows rows = workbook.ReadRows(sheet);
        if (!rows.Next(cells, Workbook::ColumnLimit)) {
            continue;
        }
        const std::optional<Columns> columns = FindColumns(cells);
        if (!columns) {
            continue;
        }
        Counts counts;
        std::unordered_set<std::string> seen;
        while (rows.Next(cells, columns->Count())) {
            if (Trimmed(Cell(cells, columns->Kind)) != u"L") {
                continue;
            }
            const QString code = Trimmed(Cell(cells, columns->Code));
            if (!IsCode(code)) {
                continue; // a modifier, or no act
            }
            if (columns->End) {
                const auto end = EndDay(Cell(cells, *columns->End), workbook.Uses1904());
                if (end && *end < today) {
                    ++counts.Ended;
                    continue;
                }
            }
            std::string ascii = code.toStdString();
            if (!seen.insert(ascii).second) {
                ++counts.Repeated;
                continue;
            }
            keep(ascii, text.FromUtf16(Utf16(Cell(cells, columns->Text))));
            ++counts.Kept;
        }
        return counts;
    }
    throw ImportFailure(workbook.Name() + " : aucune feuille n'a en première ligne les colonnes « " +
                        CodeTitle.toStdString() + " », « " + TextTitle.toStdString() + " » et « " +
                        KindTitle.toStdString() + " »");
}
