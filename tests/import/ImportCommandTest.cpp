#include "ImportCommand.h"
#include "FolderSnapshot.h"
#include "ImportArguments.h"
#include "ImportSystem.h"
#include "SharedStrings.h"
#include "WorkbookBuilder.h"

#include "CodeEntry.h"
#include "HelpText.h"
#include "LineReader.h"
#include "ProgramInfo.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// What one run gives back: its exit status and everything written to the standard output and the
// standard error, each kept whole. Status starts at -1, a value no check expects.
struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Puts the program's name in front as argv[0], so the options start at index 1 as they do for
// main. Each argv entry points into a string of the by-value copy of the arguments, which lives
// until the call returns. The final nullptr stands where main's argv[argc] does.
Outcome Import(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "morvane-import");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    Outcome outcome;
    // Each writer appends to its string and returns true through the comma expression, so the
    // command sees every write succeed and the test reads the text afterwards.
    const ImportStreams streams{
        [&](std::string_view text) { return outcome.Out.append(text), true; },
        [&](std::string_view text) { return outcome.Err.append(text), true; },
    };
    outcome.Status = RunImportCommand(static_cast<int>(arguments.size()), argv.data(),
                                      ImportSystem::LocalToday(), streams);
    return outcome;
}

// Only the folder's direct entries, not its sub-folders, as a set, so the check ignores listing
// order and catches any extra file left beside the output.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string Today() {
    const std::chrono::year_month_day day(ImportSystem::LocalToday());
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(day.day()),
                  static_cast<unsigned>(day.month()), static_cast<int>(day.year()));
    return text;
}

// Four release lines of six "|"-separated fields, in Windows-1252 (\xE9 for é) with CRLF ends. The
// second field is the category the file writes before each code, as in "3 A00". The A90 line,
// marked *** SU17 ***, is the one the summaries count as a deleted code.
const std::string Release = "A00   |3|OOO|0|CHOLERA|Chol\xE9ra\r\n"
                            "A000  |0|OOO|0|CHOLERA A VIBRIO|Chol\xE9ra \xE0 Vibrio cholerae 01\r\n"
                            "A90   |3|OOO|0|*** SU17 ***|*** SU17 *** Dengue [dengue classique]\r\n"
                            "K703  |0|OOO|0|CIRRHOSE ALCOOLIQUE|Cirrhose alcoolique (du foie)\r\n";

// The summary's line for the store beside the reference file, made without a ClaML.
std::string StoreLine(const std::string& output, bool diagnoses) {
    // The store's path is the output's with its extension replaced: "CIM10.TXT" becomes
    // "CIM10.db". The ClaML note is added only when diagnoses were imported.
    return "morvane-import: " + fs::path(output).replace_extension(".db").string() +
           " écrit : la fiche de chaque code" +
           (diagnoses ? ", sans les notes de la classification (donnez aussi la CIM-10 FR en "
                        "ClaML pour les avoir)"
                      : "") +
           "\n";
}

// Chapter XX alone, as ATIH's kit gives it beside the whole file: not sorted inside.
// The summary's line for a release file without chapter XX, as the kit's other half is.
std::string NoChapterXX(const std::string& release) {
    // The release file's own path is named, so a caller passes whichever release file the run was
    // given.
    return "morvane-import: " + release +
           " : aucun code du chapitre XX (V01-Y98, causes externes de morbidité) ; s'il en faut, "
           "donnez aussi le fichier de ce chapitre (LIBCIM10MULTI_ch20.TXT)\n";
}

// W00 stands before V01, out of order on purpose: the halves test checks that the written file
// keeps them as they come.
const std::string ChapterXX = "W00   |3|OOO|0|CHUTE|Chute sur la glace\r\n"
                              "V01   |3|OOO|0|PIETON|Pi\xE9ton bless\xE9\r\n";

// A presentation sheet comes first, so the reader must find the sheet with the titled columns. The
// rows give one title row, two acts kept, and BFGA004 again as a duplicate. LHMH006 ends 30 days
// before today, so it is left out as no longer valid, while ZZQK002 ends 30 days after and stays.
// The ≥ in its label has no Windows-1252 byte and comes out as "?". Column 3 holds the end dates
// as numbers.
WorkbookBuilder Ccam() {
    return WorkbookBuilder()
        .Sheet("Présentation", {{"PRÉSENTATION DU DOCUMENT"}})
        .Sheet("CCAM_Final", {ListTitles(),
                              {"", "ACTES DE L'ŒIL", "T"},
                              {"BFGA004", "Extraction extracapsulaire du cristallin, l’œil", "L"},
                              {"P", "Modificateur", "L"},
                              {"LHMH006", "Spondyloplastie", "L", DayNumber(-30)},
                              {"BFGA004", "En double", "L"},
                              {"ZZQK002", "Échographie ≥ 2", "L", DayNumber(30)}})
        .NumberColumn(3);
}

// Members start in declaration order, so Folder must come first: each of the others writes into it
// or names a file inside it.
class ImportCommand : public testing::Test {
protected:
    TempDirectory Folder;
    std::string ReleaseFile = Folder.Write("LIBCIM10MULTI.TXT", Release);
    // An immediately called lambda writes the workbook and keeps its path, since a member's
    // initializer cannot hold statements.
    std::string Workbook = [this] {
        const std::string path = Folder.File("ccam.xlsx");
        Ccam().Write(path);
        return path;
    }();
    // Only a path: no file exists there until a run writes one.
    std::string Output = Folder.File("CIM10.TXT");

    // A workbook of acts whose code column is empty but for the last, as some years have it.
    std::string FirstColumnWorkbook() const {
        // The third column, the one read for the code, is empty in the first two rows, so their
        // codes come from the first column, with the "-01" of the extension column joined on:
        // AHLA002-01. The last row has its code in place. The summaries count 2 acts coded from
        // the first column.
        const std::string path = Folder.File("first.xlsx");
        WorkbookBuilder()
            .Sheet("CCAM", {{"Subdivision (titres) / Code à 7 caractères (libellés)",
                             "Extension PMSI", "Code à 7 caractères (et extension PMSI)",
                             "Texte : titre-libellés-notes", "Typo ligne libellé"},
                            {"LHMH444", "", "", "Remplace les LHMH00x", "L"},
                            {"AHLA002", "-01", "", "Avec extension", "L"},
                            {"BFGA004", "", "BFGA004", "Code en place", "L"}})
            .Write(path);
        return path;
    }
};

// The workbook is given before the release file, yet the diagnoses come first in the file. The
// summary goes to the standard error and nothing to the standard output. The "\xE9" "es" and
// "\xC9" "chographie" literals are split because a hex escape would otherwise swallow the
// following e or c as one more hex digit.
TEST_F(ImportCommand, WritesTheReferenceFileAndSaysWhatItDid) {
    const Outcome outcome = Import({"-o", Output, Workbook, ReleaseFile});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_EQ(outcome.Err, "morvane-import: " + Output +
                               " écrit : 3 diagnostics et 2 actes ; laissés de côté : 1 code "
                               "supprimé, 1 acte qui n'est plus valide, 0 acte pas encore valide, "
                               "1 code en double ; 1 caractère remplacé par « ? ».\n" +
                               NoChapterXX(ReleaseFile) + StoreLine(Output, true));
    EXPECT_EQ(FileContents(Output),
              "CIM-10 FR et CCAM import\xE9"
              "es le " +
                  Today() +
                  "\r\n"
                  "Cat Code\tLibell\xE9\r\n"
                  "3 A00\tChol\xE9ra\r\n"
                  "0 A000\tChol\xE9ra \xE0 Vibrio cholerae 01\r\n"
                  "0 K703\tCirrhose alcoolique (du foie)\r\n"
                  "A BFGA004\tExtraction extracapsulaire du cristallin, l\x92\x9Cil\r\n"
                  "A ZZQK002\t\xC9"
                  "chographie ? 2\r\n");
}

// Read back by the search core, the file gives the entries imported.
TEST_F(ImportCommand, WhatItWritesIsReadAsEntries) {
    ASSERT_EQ(Import({"-o", Output, "-t", "CIM-10 FR 2021, CCAM V2", ReleaseFile, Workbook}).Status,
              0);
    LineReader reader;
    ASSERT_TRUE(reader.Open(Output));
    EXPECT_EQ(reader.ReadLine(), "CIM-10 FR 2021, CCAM V2");
    EXPECT_EQ(reader.ReadLine(), "Cat Code\tLibell\xE9");
    std::vector<std::string> entries;
    while (!reader.AtEnd()) {
        const CodeEntry entry = BuildEntry(reader.ReadLine());
        entries.push_back(
            std::string(TargetList(entry) == ResultList::Procedures ? "CDAM " : "CIM ") +
            std::string(entry.Code) + "=" + std::string(entry.Label));
    }
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "CIM A00=Chol\xE9ra", "CIM A000=Chol\xE9ra \xE0 Vibrio cholerae 01",
                           "CIM K703=Cirrhose alcoolique (du foie)",
                           "CDAM BFGA004=Extraction extracapsulaire du cristallin, l\x92\x9Cil",
                           "CDAM ZZQK002=\xC9"
                           "chographie ? 2"}));
}

// One row of the summary suite: the files given, by placeholder, and the summary expected.
struct SummaryCase {
    const char* Name;
    // {release}, {chapter-xx} and {workbook} stand for the files, in the arguments and the summary
    std::vector<std::string> Files;
    std::string Summary; // after "morvane-import: OUTPUT écrit : "
};

// Lets gtest print a row by its name rather than dumping its bytes when a check fails.
void PrintTo(const SummaryCase& row, std::ostream* out) {
    *out << row.Name;
}

// Inherits the ImportCommand fixture, so each row gets its own Folder and Output.
class ImportSummary : public ImportCommand, public testing::WithParamInterface<SummaryCase> {};

// The summary names only the kinds of file given, and counts every code left out; a release file
// that lacks chapter XX, or holds nothing else, says so on a line of its own.
TEST_P(ImportSummary, SaysWhatWasWrittenAndLeftOut) {
    // The release file repeats A000, so it yields "1 code en double" on top of A90's deletion,
    // leaving 3 diagnostics: A00, A000 and K703. The chapter XX file adds W00 and V01. The
    // first-column workbook gives 3 acts.
    const std::map<std::string, std::string> files{
        {"{release}",
         Folder.Write("release.txt", Release + "A000  |0|OOO|0|X|Encore une fois\r\n")},
        {"{chapter-xx}", Folder.Write("ch20.txt", ChapterXX)},
        {"{workbook}", FirstColumnWorkbook()}};
    std::vector<std::string> arguments{"-o", Output};
    for (const std::string& file : GetParam().Files) {
        arguments.push_back(files.at(file));
    }
    std::string summary = GetParam().Summary;
    // Each placeholder is replaced at every place it occurs in the expected summary, so a path
    // named twice comes out right.
    for (const auto& [placeholder, path] : files) {
        for (std::size_t at; (at = summary.find(placeholder)) != std::string::npos;) {
            summary.replace(at, placeholder.size(), path);
        }
    }
    const Outcome outcome = Import(arguments);
    EXPECT_EQ(outcome.Status, 0);
    // The store line carries the ClaML note unless the workbook is the only file. The row
    // {"{workbook}"} makes this false, and every other row true.
    const bool diagnoses = GetParam().Files != std::vector<std::string>{"{workbook}"};
    EXPECT_EQ(outcome.Err, "morvane-import: " + Output + " écrit : " + summary + "\n" +
                               StoreLine(Output, diagnoses));
}

// The name generator returns each row's Name, so a failing row shows up as, for example,
// Kinds/ImportSummary.SaysWhatWasWrittenAndLeftOut/both.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImportSummary,
    testing::Values(
        SummaryCase{"diagnoses_alone",
                    {"{release}"},
                    "3 diagnostics ; laissés de côté : 1 code supprimé, 1 code en double ; 0 "
                    "caractère remplacé par « ? ».\nmorvane-import: {release} : aucun code du "
                    "chapitre XX (V01-Y98, causes externes de morbidité) ; s'il en faut, donnez "
                    "aussi le fichier de ce chapitre (LIBCIM10MULTI_ch20.TXT)"},
        SummaryCase{"chapter_xx_alone",
                    {"{chapter-xx}"},
                    "2 diagnostics ; laissés de côté : 0 code supprimé, 0 code en double ; 0 "
                    "caractère remplacé par « ? ».\nmorvane-import: {chapter-xx} : seulement les "
                    "codes du chapitre XX (V01-Y98) ; pour les autres chapitres, donnez aussi "
                    "LIBCIM10MULTI_saufch20.TXT"},
        SummaryCase{"both_halves",
                    {"{chapter-xx}", "{release}"},
                    "5 diagnostics ; laissés de côté : 1 code supprimé, 1 code en double ; 0 "
                    "caractère remplacé par « ? »."},
        SummaryCase{"acts_alone",
                    {"{workbook}"},
                    "3 actes (dont 2 au code pris en première colonne) ; laissés de côté : 0 acte "
                    "qui n'est plus valide, 0 acte pas encore valide, 0 code en double ; 0 "
                    "caractère remplacé par « ? »."},
        SummaryCase{"both",
                    {"{workbook}", "{release}"},
                    "3 diagnostics et 3 actes (dont 2 au code pris en première colonne) ; laissés "
                    "de côté : 1 code supprimé, 0 acte qui n'est plus valide, 0 acte pas encore "
                    "valide, 1 code en double ; 0 caractère remplacé par « ? ».\nmorvane-import: "
                    "{release} : aucun code du "
                    "chapitre XX (V01-Y98, causes externes de morbidité) ; s'il en faut, donnez "
                    "aussi le fichier de ce chapitre (LIBCIM10MULTI_ch20.TXT)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Given the kit's two halves, in either order, the file is the one the whole release file gives:
// chapter XX between U and Z, as it comes.
TEST_F(ImportCommand, TheTwoHalvesGiveWhatTheWholeFileGives) {
    // The first half ends with Z000, after everything in Release, so the chapter XX codes must
    // land between K703 and Z000 for the files to match.
    const std::string others =
        Folder.Write("saufch20.txt", Release + "Z000  |0|OOO|0|X|Examen\r\n");
    const std::string chapter = Folder.Write("ch20.txt", ChapterXX);
    const std::string whole =
        Folder.Write("whole.txt", Release + ChapterXX + "Z000  |0|OOO|0|X|Examen\r\n");
    ASSERT_EQ(Import({"-o", Output, "-t", "v", whole}).Status, 0);
    const std::string expected = FileContents(Output);
    ASSERT_NE(expected.find("0 K703\tCirrhose"), std::string::npos);
    // These checks pin the order of the whole file: K703, then W00 before V01 as chapter XX gives
    // them, then Z000.
    EXPECT_LT(expected.find("0 K703\t"), expected.find("3 W00\t"));
    EXPECT_LT(expected.find("3 W00\t"), expected.find("3 V01\t"));
    EXPECT_LT(expected.find("3 V01\t"), expected.find("0 Z000\t"));
    // Both orders of the two halves must rewrite Output with exactly the bytes the whole file
    // gave.
    for (const auto& order : {std::vector{others, chapter}, std::vector{chapter, others}}) {
        const Outcome outcome = Import({"-o", Output, "-t", "v", order[0], order[1]});
        EXPECT_EQ(outcome.Status, 0) << outcome.Err;
        EXPECT_EQ(FileContents(Output), expected);
    }
}

// Rows a coder should look at are counted beside what was left out: label rows without an act's
// code, and cells of several dates, of which one was taken.
TEST_F(ImportCommand, TheSummaryCountsTheRowsWorthALook) {
    // aaaa001 is in lower case, counted as a label row without an act's code. HBGD040 and HBGD041
    // keep their latest end, in 2999, and stay valid. HBGD042 keeps its earliest start, 2001, and
    // is valid. JDLD659 ("En attente") and EQLA665 (2999) are not yet valid. That makes 3 acts
    // written, 2 not yet valid, 1 start and 2 ends chosen among several.
    const std::string workbook = Folder.File("odd.xlsx");
    WorkbookBuilder()
        .Sheet("CCAM", {ListTitles(),
                        {"aaaa001", "Minuscules", "L"},
                        {"HBGD040", "Deux fins", "L", "11/11/2015 ; 31/12/2999"},
                        {"HBGD041", "Deux fins aussi", "L", "2001 ; 2999"},
                        {"HBGD042", "Deux débuts", "L", "", "01/01/2001 ; 01/01/2999"},
                        {"JDLD659", "En attente", "L", "", "En attente"},
                        {"EQLA665", "Plus tard", "L", "", "26/04/2999"}})
        .Write(workbook);
    // Only a workbook is given, so the store line comes without the ClaML note.
    const Outcome outcome = Import({"-o", Output, workbook});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Err,
              "morvane-import: " + Output +
                  " écrit : 3 actes ; laissés de côté : 0 acte qui n'est plus valide, 2 "
                  "actes pas encore valides, 1 ligne de libellé sans code d'acte, 0 "
                  "code en double ; 1 acte à plusieurs dates de début de validité (la "
                  "plus ancienne retenue) ; 2 actes à plusieurs dates de fin de "
                  "validité (la plus tardive retenue) ; 0 caractère remplacé par « ? "
                  "».\n" + StoreLine(Output, false));
}

// The acts whose code stands only in the first column reach the file.
TEST_F(ImportCommand, ActsCodedInTheFirstColumnAreWritten) {
    // The acts keep the sheet's order, and the first-column code AHLA002 is written with its
    // extension as AHLA002-01.
    ASSERT_EQ(Import({"-o", Output, "-t", "v", FirstColumnWorkbook()}).Status, 0);
    EXPECT_EQ(FileContents(Output),
              "v\r\nCat Code\tLibell\xE9\r\nA LHMH444\tRemplace les LHMH00x\r\n"
              "A AHLA002-01\tAvec extension\r\nA BFGA004\tCode en place\r\n");
}

struct DateCase {
    const char* Name;
    std::vector<std::string> Options;
    std::string Acts; // the acts' lines of the file
    std::string FirstLine;
};

void PrintTo(const DateCase& row, std::ostream* out) {
    *out << row.Name;
}

class ImportDate : public ImportCommand, public testing::WithParamInterface<DateCase> {};

// --date judges the acts' periods of validity on another day than today, and line 1 says so.
TEST_P(ImportDate, JudgesThePeriodsOfValidityOnThatDay) {
    // AHQP001 ends on 31/12/2025, AHQP002 has no end, and AHQP003 starts in 2026, given as a year
    // alone.
    const std::string workbook = Folder.File("dated.xlsx");
    WorkbookBuilder()
        .Sheet("CCAM", {ListTitles(),
                        {"AHQP001", "Fini en 2025", "L", "31/12/2025"},
                        {"AHQP002", "Sans fin", "L", ""},
                        {"AHQP003", "Dès 2026", "L", "", "2026"}})
        .Write(workbook);
    std::vector<std::string> arguments = GetParam().Options;
    // The options go first and the output and workbook after them, so each row's options are
    // parsed the same way.
    arguments.insert(arguments.end(), {"-o", Output, workbook});
    const Outcome outcome = Import(arguments);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    const std::string written = FileContents(Output);
    EXPECT_EQ(written.substr(0, written.find("\r\n")), GetParam().FirstLine);
    // The acts start at the first line beginning with "A "; adding 2 skips the CRLF before it.
    EXPECT_EQ(written.substr(written.find("\r\nA ") + 2), GetParam().Acts);
}

INSTANTIATE_TEST_SUITE_P(
    Days, ImportDate,
    testing::Values(DateCase{"before_the_last_day",
                             {"--date", "30/12/2025"},
                             "A AHQP001\tFini en 2025\r\nA AHQP002\tSans fin\r\n",
                             "CCAM valide le 30/12/2025, import\xE9"
                             "e le " +
                                 Today()},
                    DateCase{"on_the_last_day",
                             {"-d", "31/12/2025"},
                             "A AHQP001\tFini en 2025\r\nA AHQP002\tSans fin\r\n",
                             "CCAM valide le 31/12/2025, import\xE9"
                             "e le " +
                                 Today()},
                    DateCase{"after_the_last_day",
                             {"--date=1/1/2026"},
                             "A AHQP002\tSans fin\r\nA AHQP003\tD\xE8s 2026\r\n",
                             "CCAM valide le 01/01/2026, import\xE9"
                             "e le " +
                                 Today()},
                    DateCase{"today_by_default",
                             {},
                             "A AHQP002\tSans fin\r\nA AHQP003\tD\xE8s 2026\r\n",
                             "CCAM import\xE9"
                             "e le " +
                                 Today()},
                    DateCase{"a_given_version_wins",
                             {"-d", "30/12/2025", "-t", "v"},
                             "A AHQP001\tFini en 2025\r\nA AHQP002\tSans fin\r\n",
                             "v"}),
    [](const auto& info) { return std::string(info.param.Name); });

// With both kinds of file, line 1 names the day of validity for the acts it concerns.
TEST_F(ImportCommand, TheDayOfValidityInLineOneWithBothFiles) {
    ASSERT_EQ(Import({"-o", Output, "-d", "31/12/2025", ReleaseFile, Workbook}).Status, 0);
    EXPECT_EQ(FileContents(Output).substr(0, FileContents(Output).find("\r\n")),
              "CIM-10 FR et CCAM valides le 31/12/2025, import\xE9"
              "es le " +
                  Today());
    ASSERT_EQ(Import({"-o", Output, "-d", "31/12/2025", ReleaseFile}).Status, 0);
    EXPECT_EQ(FileContents(Output).substr(0, FileContents(Output).find("\r\n")),
              "CIM-10 FR import\xE9"
              "e le " +
                  Today());
}

struct VersionCase {
    const char* Name;
    std::vector<std::string> Arguments; // {release} and {workbook} stand for the files
    std::string FirstLine;
};

void PrintTo(const VersionCase& row, std::ostream* out) {
    *out << row.Name;
}

class ImportVersion : public ImportCommand, public testing::WithParamInterface<VersionCase> {};

// Line 1 is the version text the window shows.
TEST_P(ImportVersion, IsLineOne) {
    // The placeholders become the fixture's paths and every other argument is passed as it stands.
    std::vector<std::string> arguments{"-o", Output};
    for (const std::string& argument : GetParam().Arguments) {
        arguments.push_back(argument == "{release}"    ? ReleaseFile
                            : argument == "{workbook}" ? Workbook
                                                       : argument);
    }
    ASSERT_EQ(Import(arguments).Status, 0);
    EXPECT_EQ(FileContents(Output).substr(0, FileContents(Output).find("\r\n")),
              GetParam().FirstLine);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ImportVersion,
    testing::Values(VersionCase{"both_kinds",
                                {"{release}", "{workbook}"},
                                "CIM-10 FR et CCAM import\xE9"
                                "es le " +
                                    Today()},
                    VersionCase{"diagnoses_alone",
                                {"{release}"},
                                "CIM-10 FR import\xE9"
                                "e le " +
                                    Today()},
                    VersionCase{"acts_alone",
                                {"{workbook}"},
                                "CCAM import\xE9"
                                "e le " +
                                    Today()},
                    VersionCase{"given_text_in_windows_1252",
                                {"-t", "Édition 2021 — œ", "{release}"},
                                "\xC9"
                                "dition 2021 \x97 \x9C"},
                    VersionCase{"given_text_kept_to_one_line",
                                {"--table-version=a\r\nb\tc ", "{release}"},
                                "a  b c"},
                    VersionCase{"long_option_abbreviated", {"--table=v1", "{release}"}, "v1"},
                    VersionCase{"empty_text", {"-t", "", "{release}"}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// Without -o the file is CIM10.TXT in the current folder, and the summary names it as given. 37
// bytes cover "morvane-import: CIM10.TXT écrit : 3 " because é takes two bytes in UTF-8.
TEST_F(ImportCommand, WritesIntoTheCurrentFolderByDefault) {
    CurrentDirectory here(Folder.Path());
    const Outcome outcome = Import({ReleaseFile});
    EXPECT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err.substr(0, 37), "morvane-import: CIM10.TXT écrit : 3 ");
    EXPECT_TRUE(fs::is_regular_file(Folder.Path() / "CIM10.TXT"));
}

// The old file of 100 000 x is longer than the new one, so a leftover x would show that its tail
// survived. The listing shows the store CIM10.db and no other file left beside the output.
TEST_F(ImportCommand, ReplacesAnOldFileWhole) {
    Folder.Write("CIM10.TXT", std::string(100000, 'x'));
    ASSERT_EQ(Import({"-o", Output, "-t", "v", ReleaseFile}).Status, 0);
    EXPECT_EQ(FileContents(Output).substr(0, 3), "v\r\n");
    EXPECT_EQ(FileContents(Output).find('x'), std::string::npos);
    EXPECT_EQ(Listing(Folder.Path()),
              (std::set<std::string>{"CIM10.TXT", "CIM10.db", "LIBCIM10MULTI.TXT", "ccam.xlsx"}));
}

// One row of the failure suites. Arguments receives the case's own folder, so every file a case
// makes lives inside it and is covered by the snapshot.
struct FailureCase {
    const char* Name;
    // Makes what the case needs in the folder; a "-o" among them overrides the old file's.
    std::function<std::vector<std::string>(const TempDirectory&)> Arguments;
    // {dir} stands for the folder's path, since the folder is made afresh for each run.
    std::string Message; // after "morvane-import: "; {dir} stands for the folder
    // Root writes in a read-only folder: the case cannot happen to it.
    bool NotAsRoot = false;
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.Name;
}

// No fixture: each case makes its own TempDirectory, so the snapshot holds only the old output and
// what that case made.
class ImportFailureCase : public testing::TestWithParam<FailureCase> {};

// The output's prior content, which every failure must leave byte for byte.
const std::string OldFile = "v2020\r\nCat Code\tLibell\xE9\r\nC A00\tChol\xE9ra\r\n";

// Writes the built workbook into the case's folder and returns its path, for use inside the
// Arguments lambdas.
std::string Workbook(const TempDirectory& folder, const std::string& name,
                     const WorkbookBuilder& builder) {
    const std::string path = folder.File(name);
    builder.Write(path);
    return path;
}

// Any failure says what is wrong in one line, exits 2, and leaves the folder as it was: the old
// file byte for byte, the inputs and links too, and nothing new.
TEST_P(ImportFailureCase, LeavesEverythingAsItWas) {
#ifndef _WIN32
    if (GetParam().NotAsRoot && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes in a read-only folder; ImportFiles checks a read-only "
                        "file system's message";
    }
#endif
    // The old output exists before the case's arguments are made, so a case may name it as an
    // input.
    TempDirectory folder;
    const std::string output = folder.Write("CIM10.TXT", OldFile);
    std::vector<std::string> arguments{"-o", output};
    for (const std::string& argument : GetParam().Arguments(folder)) {
        arguments.push_back(argument);
    }
    // Taken after the case's files are made and before the run, so only what the run itself
    // changes can differ.
    const std::map<std::string, std::string> before = FolderSnapshot(folder.Path());
    const Outcome outcome = Import(arguments);
    std::string message = GetParam().Message;
    // The folder's own separator, as the files' names are made with it.
    for (const auto& [placeholder, path] :
         {std::pair{"{dir}/", (folder.Path() / "").string()}, {"{dir}", folder.Path().string()}}) {
        for (std::size_t at; (at = message.find(placeholder)) != std::string::npos;) {
            message.replace(at, std::string_view(placeholder).size(), path);
        }
    }
    // Exit 2, one line of message, the old output unchanged, and a snapshot equal in every entry,
    // which also catches a temporary file left behind or a change made through a link.
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Err, "morvane-import: " + message + "\n");
    EXPECT_EQ(FileContents(output), OldFile);
    EXPECT_EQ(FolderSnapshot(folder.Path()), before);
    // A read-only folder is made writable again, for its removal.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (!entry.is_symlink() && entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
    }
}

// The tail of each message that refuses an output because it is an input.
const std::string NotReplaced = ", qui ne sera pas remplacé ; choisissez un autre fichier avec -o";

// Each input case is refused before the output is touched.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ImportFailureCase,
    testing::Values(
        FailureCase{
            "missing_file",
            [](const TempDirectory& f) { return std::vector<std::string>{f.File("absent.txt")}; },
            "{dir}/absent.txt : Fichier introuvable"},
        FailureCase{
            "a_folder",
            [](const TempDirectory& f) { return std::vector<std::string>{f.Path().string()}; },
            "{dir} : c'est un dossier"},
        FailureCase{
            "neither_kind",
            [](const TempDirectory& f) { return std::vector<std::string>{f.File("CIM10.TXT")}; },
            "{dir}/CIM10.TXT : ni un fichier de la CIM-10 FR (LIBCIM10MULTI.TXT), ni un "
            "classeur de la CCAM (.xlsx), ni la CIM-10 FR en ClaML (.xml ou .zip)"},
        FailureCase{"an_empty_file",
                    [](const TempDirectory& f) {
                        // An empty file is refused as matching no kind, just as an unknown one is.
                        return std::vector<std::string>{f.Write("vide.txt", "")};
                    },
                    "{dir}/vide.txt : ni un fichier de la CIM-10 FR (LIBCIM10MULTI.TXT), ni "
                    "un classeur de la CCAM (.xlsx), ni la CIM-10 FR en ClaML (.xml ou .zip)"},
        FailureCase{"two_release_files",
                    [](const TempDirectory& f) {
                        // Two copies of one release file share every code, so they cannot be the
                        // two halves. The message names the shared code, A00.
                        return std::vector<std::string>{f.Write("a.txt", Release),
                                                        f.Write("b.txt", Release)};
                    },
                    "{dir}/a.txt et {dir}/b.txt : ce ne sont pas les deux moitiés de la CIM-10 FR "
                    "(le chapitre XX, V01-Y98, et tous les autres) : le code A00 est dans les "
                    "deux"},
        FailureCase{"three_release_files",
                    [](const TempDirectory& f) {
                        // a.txt and b.txt, the chapter XX alone, are taken as the two halves, so
                        // c.txt is the one refused, and the message names both halves already
                        // held.
                        return std::vector<std::string>{f.Write("a.txt", Release),
                                                        f.Write("b.txt", ChapterXX),
                                                        f.Write("c.txt", Release)};
                    },
                    "{dir}/c.txt : un seul fichier de la CIM-10 FR à la fois, ou ses deux moitiés "
                    "(déjà {dir}/a.txt et {dir}/b.txt)"},
        FailureCase{"a_release_file_of_deleted_codes",
                    [](const TempDirectory& f) {
                        // The acts are given too, yet a release file with no diagnosis to write
                        // still fails the whole run.
                        return std::vector<std::string>{
                            Workbook(f, "a.xlsx", Ccam()),
                            f.Write("a.txt",
                                    "A90   |3|OOO|0|*** SU17 ***|*** SU17 *** Dengue\r\n")};
                    },
                    "{dir}/a.txt : aucun diagnostic à écrire : son seul code est marqué supprimé"},
        FailureCase{"two_workbooks",
                    [](const TempDirectory& f) {
                        // The second workbook is the one refused, and the first is named.
                        return std::vector<std::string>{Workbook(f, "a.xlsx", Ccam()),
                                                        Workbook(f, "b.xlsx", Ccam())};
                    },
                    "{dir}/b.xlsx : un seul classeur de la CCAM à la fois (déjà {dir}/a.xlsx)"},
        FailureCase{"a_broken_release_line",
                    [](const TempDirectory& f) {
                        // The added line is the fifth of a.txt, after Release's four. It splits
                        // into "K704  ", "0" and "OOO": 3 fields.
                        return std::vector<std::string>{
                            Workbook(f, "a.xlsx", Ccam()),
                            f.Write("a.txt", Release + "K704  |0|OOO\r\n")};
                    },
                    "{dir}/a.txt, ligne 5 : 3 champs séparés par « | » au lieu de six"},
        FailureCase{
            "a_workbook_that_is_not_a_zip",
            [](const TempDirectory& f) {
                // The zip signature alone, with nothing after it.
                return std::vector<std::string>{f.Write("a.xlsx", "PK\x03\x04 nothing else")};
            },
            "{dir}/a.xlsx : classeur endommagé ou incomplet (son archive zip est illisible)"},
        FailureCase{
            "a_workbook_cut_short",
            [](const TempDirectory& f) {
                // The whole workbook is removed before the snapshot, so the folder holds only the
                // truncated a.xlsx, cut to two thirds of its bytes.
                const std::string whole = FileContents(Workbook(f, "whole.xlsx", Ccam()));
                fs::remove(f.File("whole.xlsx"));
                return std::vector<std::string>{
                    f.Write("a.xlsx", whole.substr(0, whole.size() * 2 / 3))};
            },
            "{dir}/a.xlsx : classeur endommagé ou incomplet (son archive zip est illisible)"},
        FailureCase{"a_zip_that_is_no_workbook",
                    [](const TempDirectory& f) {
                        // A readable zip with a workbook part but no sheet, refused for want of
                        // the titled columns.
                        return std::vector<std::string>{
                            Workbook(f, "a.xlsx",
                                     WorkbookBuilder()
                                         .Part("xl/workbook.xml", "<workbook/>")
                                         .Part("other.xml", "<x/>"))};
                    },
                    "{dir}/a.xlsx : aucune feuille n'a en première ligne les colonnes « Code à 7 "
                    "caractères (et extension PMSI) », « Texte : titre-libellés-notes » et « Typo "
                    "ligne libellé »"},
        FailureCase{"a_workbook_without_the_columns",
                    [](const TempDirectory& f) {
                        // A sheet exists, but its first row lacks the three titles the reader
                        // looks for.
                        return std::vector<std::string>{Workbook(
                            f, "a.xlsx", WorkbookBuilder().Sheet("Feuil1", {{"Code", "Libellé"}}))};
                    },
                    "{dir}/a.xlsx : aucune feuille n'a en première ligne les colonnes « Code à 7 "
                    "caractères (et extension PMSI) », « Texte : titre-libellés-notes » et « Typo "
                    "ligne libellé »"},
        // A workbook that gives no act would leave the coders without any.
        FailureCase{"a_workbook_without_label_rows",
                    [](const TempDirectory& f) {
                        // "Libellé" and a lower-case "l" do not count as the "L" that marks a
                        // label row.
                        return std::vector<std::string>{Workbook(
                            f, "a.xlsx",
                            WorkbookBuilder().Sheet("CCAM", {ListTitles(),
                                                             {"AHQP001", "Acte", "Libellé"},
                                                             {"AHQP002", "Acte", "l"}}))};
                    },
                    "{dir}/a.xlsx, feuille « CCAM » : aucune ligne de libellé (« L » dans la "
                    "colonne « Typo ligne libellé »)"},
        FailureCase{"a_workbook_without_an_act_valid_on_the_day",
                    [](const TempDirectory& f) {
                        // The day chosen falls before the first two acts start. A release file is
                        // given too, so diagnoses alone do not save the run. The message counts
                        // the 3 act rows looked at.
                        return std::vector<std::string>{
                            "--date", "31/12/2019", f.Write("a.txt", Release),
                            Workbook(f, "a.xlsx",
                                     WorkbookBuilder().Sheet(
                                         "CCAM", {ListTitles(),
                                                  {"EQLA665", "Acte", "L", "", "26/04/2021"},
                                                  {"JKQJ350", "Acte", "L", "", "2021"},
                                                  {"LHMH006", "Acte", "L", "x", "2001"}}))};
                    },
                    "{dir}/a.xlsx, feuille « CCAM » : aucun acte valide le 31/12/2019 (sur 3 "
                    "lignes d'acte)"},
        FailureCase{"a_workbook_with_an_unreadable_start",
                    [](const TempDirectory& f) {
                        // The title row is the sheet's first row, so the second act is on its
                        // third.
                        return std::vector<std::string>{Workbook(
                            f, "a.xlsx",
                            WorkbookBuilder().Sheet(
                                "CCAM", {ListTitles(),
                                         {"AHQP001", "Acte", "L"},
                                         {"AHQP002", "Acte", "L", "", "début 15/03/21"}}))};
                    },
                    "{dir}/a.xlsx, feuille « CCAM », ligne 3 : date de début de validité "
                    "illisible : « début 15/03/21 »"},
        // Workbooks of a few kilobytes that would expand to gigabytes.
        FailureCase{
            "a_long_shared_string_for_thousands_of_cells",
            [](const TempDirectory& f) {
                // 4000 rows each repeat a label of 1 << 20 = 1 048 576 characters, past the 32 767
                // a cell may hold. The refusal names the shared string, not a cell.
                std::vector<WorkbookBuilder::Row> rows(4000, {"", std::string(1 << 20, 'x'), "T"});
                rows.insert(rows.begin(), ListTitles());
                return std::vector<std::string>{
                    Workbook(f, "a.xlsx", WorkbookBuilder().Sheet("CCAM", rows))};
            },
            "{dir}/a.xlsx : classeur refusé : xl/sharedStrings.xml : le texte 6 a plus de "
            "32 767 caractères, la limite d'une cellule"},
        FailureCase{"a_huge_count_of_empty_shared_strings",
                    [](const TempDirectory& f) {
                        // One more than CountLimit items, each empty, so only their count can be
                        // refused.
                        std::string items;
                        for (std::size_t i = 0; i <= SharedStrings::CountLimit; ++i) {
                            items += "<si/>";
                        }
                        return std::vector<std::string>{Workbook(
                            f, "a.xlsx",
                            Ccam().Part("xl/sharedStrings.xml", "<sst>" + items + "</sst>"))};
                    },
                    "{dir}/a.xlsx : classeur refusé : xl/sharedStrings.xml a plus de 524 288 "
                    "textes"},
        FailureCase{"a_label_past_the_cell_limit",
                    [](const TempDirectory& f) {
                        // Inline strings put the text in the sheet rather than in the shared
                        // strings, so the sheet's own check refuses it: 32 768 characters, one
                        // past the limit, on the sheet's second row.
                        return std::vector<std::string>{
                            Workbook(f, "a.xlsx",
                                     WorkbookBuilder()
                                         .Sheet("CCAM", {ListTitles(),
                                                         {"AHQP001", std::string(32768, 'a'), "L"}})
                                         .WithInlineStrings())};
                    },
                    "{dir}/a.xlsx : classeur refusé : xl/worksheets/sheet1.xml, ligne 2 : une "
                    "cellule de plus de 32 767 caractères, la limite d'une cellule"},
        // A shared string's index changed in a stored sheet: well-formed XML, another label.
        FailureCase{"a_sheet_damaged_under_its_checksum",
                    [](const TempDirectory& f) {
                        // Stored uncompressed, the sheet's bytes can be edited in place. Changing
                        // one shared string index from 5 to 7 leaves well-formed XML, and only the
                        // zip checksum shows the change.
                        const std::string sheet = "xl/worksheets/sheet1.xml";
                        return std::vector<std::string>{
                            Workbook(f, "a.xlsx",
                                     WorkbookBuilder()
                                         .Sheet("CCAM", {ListTitles(),
                                                         {"KGRL001", "Test de Schilling", "L"},
                                                         {"", "Avec ou sans", "T"}})
                                         .Stored(sheet)
                                         .Damaged(sheet, "<v>5<", "<v>7<"))};
                    },
                    "{dir}/a.xlsx : classeur endommagé : xl/worksheets/sheet1.xml a une somme de "
                    "contrôle fausse"},
        FailureCase{"shared_strings_past_their_block",
                    [](const TempDirectory& f) {
                        // Each text starts with its index, so no two are equal and none is shared.
                        // There are ByteLimit / 32000 + 1 of them, each over 32 000 bytes, so the
                        // total passes ByteLimit even after the division drops its remainder.
                        std::vector<WorkbookBuilder::Row> rows{ListTitles()};
                        for (std::size_t i = 0; i <= SharedStrings::ByteLimit / 32000; ++i) {
                            rows.push_back({"", std::to_string(i) + std::string(32000, 'x'), "T"});
                        }
                        return std::vector<std::string>{
                            Workbook(f, "a.xlsx", WorkbookBuilder().Sheet("CCAM", rows))};
                    },
                    "{dir}/a.xlsx : classeur refusé : xl/sharedStrings.xml a plus de 16 Mio de "
                    "texte"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The output that is no file to replace, or one of the inputs: refused before anything is read.
std::vector<FailureCase> OutputFailureCases() {
    // Built in a function, so the cases each platform can make are chosen by the #ifdef inside the
    // list.
    return {

        FailureCase{"output_is_an_input",
                    [](const TempDirectory& f) {
                        // The output and the input are the same path.
                        const std::string release = f.Write("LIBCIM10MULTI.TXT", Release);
                        return std::vector<std::string>{"-o", release, release};
                    },
                    "{dir}/LIBCIM10MULTI.TXT : c'est le fichier à importer "
                    "{dir}/LIBCIM10MULTI.TXT" +
                        NotReplaced},
        // The files are compared, not their names.
        FailureCase{"output_is_an_input_by_another_path",
                    [](const TempDirectory& f) {
                        // "./a.xlsx" names the workbook through another path, and the message
                        // keeps the output's path as it was typed.
                        return std::vector<std::string>{"-o", f.File("./a.xlsx"),
                                                        f.Write("a.txt", Release),
                                                        Workbook(f, "a.xlsx", Ccam())};
                    },
                    "{dir}/./a.xlsx : c'est le fichier à importer {dir}/a.xlsx" + NotReplaced},
        FailureCase{
            "output_is_a_folder",
            [](const TempDirectory& f) {
                // A folder where the output should go.
                fs::create_directory(f.Path() / "Sortie");
                return std::vector<std::string>{"-o", f.File("Sortie"), f.Write("a.txt", Release)};
            },
            "{dir}/Sortie : c'est un dossier"},
#ifdef _WIN32
        // Renamed over, a device would be replaced by a file where the system lets it.
        FailureCase{"output_is_a_device",
                    [](const TempDirectory& f) {
                        // The device named NUL on Windows, refused as no regular file.
                        return std::vector<std::string>{"-o", "NUL", f.Write("a.txt", Release)};
                    },
                    "NUL : ce n'est pas un fichier ordinaire"},
#else
        FailureCase{
            "output_is_a_fifo",
            [](const TempDirectory& f) {
                ::mkfifo(f.File("tube").c_str(), 0644);
                // A named pipe made just above stands where the output should go, refused as no
                // regular file.
                return std::vector<std::string>{"-o", f.File("tube"), f.Write("a.txt", Release)};
            },
            "{dir}/tube : ce n'est pas un fichier ordinaire"},
        FailureCase{"output_is_a_link_to_an_input",
                    [](const TempDirectory& f) {
                        // The link's target, "a.xlsx", is relative, so it resolves inside the
                        // case's folder to the workbook given as input. The message names the
                        // workbook rather than the link.
                        fs::create_symlink("a.xlsx", f.Path() / "lien.xlsx");
                        return std::vector<std::string>{"-o", f.File("lien.xlsx"),
                                                        f.Write("a.txt", Release),
                                                        Workbook(f, "a.xlsx", Ccam())};
                    },
                    "{dir}/lien.xlsx : c'est le fichier à importer {dir}/a.xlsx" + NotReplaced},
        FailureCase{
            "output_is_a_loop_of_links",
            [](const TempDirectory& f) {
                // Two links naming each other never resolve. The message carries the system's text
                // and its errno.
                fs::create_symlink("boucle2", f.Path() / "boucle1");
                fs::create_symlink("boucle1", f.Path() / "boucle2");
                return std::vector<std::string>{"-o", f.File("boucle1"), f.Write("a.txt", Release)};
            },
            "{dir}/boucle1 : Trop de liens symboliques (errno 40)"},
        // One byte past the longest name a file system takes, which is written.
        FailureCase{"output_name_too_long",
                    [](const TempDirectory& f) {
                        return std::vector<std::string>{"-o", f.File(std::string(256, 'C')),
                                                        f.Write("a.txt", Release)};
                    },
                    "{dir}/" + std::string(256, 'C') + " : Nom de fichier trop long (errno 36)"},
        FailureCase{"a_read_only_folder",
                    [](const TempDirectory& f) {
                        // The old output sits in a folder whose owner has lost write permission,
                        // so nothing new can be made beside it. NotAsRoot is set, as root would
                        // write there anyway.
                        fs::create_directory(f.Path() / "lecture seule");
                        const std::string old = f.Write("lecture seule/CIM10.TXT", OldFile);
                        fs::permissions(f.Path() / "lecture seule", fs::perms::owner_write,
                                        fs::perm_options::remove);
                        return std::vector<std::string>{"-o", old, f.Write("a.txt", Release)};
                    },
                    "{dir}/lecture seule/CIM10.TXT : impossible d'écrire dans son dossier : Accès "
                    "au fichier refusé",
                    true},
#endif
    };
}

// The output cases share LeavesEverythingAsItWas with the input ones under the prefix Output.
INSTANTIATE_TEST_SUITE_P(Output, ImportFailureCase, testing::ValuesIn(OutputFailureCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The folder "absent" is never made, so the output cannot be written in it. Exit 2, with the
// system's text for a missing file after the path.
TEST_F(ImportCommand, AnOutputFolderThatDoesNotExistIsAnError) {
    const std::string output = Folder.File("absent/CIM10.TXT");
    const Outcome outcome = Import({"-o", output, ReleaseFile});
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Err, "morvane-import: " + output +
                               " : impossible d'écrire dans son dossier : Fichier introuvable\n");
}

// One row of the usage suite: the arguments alone and the message expected.
struct UsageCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Message;
};

void PrintTo(const UsageCase& row, std::ostream* out) {
    *out << row.Name;
}

class ImportUsage : public testing::TestWithParam<UsageCase> {};

// A misused option or a missing file exits 2, prints nothing on the standard output, and gives one
// line followed by the hint to run --help.
TEST_P(ImportUsage, IsOneLineAndAHint) {
    const Outcome outcome = Import(GetParam().Arguments);
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_EQ(outcome.Err, "morvane-import: " + GetParam().Message +
                               "\nEssayez « morvane-import --help » pour plus d'informations.\n");
}

// "--" ends the options, leaving no file. An unknown short option is "inconnue" and a bad long one
// "incorrecte". An empty -o value counts as missing. The day must be a real day in full JJ/MM/AAAA
// with nothing after it. The escape byte is shown as \x1b so it reaches the terminal as text. In
// "-tv1", "v1" is -t's value, so "-é" is the next option, named whole. A flag given a value with =
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Errors, ImportUsage,
    testing::Values(
        UsageCase{"no_file", {}, "aucun fichier à importer"},
        UsageCase{"no_file_after_options", {"-o", "x.txt", "--"}, "aucun fichier à importer"},
        UsageCase{"unknown_short_option", {"-x", "a"}, "option inconnue : -x"},
        UsageCase{"unknown_long_option", {"--zzz", "a"}, "option incorrecte : --zzz"},
        UsageCase{"output_without_its_name", {"a", "-o"}, "l'option -o demande un nom de fichier"},
        UsageCase{"long_output_without_its_name",
                  {"a", "--output"},
                  "l'option --output demande un nom de fichier"},
        UsageCase{"empty_output_name", {"-o", "", "a"}, "l'option -o demande un nom de fichier"},
        UsageCase{"version_text_missing", {"a", "-t"}, "l'option -t demande un texte"},
        UsageCase{"date_without_its_value", {"a", "-d"}, "l'option -d demande un jour JJ/MM/AAAA"},
        UsageCase{"long_date_without_its_value",
                  {"a", "--date"},
                  "l'option --date demande un jour JJ/MM/AAAA"},
        UsageCase{"impossible_date",
                  {"--date", "31/02/2025", "a"},
                  "l'option --date demande un jour JJ/MM/AAAA, pas « 31/02/2025 »"},
        UsageCase{"date_in_another_form",
                  {"-d", "2025-12-31", "a"},
                  "l'option --date demande un jour JJ/MM/AAAA, pas « 2025-12-31 »"},
        UsageCase{"date_with_a_short_year",
                  {"-d", "31/12/25", "a"},
                  "l'option --date demande un jour JJ/MM/AAAA, pas « 31/12/25 »"},
        UsageCase{"date_with_more_after_it",
                  {"-d", "31/12/2025x", "a"},
                  "l'option --date demande un jour JJ/MM/AAAA, pas « 31/12/2025x »"},
        UsageCase{"control_byte_escaped", {"--z\x1b[2J"}, "option incorrecte : --z\\x1b[2J"},
        // An unknown short option is named as typed, a character of several bytes whole.
        UsageCase{"accented_option", {"-é", "a"}, "option inconnue : -é"},
        UsageCase{"accented_option_after_an_option_with_its_value",
                  {"-tv1", "-é", "a"},
                  "option inconnue : -é"},
        UsageCase{"value_given_to_a_flag", {"--help=1", "a"}, "option incorrecte : --help=1"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Filled to the width of the other programs' help, no paragraph broken short.
TEST(ImportHelp, IsFilledToTheHelpWidth) {
    // Each line of the help, measured by ShownWidth, must fit within HelpWidth.
    std::istringstream lines(ImportUsageText());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(ShownWidth(line), HelpWidth) << line;
    }
    // This phrase must appear unbroken on one line, which a fill that broke the paragraph short
    // would split.
    EXPECT_NE(ImportUsageText().find("entier ou pas du tout : en cas d'erreur"), std::string::npos);
}

TEST(ImportHelp, HelpAndVersionGoToStandardOutput) {
    // --help wins even with an unknown option after it: exit 0, help on the standard output,
    // nothing on the standard error. The 45 bytes are the start of the usage line.
    const Outcome help = Import({"--help", "--zzz"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.substr(0, 45), "Utilisation : morvane-import [OPTION]... FICH");
    EXPECT_EQ(help.Err, "");
    const Outcome version = Import({"--version"});
    EXPECT_EQ(version.Status, 0);
    // --version prints exactly VersionText for this program's name.
    EXPECT_EQ(version.Out, VersionText("morvane-import"));
}

} // namespace
