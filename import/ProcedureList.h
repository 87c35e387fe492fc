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
//
// Asked for them, it also gives what the list says around its acts, for the code's fiche: the
// titles (rows of kind T: the chapter 01, the subdivisions 01.01, 01.01.01, 01.01.01.01) with the
// notes of their NT rows, and for each act kept its titles, the notes of its N rows, its coding
// hint, its HAS information and its period of validity. A note row belongs to what its column
// "Subdivision / Code toutes lignes" names, wherever that is in the list, and to the title or act
// it follows when that column is empty or missing; a note that names nothing kept, a title
// without a number's shape and rows of other kinds are passed over. The act's titles are those
// of the T rows above it, as the label row's own title columns are empty or shifted on some rows;
// the list of modifiers that some N rows hold beside their name is the act's, not the note's.
// Columns a year lacks give nothing.

#include "FicheRecords.h"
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
        // When the fiche's parts are asked for: note rows that name no title and no act kept.
        std::size_t NotesPassedOver = 0;
    };
    using KeepAct = std::function<void(std::string_view code, std::string_view label)>;

    // What the fiche takes, in UTF-8: the titles in the list's order, then the acts in the order
    // KeepAct had them. Handed once the list has been read, as a note may name a title or an act
    // of any row; neither asked, nothing of it is kept.
    struct FicheParts {
        std::function<void(Fiche::ActTitle&& title)> KeepTitle;
        std::function<void(Fiche::Act&& act)> KeepAct;
    };
    // What the fiche's parts may hold, their records counted with their texts: the 2021 list's
    // take 7.3 MiB, and a hostile list could otherwise name a long shared text on every row.
    static constexpr std::size_t FicheLimit = 16 * 1024 * 1024;

    // Throws ImportFailure, also when no sheet has the list's columns, when the list gives no
    // act valid on the day and when the fiche's parts pass FicheLimit.
    static Counts Read(Workbook& workbook, std::chrono::sys_days day, LineText& text,
                       const KeepAct& keep, const FicheParts& fiche = {});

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
