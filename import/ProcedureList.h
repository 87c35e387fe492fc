#pragma once

// Takes the acts out of ATIH's CCAM workbook (the CCAM descriptive à usage PMSI). The list is
// the first sheet, in the workbook's order, whose first row holds the titles of the code, the
// text and the kind of row; columns are found by their titles, as their letters move from one
// year to the next. An act is a row of kind L whose code, trimmed, is four capitals and three
// digits, with an optional PMSI extension (AHLA002-01); modifiers and other rows are not acts.
// A row whose code column is empty takes its code from the list's first column and its
// extension column, as a few acts in force have it. Acts that ended before the day of the
// import, and codes seen again, are left out.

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
        std::size_t Repeated = 0;
        std::size_t FromFirstColumn = 0; // of those kept
    };
    using KeepAct = std::function<void(std::string_view code, std::string_view label)>;

    // Throws ImportFailure, also when no sheet has the list's columns.
    static Counts Read(Workbook& workbook, std::chrono::sys_days today, LineText& text,
                       const KeepAct& keep);

    // A date written as text that names no real day (31/02/2026); its what() is the text.
    class ImpossibleDay : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The day of an end of validity: an Excel day number in the workbook's date system, a
    // whole date written as text (15/03/2026, 2026-03-15, "11/11/2015 ;"), or a year (1800 to
    // 2999, alone or in a text such as "PMSI 2019"), which stands for its last day. Any other
    // text marks an act as ended long ago; an empty cell, an act without an end. Throws
    // ImpossibleDay for a date that does not exist.
    static std::optional<std::chrono::sys_days> EndDay(std::string_view cell, bool uses1904);

    // Whether a cell holds a column's title, compared without regard to case, runs of spaces
    // or spaces around them.
    static bool IsTitle(std::string_view cell, std::string_view title);
};
