#pragma once

// Takes the acts out of ATIH's CCAM workbook (the CCAM descriptive à usage PMSI). The list is
// the first sheet, in the workbook's order, whose first row holds the titles of the code, the
// text and the kind of row; columns are found by their titles, as their letters move from one
// year to the next. An act is a row of kind L whose code, trimmed, is four capitals and three
// digits, with an optional PMSI extension (AHLA002-01); modifiers and other rows are not acts.
// Acts that ended before the day of the import, and codes seen again, are left out.

#include "LineText.h"
#include "Workbook.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

class ProcedureList {
public:
    static bool IsCode(std::string_view code);

    struct Counts {
        std::size_t Kept = 0;
        std::size_t Ended = 0;
        std::size_t Repeated = 0;
    };
    using KeepAct = std::function<void(std::string_view code, std::string_view label)>;

    // Throws ImportFailure, also when no sheet has the list's columns.
    static Counts Read(Workbook& workbook, std::chrono::sys_days today, LineText& text,
                       const KeepAct& keep);

    // The day of an end of validity: an Excel day number in the workbook's date system, or a
    // year (1800 to 2999, alone or in a text such as "PMSI 2019"), which stands for its last
    // day. Any other text marks an act as ended long ago; an empty cell, an act without an end.
    static std::optional<std::chrono::sys_days> EndDay(std::string_view cell, bool uses1904);

    // Whether a cell holds a column's title, compared without regard to case, runs of spaces
    // or spaces around them.
    static bool IsTitle(std::string_view cell, std::string_view title);
};
