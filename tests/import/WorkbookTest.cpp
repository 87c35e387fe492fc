/*
 * Reads workbooks made by WorkbookBuilder through Workbook and SheetRows, and checks what a reader
 * of every sheet sees: rows as text lines, or the one ImportFailure message that ends the reading.
 * ReadRows is the single path for every case. It writes the builder to a temporary file, opens it,
 * pulls rows one at a time, and after each row records the bytes held by the workbook's tables and
 * by the row. Parametrized cases cover row numbering, cell placement and value kinds, the size
 * bounds that refuse a workbook, and checksum damage in a stored sheet. Three further tests check
 * the memory a reading holds at its peak and at its end.
 */
#include "Workbook.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "SharedStrings.h"
#include "SheetRows.h"
#include "WorkbookBuilder.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <variant>

namespace {

// Lets unique_ptr close the input file when the reading ends, whether it returned or threw.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What a reader of every sheet sees: a line a row, "number width: cell|cell|...", or the
// message it fails with; and the most memory its tables and its rows held at once, and what
// they held at the last row.
struct Reading {
    // Either the lines of every row of every sheet, or the failure's message, never both.
    std::variant<std::vector<std::string>, std::string> Seen;
    std::size_t MostHeld = 0;
    std::size_t LastHeld = 0;
};

// Sheets are read in the order Workbook::Sheets gives them, and their rows follow one another in a
// single list, so a second sheet's rows come after the first's. Only ImportFailure is caught here;
// any other exception leaves the test.
Reading ReadRows(const WorkbookBuilder& builder, std::size_t columns = SheetRows::ColumnLimit) {
    TempDirectory folder;
    const std::string path = folder.File("ccam.xlsx");
    builder.Write(path);
    std::unique_ptr<std::FILE, CloseFile> file(ImportSystem::OpenInput(path));
    Reading reading;
    std::vector<std::string> lines;
    try {
        // The name given here, not the path, begins every failure message, hence the "ccam.xlsx :
        // " in the expected texts.
        Workbook workbook(file.get(), "ccam.xlsx");
        for (const Workbook::Sheet& sheet : workbook.Sheets()) {
            SheetRows rows = workbook.OpenSheet(sheet);
            // columns bounds the cells a row hands out, which shows in the width:
            // "only_the_columns_asked_for" sees two cells where three were written.
            while (rows.Next(columns)) {
                std::string line =
                    std::to_string(rows.Number()) + " " + std::to_string(rows.Width()) + ":";
                for (std::size_t i = 0; i < rows.Width(); ++i) {
                    line += (i > 0 ? "|" : " ") + std::string(rows.Cell(i));
                }
                lines.push_back(line);
                // Taken after each row, so MostHeld is the peak over all rows and LastHeld what
                // the final row left.
                reading.LastHeld = workbook.HeldBytes() + rows.HeldBytes();
                reading.MostHeld = std::max(reading.MostHeld, reading.LastHeld);
            }
        }
        // Set only after the last row, so a failure midway shows just its message, not the rows
        // before it.
        reading.Seen = lines;
    } catch (const ImportFailure& failure) {
        reading.Seen = failure.what();
    }
    return reading;
}

std::string Repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Sheet1's part name, which SheetData and DamagedSheet replace with a test's own bytes.
const std::string SheetPart = "xl/worksheets/sheet1.xml";

// A sheet's XML of the test's own rows, and of what follows them.
std::string SheetBytes(const std::string& rows, const std::string& after = "") {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData>" + after + "</worksheet>";
}

// The builder's workbook lists one sheet with no rows, and its part is then replaced by the given
// rows; the shared strings part stays the builder's empty one.
WorkbookBuilder SheetData(const std::string& rows) {
    return WorkbookBuilder().Sheet("Feuil1", {}).Part(SheetPart, SheetBytes(rows));
}

// Shared strings without a namespace, to check that the reader finds <si> items without one.
WorkbookBuilder SharedStringsOf(const std::string& items, const std::string& rows) {
    return SheetData(rows).Part("xl/sharedStrings.xml", "<sst>" + items + "</sst>");
}

// A cell without a reference, placed by its order in the row.
std::string InlineCell(const std::string& text) {
    return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

struct RowsCase {
    const char* Name;
    WorkbookBuilder Workbook;
    std::vector<std::string> Expected;
    std::size_t Columns = SheetRows::ColumnLimit;
};

void PrintTo(const RowsCase& row, std::ostream* out) {
    *out << row.Name;
}

class WorkbookRows : public testing::TestWithParam<RowsCase> {};

TEST_P(WorkbookRows, AreHandedOutOneAtATime) {
    using Seen = std::variant<std::vector<std::string>, std::string>;
    EXPECT_EQ(ReadRows(GetParam().Workbook, GetParam().Columns).Seen, Seen(GetParam().Expected));
}

// 32767 UTF-16 units, exactly the cell limit, in 65534 bytes.
const std::string Cell32767 = Repeated("\xC3\xA9", 32767); // é, two bytes, one unit each
// 16383 pairs of units plus one unit, 32766 + 1 = 32767: at the limit, not past it.
const std::string Pairs16383 = Repeated("\xF0\x9F\x98\x80", 16383) + "x"; // two units each

// "1 2: a|b" is row 1, two cells, a and b; an empty cell shows as nothing between two bars, and
// the width runs to the last cell placed, so "2 2: |e" has an empty first column.
INSTANTIATE_TEST_SUITE_P(
    Sheets, WorkbookRows,
    testing::Values(
        RowsCase{"rows_counted_from_one_without_references",
                 WorkbookBuilder().Sheet("A", {{"a", "b"}, {"c"}}),
                 {"1 2: a|b", "2 1: c"}},
        // Empty rows are empty elements, whose end expat gives with their start.
        RowsCase{"empty_rows_and_numbered_rows",
                 SheetData("<row/><row r=\"5\"/><row>" + InlineCell("x") + "</row>"),
                 {"1 0:", "5 0:", "6 1: x"}},
        RowsCase{"references_place_the_cells_and_leave_gaps_empty",
                 WorkbookBuilder().Sheet("A", {{"a", "", "c"}, {"", "e"}}).WithReferences(),
                 {"1 3: a||c", "2 2: |e"}},
        RowsCase{"a_cell_out_of_order_by_its_reference",
                 SheetData("<row><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c><c><v>2</v></c>"
                           "</row>"),
                 {"1 3: 1|2|3"}},
        RowsCase{"only_the_columns_asked_for",
                 WorkbookBuilder().Sheet("A", {{"a", "b", "c"}, {"d", "e", "f"}}),
                 {"1 2: a|b", "2 2: d|e"},
                 2},
        RowsCase{"values_inline_strings_and_shared_strings_together",
                 SharedStringsOf("<si><t>partagé</t></si>",
                                 "<row><c><v> 42.5 </v></c>" + InlineCell("en ligne") +
                                     "<c t=\"s\"><v> 0 </v></c><c t=\"s\"><v>0</v></c></row>"),
                 {"1 4:  42.5 |en ligne|partagé|partagé"}},
        // A formula's text is text: only the numbers, booleans, errors and dates are kept as
        // written.
        RowsCase{"formula_text_unescaped_and_other_values_as_written",
                 SheetData("<row><c t=\"str\"><f>A2</f><v>a_x000D_b</v></c>"
                           "<c t=\"n\"><v>1_x0041_</v></c><c t=\"b\"><v>1</v></c>"
                           "<c t=\"e\"><v>#N/A_x0041_</v></c><c t=\"d\"><v>2026-01-_x0031_</v></c>"
                           "<c><v>_x0032_</v></c></row>"),
                 {"1 6: a\rb|1_x0041_|1|#N/A_x0041_|2026-01-_x0031_|_x0032_"}},
        RowsCase{"shared_string_cells_without_a_value_empty",
                 SharedStringsOf("<si><t>partagé</t></si>",
                                 "<row><c t=\"s\"/><c t=\"s\"></c><c t=\"s\"><f>A1</f></c>"
                                 "<c t=\"s\"><v>0</v></c></row>"),
                 {"1 4: |||partagé"}},
        // Entities and character references split a text into several pieces.
        RowsCase{
            "text_in_pieces_joined",
            SheetData("<row>" + InlineCell("a&amp;b&#x41;_x000D_c") + "<c><v>1&lt;2</v></c></row>"),
            {"1 2: a&bA\rc|1<2"}},
        RowsCase{"rows_outside_the_sheet_data_not_read",
                 WorkbookBuilder().Sheet("A", {}).Part(
                     "xl/worksheets/sheet1.xml",
                     "<worksheet><row><c><v>avant</v></c></row><sheetData><row><c><v>1</v></c>"
                     "</row></sheetData><row><c><v>après</v></c></row></worksheet>"),
                 {"1 1: 1"}},
        // Rows that pieces of the XML cut across come out whole and in order.
        RowsCase{"many_rows_across_pieces",
                 SheetData(Repeated("<row>" + InlineCell(std::string(1000, 'a')) + "</row>", 200) +
                           "<row>" + InlineCell("dernière") + "</row>"),
                 [] {
                     // Two hundred rows of 1000 letters, about 200 kB of inline text, so the row
                     // ends fall at many places across the pieces the reader gets.
                     std::vector<std::string> lines;
                     for (int i = 1; i <= 200; ++i) {
                         lines.push_back(std::to_string(i) + " 1: " + std::string(1000, 'a'));
                     }
                     lines.push_back("201 1: dernière");
                     return lines;
                 }()},
        // The limit counts UTF-16 units, as the format does.
        RowsCase{
            "cells_at_the_limit_kept",
            SharedStringsOf("<si><t>" + Cell32767 + "</t></si>",
                            "<row><c t=\"s\"><v>0</v></c>" + InlineCell(Pairs16383) + "</row>"),
            {"1 2: " + Cell32767 + "|" + Pairs16383}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Also used for the damage cases, whose expected text is a message as well.
struct RefusalCase {
    const char* Name;
    // Made when the case runs: some take megabytes.
    std::function<WorkbookBuilder()> Workbook;
    std::string Expected;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.Name;
}

class WorkbookRefusal : public testing::TestWithParam<RefusalCase> {};

// A workbook that would expand past the reader's bounds stops it with one message.
TEST_P(WorkbookRefusal, StopsTheReading) {
    using Seen = std::variant<std::vector<std::string>, std::string>;
    EXPECT_EQ(ReadRows(GetParam().Workbook()).Seen, Seen(GetParam().Expected));
}

// A passed bound gives "classeur refusé"; data that cannot be right, such as a row numbered past
// 1048576, gives "classeur endommagé".
INSTANTIATE_TEST_SUITE_P(
    Bounds, WorkbookRefusal,
    testing::Values(
        RefusalCase{"a_shared_string_over_the_cell_limit_for_thousands_of_cells",
                    [] {
                        // One 1 MiB text that 4000 cells point to is refused at the table,
                        // counting texts from one, before any cell repeats it.
                        return SharedStringsOf(
                            "<si><t>" + std::string(1 << 20, 'x') + "</t></si>",
                            Repeated("<row><c t=\"s\"><v>0</v></c></row>", 4000));
                    },
                    "ccam.xlsx : classeur refusé : xl/sharedStrings.xml : le texte 1 a plus de "
                    "32 767 caractères, la limite d'une cellule"},
        RefusalCase{"a_shared_string_one_past_the_limit",
                    [] {
                        // The second item's two runs add up to 32767 + 1 = 32768 units, one past
                        // the limit, though neither run passes it alone.
                        return SharedStringsOf("<si><t>a</t></si><si><r><t>" + Cell32767 +
                                                   "</t></r><r><t>" + "x</t></r></si>",
                                               "");
                    },
                    "ccam.xlsx : classeur refusé : xl/sharedStrings.xml : le texte 2 a plus de "
                    "32 767 caractères, la limite d'une cellule"},
        RefusalCase{"an_inline_string_one_past_the_limit",
                    [] { return SheetData("<row>" + InlineCell(Pairs16383 + "x") + "</row>"); },
                    "ccam.xlsx : classeur refusé : xl/worksheets/sheet1.xml, ligne 1 : une "
                    "cellule de plus de 32 767 caractères, la limite d'une cellule"},
        RefusalCase{"a_value_one_past_the_limit",
                    [] {
                        // The empty first cell makes the over-long value the second cell of row 1;
                        // 32768 digits are one past the limit.
                        return SheetData("<row><c/><c t=\"str\"><v>" + std::string(32768, '1') +
                                         "</v></c></row>");
                    },
                    "ccam.xlsx : classeur refusé : xl/worksheets/sheet1.xml, ligne 1 : une "
                    "cellule de plus de 32 767 caractères, la limite d'une cellule"},
        RefusalCase{
            "a_huge_count_of_empty_shared_strings",
            [] { return SharedStringsOf(Repeated("<si/>", SharedStrings::CountLimit + 1), ""); },
            "ccam.xlsx : classeur refusé : xl/sharedStrings.xml a plus de 524 288 "
            "textes"},
        RefusalCase{"shared_strings_over_their_block",
                    [] {
                        // One more than ByteLimit / 32000 texts of 32000 bytes always adds up to
                        // more than ByteLimit, whatever ByteLimit's value.
                        return SharedStringsOf(
                            Repeated("<si><t>" + std::string(32000, 'y') + "</t></si>",
                                     SharedStrings::ByteLimit / 32000 + 1),
                            "");
                    },
                    "ccam.xlsx : classeur refusé : xl/sharedStrings.xml a plus de 16 Mio de "
                    "texte"},
        RefusalCase{"a_row_over_its_text",
                    [] {
                        // 132 × 32000 = 4224000 bytes passes 4 MiB (4194304), while 131 texts
                        // would total 4192000 and stay under it.
                        return SheetData("<row>" +
                                         Repeated(InlineCell(std::string(32000, 'z')), 132) +
                                         "</row>");
                    },
                    "ccam.xlsx : classeur refusé : xl/worksheets/sheet1.xml, ligne 1 : plus de 4 "
                    "Mio de texte dans une ligne"},
        RefusalCase{"a_row_past_the_last", [] { return SheetData("<row r=\"1048576\"/><row/>"); },
                    "ccam.xlsx : classeur endommagé : xl/worksheets/sheet1.xml, ligne 1048577 : "
                    "une ligne au-delà de la dernière (1 048 576)"},
        RefusalCase{
            "a_start_tag_past_what_expat_may_hold",
            [] { return SheetData("<row><c r=\"" + std::string(5 << 20, 'A') + "\"/></row>"); },
            "ccam.xlsx : classeur refusé : xl/worksheets/sheet1.xml a une balise ou une "
            "imbrication démesurée (plus de 4 Mio à lire d'un tenant)"},
        RefusalCase{"elements_nested_without_end",
                    [] { return SheetData("<row><c>" + Repeated("<x>", 1 << 20)); },
                    "ccam.xlsx : classeur refusé : xl/worksheets/sheet1.xml a une balise ou une "
                    "imbrication démesurée (plus de 4 Mio à lire d'un tenant)"},
        RefusalCase{"a_sheet_list_past_its_bound",
                    [] {
                        // 1100 sheets of 1016 bytes each make 1117600 bytes, past the 1 MiB
                        // (1048576) the message names.
                        return WorkbookBuilder().Part(
                            "xl/workbook.xml",
                            "<workbook><sheets>" +
                                Repeated("<sheet name=\"" + std::string(1000, 'n') + "\"/>", 1100) +
                                "</sheets></workbook>");
                    },
                    "ccam.xlsx : classeur refusé : xl/workbook.xml a une liste de feuilles "
                    "démesurée (plus de 1 Mio)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A sheet stored without compression, one of whose texts is changed once its checksum is made.
WorkbookBuilder DamagedSheet(const std::string& rows, const std::string& from,
                             const std::string& to) {
    // Two shared strings make index 1 valid, so changing "<v>0<" to "<v>1<" leaves a sheet that
    // parses and points to a real text; only the checksum shows the damage. The part is stored so
    // that the replaced text is its data as written.
    return SharedStringsOf("<si><t>Test de Schilling</t></si><si><t>Avec ou sans</t></si>", rows)
        .Stored(SheetPart)
        .Damaged(SheetPart, from, to);
}

class WorkbookDamage : public testing::TestWithParam<RefusalCase> {};

// A part is read to its end and its checksum checked before its last row is said to be the
// last: damage that leaves the XML well formed stops the reading too.
TEST_P(WorkbookDamage, StopsTheReading) {
    using Seen = std::variant<std::vector<std::string>, std::string>;
    EXPECT_EQ(ReadRows(GetParam().Workbook()).Seen, Seen(GetParam().Expected));
}

const std::string WrongChecksum =
    "ccam.xlsx : classeur endommagé : xl/worksheets/sheet1.xml a une somme de contrôle fausse";

INSTANTIATE_TEST_SUITE_P(
    Checksums, WorkbookDamage,
    testing::Values(
        RefusalCase{
            "a_digit_of_a_shared_string_index_changed",
            [] { return DamagedSheet("<row><c t=\"s\"><v>0</v></c></row>", "<v>0<", "<v>1<"); },
            WrongChecksum},
        RefusalCase{"a_byte_changed_after_the_rows",
                    [] {
                        // The added element follows the rows, so every row reads well and only the
                        // check at the part's end stops the reading.
                        return DamagedSheet("<row><c t=\"s\"><v>0</v></c></row>", "</sheetData>",
                                            "</sheetData><pageMargins/>");
                    },
                    WrongChecksum},
        // What follows the rows is read without being parsed, up to a bound that no real sheet
        // comes near.
        RefusalCase{"more_than_the_bound_after_the_rows",
                    [] {
                        // "<mergeCell/>" is 12 bytes, and 2 << 20 of them make 25165824 bytes
                        // after the rows, past 16 MiB (16777216).
                        return WorkbookBuilder()
                            .Sheet("Feuil1", {})
                            .Part(SheetPart,
                                  SheetBytes("<row/>", Repeated("<mergeCell/>", 2 << 20)));
                    },
                    "ccam.xlsx : classeur refusé : xl/worksheets/sheet1.xml a plus de 16 Mio "
                    "après ses lignes"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A cell that points to a shared string is a view of the table's one copy: a long string that
// thousands of cells point to costs its own size once.
TEST(WorkbookMemory, ASharedStringIsHeldOnceForAllItsCells) {
    // Columns A and C of 4000 rows point to one 30000-byte text, so copies in each cell would hold
    // 240 MB; the bound is twice the text plus 1 MiB.
    const std::string text(30000, 's');
    std::vector<WorkbookBuilder::Row> rows(4000, WorkbookBuilder::Row{text, "a", text});
    const WorkbookBuilder builder = WorkbookBuilder().Sheet("A", rows);
    const Reading reading = ReadRows(builder);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(reading.Seen))
        << std::get<std::string>(reading.Seen);
    EXPECT_EQ(std::get<std::vector<std::string>>(reading.Seen).size(), 4000u);
    EXPECT_LT(reading.MostHeld, 2 * text.size() + (1u << 20));
}

// The rows are pulled one at a time: reading a sheet holds about one row, however long it is.
TEST(WorkbookMemory, ReadingASheetHoldsOneRow) {
    // About 4 MB of inline text in 20000 rows of about 210 bytes each; the peak must stay under 1
    // MiB.
    std::vector<WorkbookBuilder::Row> rows;
    for (int i = 0; i < 20000; ++i) {
        rows.push_back({"AHQP" + std::to_string(i), std::string(200, 'a' + i % 26), "L"});
    }
    const Reading reading = ReadRows(WorkbookBuilder().Sheet("A", rows).WithInlineStrings());
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(reading.Seen));
    EXPECT_EQ(std::get<std::vector<std::string>>(reading.Seen).size(), 20000u);
    EXPECT_LT(reading.MostHeld, 1u << 20);
}

// A row of long texts is held while it is read, and its buffer given back after it.
TEST(WorkbookMemory, ALongRowLeavesNoLargeBufferBehind) {
    // The first row holds 100 × 30000 = 3000000 bytes, which the peak must pass; the short rows
    // after it must bring the holding back under 1 MiB.
    std::vector<WorkbookBuilder::Row> rows{
        WorkbookBuilder::Row(100, std::string(30000, 'l')), {"a"}, {"b"}};
    const Reading reading = ReadRows(WorkbookBuilder().Sheet("A", rows).WithInlineStrings());
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(reading.Seen));
    EXPECT_GT(reading.MostHeld, 3000000u);
    EXPECT_LT(reading.LastHeld, 1u << 20);
}

} // namespace
