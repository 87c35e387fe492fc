/*
 * Checks the CCAM list import from end to end. In each list case, WorkbookBuilder makes a workbook
 * and ReadActs writes it to a temporary file, opens it and runs ProcedureList::Read. The result is
 * gathered into an Acts value holding the kept "code|label" lines, the counts and the number of
 * replaced characters, or into the ImportFailure message as a string. Three parameterised tables
 * drive the checks: ListCase for what a workbook yields, DayCase for how ProcedureList::BoundDay
 * reads one start or end cell, and BrokenCase for the exact message an import ends with. ReadActs
 * compares against ImportSystem::LocalToday unless a day is passed, as the 1904 check does.
 */
#include "ProcedureList.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "WorkbookBuilder.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace {

using namespace std::chrono;

// The outcome of one import, compared as a whole. Its field order matters to the positional
// initialisers in the cases: Acts{{"AHQP001|Premier"}, 0, 2} means Ended 0 and Repeated 2.
struct Acts {
    std::vector<std::string> Lines; // "CODE|label" in Windows-1252, as kept
    // Rows left out because their end of validity is before the day of the import.
    std::size_t Ended = 0;
    // Rows whose code was already kept, as in the second and third AHQP001 rows of
    // a_code_seen_again_left_out.
    std::size_t Repeated = 0;
    // Not part of ProcedureList::Counts; it comes from the LineText after Read. In
    // labels_made_one_line_of_windows_1252 it is 2, because "≥" and "α" each become "?".
    std::size_t Replaced = 0;
    // Kept acts whose code came from the first column because the code column was empty.
    std::size_t FromFirstColumn = 0;
    std::size_t NotYetValid = 0;
    // Label rows whose code is neither an act code nor a one-character modifier. In
    // modifiers_and_odd_codes_are_not_acts these are the 7 rows AHQP01, AHQP0011, AHQP001-123,
    // ahqp001, "AHQP 001", "" and UU, while U, N and 7 are passed over uncounted.
    std::size_t NotActs = 0;
    // Counts of start or end cells that held more than one date and were reduced to one.
    std::size_t SeveralStarts = 0;
    std::size_t SeveralEnds = 0;
    // Defaulted equality compares every field, and Lines element by element, so the order in which
    // acts are kept is part of each expectation.
    bool operator==(const Acts&) const = default;
};

// gtest finds this overload by argument-dependent lookup, so a failed comparison shows every line
// and count rather than raw bytes.
void PrintTo(const Acts& acts, std::ostream* out) {
    *out << "{";
    for (const std::string& line : acts.Lines) {
        *out << '"' << line << "\" ";
    }
    *out << "ended " << acts.Ended << ", repeated " << acts.Repeated << ", replaced "
         << acts.Replaced << ", from the first column " << acts.FromFirstColumn
         << ", not yet valid " << acts.NotYetValid << ", not acts " << acts.NotActs
         << ", several starts " << acts.SeveralStarts << ", several ends " << acts.SeveralEnds
         << "}";
}

// Deleter for the unique_ptr in ReadActs. unique_ptr calls it only for a non-null pointer, so the
// file is closed on every way out of ReadActs, including the return of an error message.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What the import takes from the workbook, or the message it fails with.
std::variant<Acts, std::string> ReadActs(const WorkbookBuilder& builder,
                                         sys_days today = ImportSystem::LocalToday()) {
    // The file handle is declared after the folder, so it is destroyed first and the file is
    // closed before the folder goes away.
    TempDirectory folder;
    const std::string path = folder.File("ccam.xlsx");
    builder.Write(path);
    std::unique_ptr<std::FILE, CloseFile> file(ImportSystem::OpenInput(path));
    // Passed into Read and queried only after Read returns, to fill Acts::Replaced.
    LineText text;
    Acts acts;
    // Both the Workbook constructor and Read run inside the try, so a damaged archive and a list
    // with no usable act both end as the string alternative.
    try {
        // The name given here begins every message, as in "ccam.xlsx : classeur endommagé : …".
        Workbook workbook(file.get(), "ccam.xlsx");
        // The callback runs once per kept act, in the order Read keeps them, and joins code and
        // label with "|" to give the lines the cases expect.
        const ProcedureList::Counts counts = ProcedureList::Read(
            workbook, today, text, [&](std::string_view code, std::string_view label) {
                acts.Lines.push_back(std::string(code) + "|" + std::string(label));
            });
        acts.Ended = counts.Ended;
        acts.Repeated = counts.Repeated;
        acts.FromFirstColumn = counts.FromFirstColumn;
        acts.NotYetValid = counts.NotYetValid;
        acts.NotActs = counts.NotActs;
        acts.SeveralStarts = counts.SeveralStarts;
        acts.SeveralEnds = counts.SeveralEnds;
        // Cross-checks the Kept count against the callback calls, so a count that disagrees with
        // what was delivered fails the test even when Lines matches.
        EXPECT_EQ(counts.Kept, acts.Lines.size());
    } catch (const ImportFailure& failure) {
        // On failure, the partly filled Acts is dropped and only the message is compared.
        return failure.what();
    }
    // Reached only when Read succeeded, so Replaced stays 0 in any failing case.
    acts.Replaced = text.Replaced();
    return acts;
}

// Prepends ListTitles() as the header row of a single sheet named "CCAM". Data rows therefore
// start on sheet row 2: a bad date in the first data row is reported at "ligne 2", and one in the
// second data row at "ligne 3".
WorkbookBuilder List(std::vector<WorkbookBuilder::Row> rows) {
    rows.insert(rows.begin(), ListTitles());
    return WorkbookBuilder().Sheet("CCAM", std::move(rows));
}

// The list's first columns as ATIH writes them: the first column, the extension, the code,
// then the text, the kind and the end of validity.
WorkbookBuilder ListWithFirstColumns(std::vector<WorkbookBuilder::Row> rows) {
    // The header puts the code third, after the first column and the extension. The rows passed in
    // must follow that layout, so their code usually sits in the first column with the code column
    // left empty.
    rows.insert(rows.begin(),
                {"Subdivision (titres) / Code à 7 caractères (libellés) ", "Extension PMSI",
                 "Code à 7 caractères (et extension PMSI) ", "Texte : titre-libellés-notes ",
                 "Typo ligne libellé", "Date de fin de validité"});
    // The end of validity column has index 5 counting from zero, so its index is passed to
    // NumberColumn; the List-based cases pass 3 for the same column in their shorter layout.
    return WorkbookBuilder().Sheet("CCAM", std::move(rows)).NumberColumn(5);
}

// One list case: a name that becomes the test's suffix, the workbook to import, and either the
// expected Acts or the expected failure message.
struct ListCase {
    const char* Name;
    WorkbookBuilder Workbook;
    std::variant<Acts, std::string> Expected;
};

// Only the name is printed, so gtest's parameter description stays short instead of dumping a
// whole workbook.
void PrintTo(const ListCase& row, std::ostream* out) {
    *out << row.Name;
}

class ProcedureListRead : public testing::TestWithParam<ListCase> {};

// Uses ReadActs's default day, the local date at run time, for every case in the table.
TEST_P(ProcedureListRead, KeepsTheActsInForce) {
    EXPECT_EQ(ReadActs(GetParam().Workbook), GetParam().Expected);
}

// Expected when no sheet's first row has all three titles. It is shared by
// a_title_inside_a_longer_one_is_not_it and no_sheet_with_the_titles.
const std::string NoListMessage =
    "ccam.xlsx : aucune feuille n'a en première ligne les colonnes « Code à 7 caractères (et "
    "extension PMSI) », « Texte : titre-libellés-notes » et « Typo ligne libellé »";

// The last argument names each test after its case, so names must be unique and valid identifiers.
// Worked example, an_empty_code_column_takes_the_first_column: Ended 1 for ZZQX628, Repeated 1 for
// the second LHMH444, Replaced 0, and FromFirstColumn 4 for LHMH444, AHLA002-01, AHLA003-01 and
// JAFC001-30. The title row 01.01.01 is of kind T and is not counted, and the modifier U is not
// counted either.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProcedureListRead,
    testing::Values(
        ListCase{"rows_of_kind_l_are_acts",
                 List({{"", "ACTES DE L'ŒIL", "T"},
                       {"BFGA004", "Extraction extracapsulaire du cristallin", "L"},
                       {"BFGA004", "Note sur l'acte", "N"},
                       {"", "", "LV"},
                       {"AHLA002-01", "Implantation d'électrodes, extension PMSI", "L"}}),
                 Acts{{"BFGA004|Extraction extracapsulaire du cristallin",
                       "AHLA002-01|Implantation d'\xE9lectrodes, extension PMSI"}}},
        ListCase{"codes_trimmed_of_spaces_and_line_feeds",
                 List({{"AAMP173 ", "Un", "L"},
                       {" HCQE427 ", "Deux", "L"},
                       {"DELF086\n", "Trois", "L"},
                       {"\xC2\xA0ZZQK002", "Quatre", " L\n"}}),
                 Acts{{"AAMP173|Un", "HCQE427|Deux", "DELF086|Trois", "ZZQK002|Quatre"}}},
        // Modifiers (one letter or digit) are passed over; other codes are counted, as a coder
        // should look at them.
        ListCase{"modifiers_and_odd_codes_are_not_acts",
                 List({{"U", "Réalisation de nuit", "L"},
                       {"N ", "Enfant", "L"},
                       {"7", "Intervention itérative", "L"},
                       {"AHQP01", "Trop court", "L"},
                       {"AHQP0011", "Trop long", "L"},
                       {"AHQP001-123", "Extension de trois chiffres", "L"},
                       {"ahqp001", "Minuscules", "L"},
                       {"AHQP 001", "Espace", "L"},
                       {"", "Sans code", "L"},
                       {"UU", "Deux lettres", "L"},
                       {"AHQP001", "Acte", "L"}}),
                 Acts{.Lines = {"AHQP001|Acte"}, .NotActs = 7}},
        // A spreadsheet makes the number -1 of an extension typed -01.
        ListCase{
            "an_extension_written_as_a_number",
            ListWithFirstColumns({{"", "", "AHLA002-1", "Colonne du code", "L"},
                                  {"AHLA003", "-1", "", "Moins un", "L"},
                                  {"AHLA004", "1", "", "Un", "L"},
                                  {"AHLA005-1", "-1", "", "Déjà là", "L"},
                                  {"AHLA006", "-01", "AHLA006-1", "Les deux", "L"}}),
            Acts{.Lines = {"AHLA002-01|Colonne du code", "AHLA003-01|Moins un", "AHLA004-01|Un",
                           "AHLA005-01|D\xE9j\xE0 l\xE0", "AHLA006-01|Les deux"},
                 .FromFirstColumn = 3}},
        ListCase{"a_code_seen_again_left_out",
                 List({{"AHQP001", "Premier", "L"},
                       {"AHQP001", "Second", "L"},
                       {"AHQP001 ", "Troisième", "L"}}),
                 Acts{{"AHQP001|Premier"}, 0, 2}},
        // Some years leave the code column of acts in force empty; the first column has it.
        ListCase{"an_empty_code_column_takes_the_first_column",
                 ListWithFirstColumns({{"01.01.01", "", "", "Titre", "T"},
                                       {"LHMH444", "", "", "Spondyloplastie", "L"},
                                       {"AHLA002", "-01", "", "Avec extension", "L"},
                                       {"AHLA003", "01", " ", "Extension sans tiret", "L"},
                                       {"JAFC001-30", "-30", "", "Extension déjà là", "L"},
                                       {"GELE308", "", "GELE308", "Code en place", "L"},
                                       {"GELE309", "", "GELE309-01", "Le code l'emporte", "L"},
                                       {"U", "", "", "Modificateur", "L"},
                                       {"ZZQX628", "", "", "Fini", "L", DayNumber(-1)},
                                       {"LHMH444", "", "", "En double", "L"}}),
                 Acts{{"LHMH444|Spondyloplastie", "AHLA002-01|Avec extension",
                       "AHLA003-01|Extension sans tiret", "JAFC001-30|Extension d\xE9j\xE0 l\xE0",
                       "GELE308|Code en place", "GELE309-01|Le code l'emporte"},
                      1,
                      1,
                      0,
                      4}},
        ListCase{"end_of_validity_before_today_left_out",
                 List({{"AHQP001", "Fini hier", "L", DayNumber(-1)},
                       {"AHQP002", "Fini aujourd'hui", "L", DayNumber(0)},
                       {"AHQP003", "Fini demain", "L", DayNumber(1)},
                       {"AHQP004", "Sans fin", "L", ""}})
                     .NumberColumn(3),
                 Acts{{"AHQP002|Fini aujourd'hui", "AHQP003|Fini demain", "AHQP004|Sans fin"}, 1}},
        ListCase{"end_as_a_text_number_or_with_a_time",
                 List({{"AHQP001", "Texte", "L", DayNumber(-1)},
                       {"AHQP002", "Heure", "L", DayNumber(-1) + ".75"},
                       {"AHQP003", "Demain", "L", DayNumber(1) + ".25"}}),
                 Acts{{"AHQP003|Demain"}, 2}},
        // A year names its last day; any other text ends the act.
        ListCase{"end_as_a_text",
                 List({{"JQGA002", "Père interdit", "L", "PMSI 2019"},
                       {"LHMH006", "Radié", "L", "x"},
                       {"LHMH007", "Plus tard", "L", "2999"}}),
                 Acts{{"LHMH007|Plus tard"}, 2}},
        // A start on or before today; a year stands for its first day, a text without digits
        // for a start yet to come.
        ListCase{"start_of_validity_after_today_left_out",
                 List({{"AHQP001", "Dès hier", "L", "", DayNumber(-1)},
                       {"AHQP002", "Dès aujourd'hui", "L", "", DayNumber(0)},
                       {"AHQP003", "Dès demain", "L", "", DayNumber(1)},
                       {"AHQP004", "Sans début", "L", "", ""},
                       {"AHQP005", "En attente", "L", "", "En attente"},
                       {"AHQP006", "Version 2017", "L", "", "2017"},
                       {"AHQP007", "Version 2999", "L", "", "2999"}}),
                 Acts{.Lines = {"AHQP001|D\xE8s hier", "AHQP002|D\xE8s aujourd'hui",
                                "AHQP004|Sans d\xE9"
                                "but",
                                "AHQP006|Version 2017"},
                      .NotYetValid = 3}},
        // One act on rows of successive periods: the row valid today gives it, whatever comes
        // before it, and the others are out of their period rather than repeated.
        ListCase{"a_code_on_several_rows_gives_the_row_valid_today",
                 List({{"AHQP001", "Ancien", "L", DayNumber(-1), DayNumber(-100)},
                       {"AHQP001", "Actuel", "L", DayNumber(10), DayNumber(0)},
                       {"AHQP001", "Futur", "L", "", DayNumber(11)},
                       {"AHQP002", "Futur d'abord", "L", "", DayNumber(5)},
                       {"AHQP002", "Actuel", "L", DayNumber(4), DayNumber(-3)}}),
                 Acts{.Lines = {"AHQP001|Actuel", "AHQP002|Actuel"}, .Ended = 1, .NotYetValid = 2}},
        ListCase{"two_rows_valid_today_keep_the_first",
                 List({{"AHQP001", "Premier", "L", "", DayNumber(-5)},
                       {"AHQP001", "Second", "L", DayNumber(5), ""}}),
                 Acts{.Lines = {"AHQP001|Premier"}, .Repeated = 1}},
        // A cell of two dates: the latest end, the earliest start, and a count for the coder.
        ListCase{"cells_of_several_dates_counted",
                 List({{"HBGD040", "Fin tardive retenue", "L", "11/11/2015 ; 31/12/2999"},
                       {"HBGD041", "Fini", "L", "11/11/2015 ; 31/03/2019"},
                       {"HBGD042", "Début ancien retenu", "L", "", "01/01/2001 ; 01/01/2999"},
                       {"HBGD043", "Une seule date", "L", "fin PMSI 2999 : 30/06/2999"}}),
                 Acts{.Lines = {"HBGD040|Fin tardive retenue",
                                "HBGD042|D\xE9"
                                "but ancien retenu",
                                "HBGD043|Une seule date"},
                      .Ended = 1,
                      .SeveralStarts = 1,
                      .SeveralEnds = 2}},
        ListCase{"an_ended_code_does_not_hide_a_later_row",
                 List({{"AHQP001", "Ancien", "L", DayNumber(-10)}, {"AHQP001", "Nouveau", "L", ""}})
                     .NumberColumn(3),
                 Acts{{"AHQP001|Nouveau"}, 1}},
        ListCase{
            "without_an_end_column_every_act_stays",
            WorkbookBuilder().Sheet("CCAM", {{"Typo ligne libellé", "Texte : titre-libellés-notes",
                                              "Code à 7 caractères (et extension PMSI)"},
                                             {"L", "Acte", "AHQP001"}}),
            Acts{{"AHQP001|Acte"}}},
        ListCase{"titles_found_whatever_their_case_and_spaces",
                 WorkbookBuilder()
                     .Sheet("CCAM", {{"Autre", " CODE À 7 CARACTÈRES  (et extension PMSI) ",
                                      "Extension PMSI", "texte :\ntitre-libellés-notes",
                                      "TYPO LIGNE LIBELLÉ", "date de fin  de validité\xC2\xA0",
                                      "DATE DE DÉBUT DE VALIDITÉ"},
                                     {"x", "AHQP001", "01", "Acte", "L", DayNumber(-1)},
                                     {"x", "AHQP002", "", "Futur", "L", "", DayNumber(1)},
                                     {"x", "AHQP003", "", "Valide", "L", "", DayNumber(0)}})
                     .NumberColumn(5)
                     .NumberColumn(6),
                 Acts{.Lines = {"AHQP003|Valide"}, .Ended = 1, .NotYetValid = 1}},
        ListCase{
            "a_title_inside_a_longer_one_is_not_it",
            WorkbookBuilder().Sheet(
                "CCAM", {{"Subdivision / Code à 7 caractères (et extension PMSI) / modificateurs",
                          "Texte : titre-libellés-notes", "Typo ligne libellé"}}),
            NoListMessage},
        ListCase{"the_first_sheet_with_the_titles_is_the_list",
                 WorkbookBuilder()
                     .Sheet("Présentation", {{"PRÉSENTATION DU DOCUMENT"}, {"AHQP009", "x", "L"}})
                     .Sheet("Liste", {ListTitles(), {"AHQP001", "Premier", "L"}})
                     .Sheet("Autre liste", {ListTitles(), {"AHQP002", "Second", "L"}}),
                 Acts{{"AHQP001|Premier"}}},
        ListCase{"an_empty_first_sheet_passed_over",
                 WorkbookBuilder()
                     .Sheet("Vide", {})
                     .Sheet("Liste", {ListTitles(), {"AHQP001", "Acte", "L"}}),
                 Acts{{"AHQP001|Acte"}}},
        ListCase{"no_sheet_with_the_titles",
                 WorkbookBuilder().Sheet("Feuil1", {{"Code", "Texte", "Typo"}}), NoListMessage},
        ListCase{"cells_with_references_and_empty_cells_left_out",
                 List({{"", "", "", ""}, {"AHQP001", "", "L"}, {"AHQP002", "Acte", "L", ""}})
                     .WithReferences(),
                 Acts{{"AHQP001|", "AHQP002|Acte"}}},
        ListCase{"inline_strings", List({{"AHQP001", "Œil", "L"}}).WithInlineStrings(),
                 Acts{{"AHQP001|\x8Cil"}}},
        ListCase{"byte_order_marks", List({{"AHQP001", "Acte", "L"}}).WithByteOrderMark(),
                 Acts{{"AHQP001|Acte"}}},
        ListCase{
            "labels_made_one_line_of_windows_1252",
            List({{"AHQP001", "Thermoplastie\xC2\xA0", "L"},
                  {"AHQP002", "Sclérosant sans guidage\n", "L"},
                  {"AHQP003", "a\tb\r\nc", "L"},
                  {"AHQP004", "cœlioscopie, l’œil ≥ 2 α", "L"},
                  {"AHQP005", "Escapes_x001A_et_x000D_ici, _x005F_x0041_", "L"}}),
            Acts{{"AHQP001|Thermoplastie", "AHQP002|Scl\xE9rosant sans guidage", "AHQP003|a b c",
                  "AHQP004|c\x9C"
                  "lioscopie, l\x92\x9Cil ? 2 ?",
                  "AHQP005|Escapes et ici, _x0041_"},
                 0,
                 0,
                 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A text cell's text is its runs joined, without the phonetic guides, whether the cell holds
// it inline or points to the shared strings.
TEST(ProcedureListText, RunsAreJoinedAndPhoneticGuidesLeftOut) {
    // A rich-text string item: a plain run, a phonetic guide (rPh) whose text must be dropped, and
    // a bold run with xml:space="preserve" holding an escaped ampersand. Both checks expect
    // "Ablation du c&ur".
    const std::string item =
        "<r><t>Ablation </t></r><rPh sb=\"0\" eb=\"1\"><t>ignor\xC3\xA9</t></rPh>"
        "<r><rPr><b/></rPr><t xml:space=\"preserve\">du c&amp;ur</t></r>";
    // The header row is built twice from ListTitles(): as inline cells for the hand-written sheet,
    // and as shared strings for the hand-written string table.
    std::string inlineRow;
    std::string shared = "<sst>";
    for (const std::string& title : ListTitles()) {
        inlineRow += "<c t=\"inlineStr\"><is><t>" + title + "</t></is></c>";
        shared += "<si><t>" + title + "</t></si>";
    }
    // Shared strings follow the titles with code, item and kind. The expected label, item's text
    // where the sheet had "x", relies on the builder numbering its strings in that same order.
    shared += "<si><t>AHQP001</t></si><si>" + item + "</si><si><t>L</t></si></sst>";
    // A sheet whose cells are all inline strings. Replacing the sheet of List({}) with it means no
    // cell refers to the shared string table.
    const std::string sheet =
        "<worksheet><sheetData><row>" + inlineRow +
        "</row><row><c t=\"inlineStr\"><is><t>AHQP002</t></is></c><c t=\"inlineStr\"><is>" + item +
        "</is></c><c t=\"inlineStr\"><is><t>L</t></is></c></row></sheetData></worksheet>";
    using Result = std::variant<Acts, std::string>;
    // Only the string table is replaced, so the builder's sheet reads item through a shared-string
    // index.
    EXPECT_EQ(ReadActs(List({{"AHQP001", "x", "L"}}).Part("xl/sharedStrings.xml", shared)),
              Result(Acts{{"AHQP001|Ablation du c&ur"}}));
    // The second check reads item from an inline cell.
    EXPECT_EQ(ReadActs(List({}).Part("xl/worksheets/sheet1.xml", sheet)),
              Result(Acts{{"AHQP002|Ablation du c&ur"}}));
}

// A workbook written in the 1904 date system counts its days from 1904.
TEST(ProcedureListDates, The1904SettingIsHonoured) {
    // A fixed day keeps the day numbers of this check independent of when it runs.
    const sys_days today = sys_days(2026y / December / 17);
    // Turns a day into its serial number as decimal text, counted from the given origin.
    const auto dayNumber = [](sys_days day, sys_days first) {
        return std::to_string((day - first).count());
    };
    // Origin of Excel's 1900 system for serials after February 1900: 1899-12-30, because the
    // system counts a 29 February 1900.
    const sys_days from1900 = sys_days(1899y / December / 30);
    // Serial 0 of the 1904 system is 1904-01-01. The two origins lie 1462 days apart (2 days to
    // 1900-01-01, then four years of 365), which is why 1904 serials read in the 1900 system land
    // about four years early and both rows look ended.
    const sys_days from1904 = sys_days(1904y / January / 1);
    // Builds a list with one act that ended the day before and one that ends the day after, both
    // as numeric end cells written against the given origin.
    const auto acts = [&](sys_days first, bool in1904) {
        WorkbookBuilder builder =
            List({{"AHQP001", "Hier", "L", dayNumber(today - days(1), first)},
                  {"AHQP002", "Demain", "L", dayNumber(today + days(1), first)}})
                .NumberColumn(3);
        if (in1904) {
            // Flags the workbook as using the 1904 system. Without this flag, the reader counts
            // its numbers from the 1900 origin.
            builder.WithDate1904();
        }
        // Passes the fixed day, so "yesterday" and "tomorrow" match the serials just written.
        return ReadActs(builder, today);
    };
    // With the matching system, the act that ended yesterday counts as Ended 1 and the one ending
    // tomorrow is kept.
    EXPECT_EQ(acts(from1904, true), (std::variant<Acts, std::string>(Acts{{"AHQP002|Demain"}, 1})));
    EXPECT_EQ(acts(from1900, false),
              (std::variant<Acts, std::string>(Acts{{"AHQP002|Demain"}, 1})));
    // The same numbers read in the other system lie four years off.
    EXPECT_EQ(acts(from1904, false),
              (std::variant<Acts, std::string>(
                  "ccam.xlsx, feuille « CCAM » : aucun acte valide le 17/12/2026 (sur 2 lignes "
                  "d'acte)")));
}

// What a start or an end cell gives, as text: the day (2026-03-15), "of several" after it when
// the cell held dates that do not all hold it, "none" for no bound, "never" and "long ago" for
// a text without digits, or the error and the text it names.
std::string Described(const char* cell, ProcedureList::Bound bound, bool in1904) {
    // BadDay is turned into text, so each table row can expect either a day or an error with its
    // cell text.
    try {
        // An empty optional stands for no bound; the cases give it for "" and for blank text such
        // as " \n".
        const std::optional<ProcedureList::Day> day = ProcedureList::BoundDay(cell, bound, in1904);
        if (!day) {
            return "none";
        }
        // The largest day is what a start cell without digits gives: the act is not yet valid. The
        // table shows "x" read as a start giving "never".
        if (day->Date == sys_days::max()) {
            return "never";
        }
        // The smallest day is what an end cell without digits gives: the act ended long ago.
        if (day->Date == sys_days::min()) {
            return "long ago";
        }
        // Formats the day as YYYY-MM-DD so expectations read as plain dates.
        const year_month_day date(day->Date);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
        // Several is set when the cell held several dates that were not all one day. "mars 2021 ;
        // 15/03/2021" comes back without the suffix because the month holds the day.
        return text + std::string(day->Several ? " of several" : "");
    } catch (const ProcedureList::BadDay& bad) {
        // Impossible is a well-formed date that does not exist, such as 31/02/2026; any other
        // fault is reported as unreadable. what() carries the cell as written: " fin 31/02/2026 ;"
        // keeps its spaces.
        return std::string(bad.Why == ProcedureList::BadDay::Fault::Impossible ? "impossible"
                                                                               : "unreadable") +
               ": " + bad.what();
    }
}

// One cell and what Described should give when the cell is read as a start and as an end. In1904
// defaults to the 1900 system.
struct DayCase {
    const char* Cell;
    std::string Start;
    std::string End;
    bool In1904 = false;
};

// Prints the cell text, and the date system when it is 1904, to identify a failing row.
void PrintTo(const DayCase& row, std::ostream* out) {
    *out << '"' << row.Cell << '"' << (row.In1904 ? " in 1904" : "");
}

class ProcedureListBoundDay : public testing::TestWithParam<DayCase> {};

// The same cell is read both ways because years and months differ by bound: "2017" starts on
// 2017-01-01 and ends on 2017-12-31.
TEST_P(ProcedureListBoundDay, IsRead) {
    const DayCase& row = GetParam();
    EXPECT_EQ(Described(row.Cell, ProcedureList::Bound::Start, row.In1904), row.Start);
    EXPECT_EQ(Described(row.Cell, ProcedureList::Bound::End, row.In1904), row.End);
}

// Worked serials in the 1900 system: 59 gives 1900-02-28 and 61 gives 1900-03-01, so 60 is the day
// that never was. 44561.99 drops its fraction to 2021-12-31. In the 1904 system, 43100 is 44562
// less 1462, which is 2022-01-01. "15/03/26" is unreadable rather than guessed as 2026, because
// only four-digit years are taken.
INSTANTIATE_TEST_SUITE_P(
    Days, ProcedureListBoundDay,
    testing::Values(
        // Excel's day numbers, with its 29 February 1900 that never was.
        DayCase{"44561", "2021-12-31", "2021-12-31"}, DayCase{"43890", "2020-02-29", "2020-02-29"},
        DayCase{"61", "1900-03-01", "1900-03-01"}, DayCase{"59", "1900-02-28", "1900-02-28"},
        DayCase{"1", "1900-01-01", "1900-01-01"}, DayCase{"0", "1904-01-01", "1904-01-01", true},
        DayCase{"43100", "2022-01-01", "2022-01-01", true},
        DayCase{" 44561.99 ", "2021-12-31", "2021-12-31"},
        DayCase{"36892", "2001-01-01", "2001-01-01"}, DayCase{"44312", "2021-04-26", "2021-04-26"},
        DayCase{"", "none", "none"}, DayCase{" \n", "none", "none"},
        // A year is the version the act came in or left with: from its first day, to its last.
        DayCase{"2017", "2017-01-01", "2017-12-31"}, DayCase{"2019", "2019-01-01", "2019-12-31"},
        DayCase{"PMSI 2019", "2019-01-01", "2019-12-31"},
        DayCase{"2999", "2999-01-01", "2999-12-31"},
        // Without a digit, not yet valid, or ended long ago.
        DayCase{"x", "never", "long ago"}, DayCase{"En attente", "never", "long ago"},
        // A whole date is that day, whatever the year would say.
        DayCase{"15/03/2026", "2026-03-15", "2026-03-15"},
        DayCase{"02/04/2018", "2018-04-02", "2018-04-02"},
        DayCase{"2026-03-15", "2026-03-15", "2026-03-15"},
        DayCase{"11/11/2015 ;", "2015-11-11", "2015-11-11"},
        DayCase{"1/2/2026", "2026-02-01", "2026-02-01", true},
        DayCase{"15.03.2026", "2026-03-15", "2026-03-15"},
        DayCase{"15-03-2026", "2026-03-15", "2026-03-15"},
        DayCase{"15 03 2021", "2021-03-15", "2021-03-15"},
        DayCase{"2021.03.15", "2021-03-15", "2021-03-15"},
        DayCase{"2021/03/15", "2021-03-15", "2021-03-15"},
        DayCase{"29/02/2024", "2024-02-29", "2024-02-29"},
        DayCase{"15 mars 2021", "2021-03-15", "2021-03-15"},
        DayCase{"1er mars 2021", "2021-03-01", "2021-03-01"},
        DayCase{"fin PMSI 2019 : 30/06/2019", "2019-06-30", "2019-06-30"},
        // A month, from its first day to its last.
        DayCase{"mars 2021", "2021-03-01", "2021-03-31"},
        DayCase{"fin Mars 2021", "2021-03-01", "2021-03-31"},
        DayCase{"fin\xC2\xA0mars\xC2\xA0"
                "2021",
                "2021-03-01", "2021-03-31"},
        DayCase{"Février 2024", "2024-02-01", "2024-02-29"},
        DayCase{"fevrier 2023", "2023-02-01", "2023-02-28"},
        DayCase{"AOÛT 2021", "2021-08-01", "2021-08-31"},
        DayCase{"aout2021", "2021-08-01", "2021-08-31"},
        DayCase{"décembre 2021", "2021-12-01", "2021-12-31"},
        DayCase{"DECEMBRE 2021", "2021-12-01", "2021-12-31"},
        DayCase{"03/2021", "2021-03-01", "2021-03-31"},
        DayCase{"3/2021", "2021-03-01", "2021-03-31"},
        DayCase{"03-2021", "2021-03-01", "2021-03-31"},
        DayCase{"03.2021", "2021-03-01", "2021-03-31"},
        DayCase{"2021-03", "2021-03-01", "2021-03-31"},
        // Of several dates the earliest start, the latest end; one that holds the other is one.
        DayCase{"11/11/2015 ; 31/03/2019", "2015-11-11 of several", "2019-03-31 of several"},
        DayCase{"2019 ; 31/03/2020", "2020-03-31 of several", "2020-03-31 of several"},
        DayCase{"mars 2021 ; 15/03/2021", "2021-03-15", "2021-03-15"},
        DayCase{"2017 ; 2019", "2017-01-01 of several", "2019-12-31 of several"},
        DayCase{"15/03/2021 ; 15/03/2021", "2021-03-15", "2021-03-15"},
        // Digits that make no date by these rules: a short year, separators that differ, a
        // number that is no day.
        DayCase{"15/03/26", "unreadable: 15/03/26", "unreadable: 15/03/26"},
        DayCase{"fin 15/03/21 (PMSI 2021)", "unreadable: fin 15/03/21 (PMSI 2021)",
                "unreadable: fin 15/03/21 (PMSI 2021)"},
        DayCase{"15/03-2026", "unreadable: 15/03-2026", "unreadable: 15/03-2026"},
        DayCase{"115/03/2026", "unreadable: 115/03/2026", "unreadable: 115/03/2026"},
        DayCase{"15/03/3026", "unreadable: 15/03/3026", "unreadable: 15/03/3026"},
        DayCase{"2021 03", "unreadable: 2021 03", "unreadable: 2021 03"},
        DayCase{"mars 21", "unreadable: mars 21", "unreadable: mars 21"},
        DayCase{"-5", "unreadable: -5", "unreadable: -5"},
        DayCase{"1e300", "unreadable: 1e300", "unreadable: 1e300"},
        // A date that does not exist.
        DayCase{"31/02/2026", "impossible: 31/02/2026", "impossible: 31/02/2026"},
        DayCase{"31 février 2021", "impossible: 31 février 2021", "impossible: 31 février 2021"},
        DayCase{"13/2021", "impossible: 13/2021", "impossible: 13/2021"},
        DayCase{" fin 31/02/2026 ;", "impossible: fin 31/02/2026 ;",
                "impossible: fin 31/02/2026 ;"},
        DayCase{"2021-00", "impossible: 2021-00", "impossible: 2021-00"}));

// A written date that names no day stops the import, as no end can be guessed from it.
TEST(ProcedureListBoundDay, AnImpossibleDayIsAnError) {
    // Each cell has the shape of a date but names no day: 2025 is not a leap year, month 13, day 0
    // and month 0. The streamed cell names which one failed.
    for (const char* cell : {"31/02/2026", "29/02/2025", "2026-13-01", "00/01/2026", "1/0/2026"}) {
        EXPECT_THROW(ProcedureList::BoundDay(cell, ProcedureList::Bound::End, false),
                     ProcedureList::BadDay)
            << cell;
    }
    using Result = std::variant<Acts, std::string>;
    // An impossible end on the second data row stops the whole import even though the first row is
    // valid. The message gives sheet row 3 and the cell without its leading space and line feed.
    EXPECT_EQ(ReadActs(List({{"AHQP001", "Acte", "L", "15/03/2026"},
                             {"AHQP002", "Acte", "L", " 31/02/2026\n"}})),
              Result("ccam.xlsx, feuille « CCAM », ligne 3 : date de fin de validité impossible : "
                     "« 31/02/2026 »"));
}

// One failing workbook and the exact message ReadActs should return for it.
struct BrokenCase {
    const char* Name;
    WorkbookBuilder Workbook;
    std::string Expected;
};

// Only the name is printed, as for ListCase.
void PrintTo(const BrokenCase& row, std::ostream* out) {
    *out << row.Name;
}

class ProcedureListBroken : public testing::TestWithParam<BrokenCase> {};

// Today's local date as DD/MM/YYYY, the form used in the "aucun acte valide le …" messages. It is
// computed separately from the day ReadActs uses.
std::string TodayText() {
    const year_month_day day(ImportSystem::LocalToday());
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(day.day()),
                  static_cast<unsigned>(day.month()), static_cast<int>(day.year()));
    return text;
}

// An untrusted workbook ends the import with a message that names what is wrong.
TEST_P(ProcedureListBroken, FailsWithAMessage) {
    using Result = std::variant<Acts, std::string>;
    // The expectation is wrapped in the string alternative, so a run that unexpectedly keeps acts
    // fails the comparison instead of passing.
    EXPECT_EQ(ReadActs(GetParam().Workbook), Result(GetParam().Expected));
}

// Worked examples: 513ull << 20 bytes is 513 MiB, one past the 512 Mio bound. A declared size of
// 100 is smaller than the sheet, so the entry is reported with a wrong checksum. The long
// unreadable end is shown as its first 60 characters ("fin 15/03/21", the line feed written \x0a,
// then 47 x) followed by an ellipsis. One label row gives "sa ligne de libellé", two give "ses 2
// lignes".
INSTANTIATE_TEST_SUITE_P(
    Workbooks, ProcedureListBroken,
    testing::Values(
        BrokenCase{
            "not_a_workbook", WorkbookBuilder().Part("xl/workbook.xml", "").Part("other", "x"),
            "ccam.xlsx : classeur endommagé : xl/workbook.xml n'est pas du XML valide (ligne 1)"},
        BrokenCase{"malformed_sheet",
                   List({{"AHQP001", "Acte", "L"}})
                       .Part("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c>"),
                   "ccam.xlsx : classeur endommagé : xl/worksheets/sheet1.xml n'est pas du XML "
                   "valide (ligne 1)"},
        BrokenCase{
            "sheet_missing",
            List({}).Part("xl/_rels/workbook.xml.rels",
                          "<Relationships><Relationship Id=\"rId1\" "
                          "Target=\"worksheets/absent.xml\"/></Relationships>"),
            "ccam.xlsx : classeur incomplet : il n'a pas de partie xl/worksheets/absent.xml"},
        BrokenCase{"shared_string_out_of_range",
                   List({{"AHQP001", "Acte", "L"}})
                       .Part("xl/sharedStrings.xml", "<sst><si><t>x</t></si></sst>"),
                   "ccam.xlsx : classeur endommagé : xl/worksheets/sheet1.xml, ligne 1 : une "
                   "cellule renvoie à un texte qui n'existe pas"},
        BrokenCase{
            "column_past_xfd",
            List({}).Part(
                "xl/worksheets/sheet1.xml",
                "<worksheet><sheetData><row r=\"7\"><c r=\"XFE7\"/></row></sheetData></worksheet>"),
            "ccam.xlsx : classeur endommagé : xl/worksheets/sheet1.xml, ligne 7 : une "
            "cellule au-delà de la dernière colonne (XFD)"},
        // Entity expansion lives in the document type declaration, which no workbook has.
        BrokenCase{
            "document_type_refused",
            List({}).Part("xl/sharedStrings.xml",
                          "<!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                          "<sst><si><t>&b;</t></si></sst>"),
            "ccam.xlsx : classeur refusé : xl/sharedStrings.xml déclare un type de "
            "document, ce qu'aucun classeur ne fait"},
        BrokenCase{
            "entry_said_to_inflate_past_the_bound",
            List({{"AHQP001", "Acte", "L"}}).DeclaredSize("xl/worksheets/sheet1.xml", 513ull << 20),
            "ccam.xlsx : classeur refusé : xl/worksheets/sheet1.xml dépasse 512 Mio une "
            "fois décompressé"},
        BrokenCase{"entry_larger_than_it_says",
                   List({{"AHQP001", "Acte", "L"}}).DeclaredSize("xl/worksheets/sheet1.xml", 100),
                   "ccam.xlsx : classeur endommagé : xl/worksheets/sheet1.xml a une somme de "
                   "contrôle fausse"},
        // A date that gives no day names its column, its row and its text.
        BrokenCase{"an_impossible_start", List({{"AHQP001", "Acte", "L", "", "30/02/2020"}}),
                   "ccam.xlsx, feuille « CCAM », ligne 2 : date de début de validité impossible : "
                   "« 30/02/2020 »"},
        BrokenCase{"an_unreadable_start", List({{"AHQP001", "Acte", "L", "", "15/03/21"}}),
                   "ccam.xlsx, feuille « CCAM », ligne 2 : date de début de validité illisible : "
                   "« 15/03/21 »"},
        BrokenCase{"an_unreadable_end",
                   List({{"AHQP001", "Acte", "L", "fin 15/03/21 (PMSI 2021)"}}),
                   "ccam.xlsx, feuille « CCAM », ligne 2 : date de fin de validité illisible : "
                   "« fin 15/03/21 (PMSI 2021) »"},
        BrokenCase{"an_unreadable_date_shown_on_one_line_and_short",
                   List({{"AHQP001", "Acte", "L", "fin 15/03/21\n" + std::string(100, 'x')}}),
                   "ccam.xlsx, feuille « CCAM », ligne 2 : date de fin de validité illisible : "
                   "« fin 15/03/21\\x0a" +
                       std::string(47, 'x') + "… »"},
        // A list that gives no act would replace a file that has some.
        BrokenCase{"no_label_row",
                   List({{"", "ACTES DE L'ŒIL", "T"},
                         {"AHQP001", "Kind spelt out", "Libellé"},
                         {"AHQP002", "Kind in small letters", "l"}}),
                   "ccam.xlsx, feuille « CCAM » : aucune ligne de libellé (« L » dans la colonne "
                   "« Typo ligne libellé »)"},
        BrokenCase{"no_act_code",
                   List({{"U", "Modificateur", "L"}, {"ahqp001", "Minuscules", "L"}}),
                   "ccam.xlsx, feuille « CCAM » : aucun code d'acte dans ses 2 lignes de libellé"},
        BrokenCase{"one_label_row_without_an_act_code", List({{"P", "Modificateur", "L"}}),
                   "ccam.xlsx, feuille « CCAM » : aucun code d'acte dans sa ligne de libellé"},
        BrokenCase{"no_act_valid_today",
                   List({{"AHQP001", "Fini", "L", "x"}, {"AHQP002", "En attente", "L", "", "x"}}),
                   "ccam.xlsx, feuille « CCAM » : aucun acte valide le " + TodayText() +
                       " (sur 2 lignes d'acte)"},
        BrokenCase{"one_act_not_valid_today", List({{"AHQP001", "Fini", "L", "2001"}}),
                   "ccam.xlsx, feuille « CCAM » : aucun acte valide le " + TodayText() +
                       " (sur 1 ligne d'acte)"},
        BrokenCase{"an_empty_list", List({}),
                   "ccam.xlsx, feuille « CCAM » : aucune ligne de libellé (« L » dans la colonne "
                   "« Typo ligne libellé »)"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
