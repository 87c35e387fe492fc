#pragma once

// Takes the acts out of ATIH's CCAM workbook (the CCAM descriptive à usage PMSI). The list is
// the first sheet, in the workbook's order, whose first row holds the titles of the code, the
// text and the kind of row; columns are found by their titles, as their letters move from one
// year to the next. An act is a row of kind L whose code, trimmed, is four capitals and three
// digits, with an optional PMSI extension (AHLA002-01, or AHLA002-1 as a spreadsheet makes of
// it); modifiers and other rows are not acts. A row whose code column is empty takes its code
// from the list's first column and its extension column, as a few acts in force have it. An act
// is kept on the day of the import when that day lies within its period of validity; a code may
// come on several rows, one for each period, and the first row valid on the day gives the act.
// The list must give at least one act: a workbook that gives none is an error, so that it never
// replaces a file that had some.

#include "LineText.h"
#include "Workbook.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

class ProcedureList {
public:
    static bool IsCode(std::string_view code);

    struct Counts {
        std::size_t Kept = 0;
        std::size_t Ended = 0;
        std::size_t NotYetValid = 0;
        std::size_t Repeated = 0;
        std::size_t FromFirstColumn = 0; // of those kept
        std::size_t NotActs = 0;         // label rows whose code is no act's nor a modifier's
        // Acts' rows whose cell held several dates that disagree.
        std::size_t SeveralStarts = 0;
        std::size_t SeveralEnds = 0;
    };
    using KeepAct = std::function<void(std::string_view code, std::string_view label)>;

    // Throws ImportFailure, also when no sheet has the list's columns and when the list gives
    // no act valid on the day.
    static Counts Read(Workbook& workbook, std::chrono::sys_days day, LineText& text,
                       const KeepAct& keep);

    // A date cell that gives no day: its what() is the cell's text, trimmed.
    class BadDay : public std::runtime_error {
    public:
        enum class Fault { Impossible, Unreadable };
        BadDay(Fault fault, const std::string& text) : std::runtime_error(text), Why(fault) {}
        Fault Why;
    };

    enum class Bound { Start, End };
    struct Day {
        std::chrono::sys_days Date;
        bool Several = false; // the cell held dates that do not all hold this day
    };

    // The day that a start or end cell gives. A cell is an Excel day number in the workbook's
    // date system or a text in which every digit belongs to a date: a whole date (15/03/2026,
    // 2026-03-15, 15 03 2026, 15 mars 2026), a month (mars 2026, 03/2026, 2026-03) or a year
    // (2017, PMSI 2019); a month or a year stands for its first day as a start, its last as an
    // end. Of several dates the most precise count, the earliest for a start, the latest for an
    // end. A text without digits ("x", "En attente") marks an act not yet valid as a start, and
    // ended long ago as an end; an empty cell, no bound (null). Throws BadDay for a date that
    // does not exist (31/02/2026) and for digits that make no date (15/03/21).
    static std::optional<Day> BoundDay(std::string_view cell, Bound bound, bool uses1904);

    // Whether a cell holds a column's title, compared without regard to case, runs of spaces
    // or spaces around them.
    static bool IsTitle(std::string_view cell, std::string_view title);
};
