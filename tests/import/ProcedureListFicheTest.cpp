// What the workbook's list says around its acts, for the code's fiche: the titles and their
// notes, and each act kept with its titles, notes, hint, HAS information and validity.

#include "ImportFailure.h"
#include "ImportSystem.h"
#include "ProcedureList.h"
#include "WorkbookBuilder.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace {

using namespace std::chrono;
using Row = WorkbookBuilder::Row;
using Transcript = std::vector<std::string>;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr sys_days Today = 2021y / June / 1;

// The fiche's parts as lines: each title ("T number title") with its notes ("  NT note"), then
// each act ("L code label") with what it has, and the count of notes passed over last; or the
// message the reading fails with.
std::variant<Transcript, std::string> ReadFiche(const WorkbookBuilder& builder) {
    TempDirectory folder;
    const std::string path = folder.File("ccam.xlsx");
    builder.Write(path);
    std::unique_ptr<std::FILE, CloseFile> file(ImportSystem::OpenInput(path));
    LineText text;
    Transcript lines;
    std::vector<std::string> kept;
    ProcedureList::FicheParts fiche;
    fiche.KeepTitle = [&](Fiche::ActTitle&& title) {
        lines.push_back("T " + title.Number + " " + title.Title);
        for (const std::string& note : title.Notes) {
            lines.push_back("  NT " + note);
        }
    };
    fiche.KeepAct = [&](Fiche::Act&& act) {
        lines.push_back("L " + act.Code + " " + act.Label);
        if (!act.Subdivisions.empty()) {
            std::string place = "  titres";
            for (const std::string& number : act.Subdivisions) {
                place += " " + number;
            }
            lines.push_back(place);
        }
        if (!act.CodingHint.empty()) {
            lines.push_back("  consigne " + act.CodingHint);
        }
        if (!act.HasInformation.empty()) {
            lines.push_back("  avis HAS " + act.HasInformation);
        }
        if (!act.ValidFrom.empty() || !act.ValidUntil.empty()) {
            lines.push_back("  validité " + act.ValidFrom + " - " + act.ValidUntil);
        }
        for (const std::string& note : act.Notes) {
            lines.push_back("  N " + note);
        }
    };
    try {
        Workbook workbook(file.get(), "ccam.xlsx");
        const ProcedureList::Counts counts = ProcedureList::Read(
            workbook, Today, text,
            [&](std::string_view code, std::string_view) { kept.emplace_back(code); }, fiche);
        if (counts.NotesPassedOver > 0) {
            lines.push_back("passées : " + std::to_string(counts.NotesPassedOver));
        }
    } catch (const ImportFailure& failure) {
        return failure.what();
    }
    // The fiche's acts are those of the reference file, in its order.
    std::vector<std::string> fromFiche;
    for (const std::string& line : lines) {
        if (line.starts_with("L ")) {
            fromFiche.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    EXPECT_EQ(fromFiche, kept);
    return lines;
}

// The columns as the 2021 workbook titles them, in its order, without those the fiche does not
// read but the modifiers' beside the name.
WorkbookBuilder FicheList(std::vector<Row> rows) {
    rows.insert(rows.begin(),
                {"Subdivision (titres) / Code à 7 caractères (libellés) ",
                 "Code à 7 caractères (et extension PMSI) ", "Subdivision / Code toutes lignes",
                 "Subdivision / Code à 7 caractères  (et extension PMSI)  / "
                 "modificateurs ",
                 "Texte : titre-libellés-notes ", "Informations complémentaires avis HAS",
                 "Consigne de codage pour le PMSI", "Typo ligne libellé",
                 "Date de début de validité", "Date de fin de validité"});
    return WorkbookBuilder().Sheet("CCAM", std::move(rows)).NumberColumn(8).NumberColumn(9);
}

// A title row: its number in the first column, and as the name column writes it.
Row Title(const std::string& number, const std::string& named, const std::string& title) {
    return {number, "", named, named, title, "", "", "T"};
}
Row TitleNote(const std::string& named, const std::string& note) {
    return {"", "", named, "", note, "", "", "NT"};
}
Row Empty(const std::string& named) {
    return {"", "", named, "", "", "", "", "LV"};
}
Row Label(const std::string& code, const std::string& label, const std::string& has = "",
          const std::string& hint = "", const std::string& start = "36892",
          const std::string& end = "") {
    return {code, code, code, code, label, has, hint, "L", start, end};
}
Row LabelNote(const std::string& named, const std::string& note,
              const std::string& modifiers = "") {
    return {"", "", named, modifiers, note, "", "", "N"};
}

struct FicheCase {
    const char* Name;
    WorkbookBuilder Workbook;
    std::variant<Transcript, std::string> Expected;
};

void PrintTo(const FicheCase& row, std::ostream* out) {
    *out << row.Name;
}

class ProcedureListFiche : public testing::TestWithParam<FicheCase> {};

TEST_P(ProcedureListFiche, GivesTheTitlesAndWhatEachActSays) {
    EXPECT_EQ(ReadFiche(GetParam().Workbook), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProcedureListFiche,
    testing::Values(
        // The name column writes chapter 01 as 1, which its notes name it by.
        FicheCase{
            "an_act_under_four_titles_with_notes_at_two_levels",
            FicheList({Empty("0"), Title("01", "1", "SYSTÈME NERVEUX"),
                       TitleNote("1", "À l'exclusion de : analgésie postopératoire"), Empty("1"),
                       Title("01.01", "01.01", "ACTES DIAGNOSTIQUES"),
                       Title("01.01.01", "01.01.01", "Explorations"),
                       Title("01.01.01.01", "01.01.01.01", "Électromyographie [EMG]"),
                       TitleNote("01.01.01.01", "Facturation : une fois par jour"),
                       Label("AHQB027", "Électromyographie de 1 ou 2 muscles"),
                       LabelNote("AHQB027", "Formation : spécifique à cet acte", "[F, P, S, U]")}),
            Transcript{"T 01 SYSTÈME NERVEUX", "  NT À l'exclusion de : analgésie postopératoire",
                       "T 01.01 ACTES DIAGNOSTIQUES", "T 01.01.01 Explorations",
                       "T 01.01.01.01 Électromyographie [EMG]",
                       "  NT Facturation : une fois par jour",
                       "L AHQB027 Électromyographie de 1 ou 2 muscles",
                       "  titres 01 01.01 01.01.01 01.01.01.01", "  validité 01/01/2001 - ",
                       "  N Formation : spécifique à cet acte"}},
        // A title's place ends where a title of its level or above comes; a skipped level is no
        // title.
        FicheCase{
            "each_act_in_the_titles_above_it",
            FicheList({Title("01", "1", "UN"), Title("01.01", "01.01", "UN UN"),
                       Label("AAAA001", "Premier"), Title("02", "2", "DEUX"),
                       Label("BBBB001", "Deuxième"), Title("02.01.01", "02.01.01", "Sans parent"),
                       Label("BBBB002", "Troisième"), Title("02.02", "02.02", "DEUX DEUX"),
                       Label("BBBB003", "Quatrième")}),
            Transcript{"T 01 UN", "T 01.01 UN UN", "T 02 DEUX", "T 02.01.01 Sans parent",
                       "T 02.02 DEUX DEUX", "L AAAA001 Premier", "  titres 01 01.01",
                       "  validité 01/01/2001 - ", "L BBBB001 Deuxième", "  titres 02",
                       "  validité 01/01/2001 - ", "L BBBB002 Troisième", "  titres 02 02.01.01",
                       "  validité 01/01/2001 - ", "L BBBB003 Quatrième", "  titres 02 02.02",
                       "  validité 01/01/2001 - "}},
        // A note belongs to what it names, before its row or after another's, in the list's
        // order; one that names nothing kept is counted.
        FicheCase{
            "notes_before_and_after_their_act_and_of_an_unknown_code",
            FicheList({Title("01", "1", "UN"), LabelNote("AAAA002", "Avant"),
                       Label("AAAA001", "Premier"), LabelNote("AAAA001", "Du premier"),
                       Label("AAAA002", "Deuxième"), LabelNote("AAAA001", "Encore du premier"),
                       LabelNote("AAAA002", "Après"), LabelNote("ZZZZ999", "Inconnu"),
                       LabelNote("01", "D'un titre"), TitleNote("AAAA002", "D'un acte")}),
            Transcript{"T 01 UN", "  NT D'un titre", "L AAAA001 Premier", "  titres 01",
                       "  validité 01/01/2001 - ", "  N Du premier", "  N Encore du premier",
                       "L AAAA002 Deuxième", "  titres 01", "  validité 01/01/2001 - ", "  N Avant",
                       "  N Après", "  N D'un acte", "passées : 1"}},
        // Without a name, a note is under the row it follows, of its own kind only.
        FicheCase{"a_note_without_a_name_belongs_to_the_row_it_follows",
                  FicheList({Title("01", "1", "UN"), TitleNote("", "Du titre"),
                             LabelNote("", "Sous un titre"), Label("AAAA001", "Premier"),
                             LabelNote("", "Selon les recommandations de la HAS"),
                             TitleNote("", "Sous un acte"), Label("U", "Modificateur"),
                             LabelNote("", "Du modificateur"), LabelNote("U", "Du modificateur")}),
                  Transcript{"T 01 UN", "  NT Du titre", "L AAAA001 Premier", "  titres 01",
                             "  validité 01/01/2001 - ", "  N Selon les recommandations de la HAS",
                             "passées : 3"}},
        // Another period's row of a code and a row seen again keep their notes to themselves.
        FicheCase{"the_notes_of_a_row_not_kept_are_not_the_acts",
                  FicheList({Label("AAAA001", "Ancien", "", "", "36892", "40000"),
                             LabelNote("AAAA001", "De l'ancien"),
                             Label("AAAA001", "En vigueur", "", "", "40001"),
                             LabelNote("AAAA001", "De celui en vigueur"),
                             Label("AAAA001", "Encore", "", "", "40001"),
                             LabelNote("AAAA001", "Du double"),
                             Label("AAAA002", "Futur", "", "", "50000"),
                             LabelNote("AAAA002", "Du futur")}),
                  Transcript{"L AAAA001 En vigueur", "  validité 07/07/2009 - ",
                             "  N De celui en vigueur"}},
        FicheCase{"hint_has_information_and_validity",
                  FicheList({Label("AAAA001", "Avec tout",
                                   "Indication : \névaluation des troubles du tonus",
                                   "Code père interdit pour le PMSI", "36892", "44561"),
                             Label("AAAA002", "Sans rien", "", "", "", "")}),
                  Transcript{"L AAAA001 Avec tout", "  consigne Code père interdit pour le PMSI",
                             "  avis HAS Indication :\névaluation des troubles du tonus",
                             "  validité 01/01/2001 - 31/12/2021", "L AAAA002 Sans rien"}},
        // Lines trimmed, runs of blanks one space, empty lines and controls gone; a label and a
        // title on one line.
        FicheCase{
            "texts_as_the_fiche_shows_them",
            FicheList({Title("01", "1", " UN\nTITRE "),
                       TitleNote("1", "\xC2\xA0"
                                      "Comprend : \r\n\r\n-  veines\t de la jambe "),
                       Label("AAAA001", "Sur\ndeux lignes, n° 2"),
                       LabelNote("AAAA001", "Avec ou sans :\n  guidage\x7F échographique\n")}),
            Transcript{"T 01 UN TITRE", "  NT Comprend :\n- veines de la jambe",
                       "L AAAA001 Sur deux lignes, n° 2", "  titres 01", "  validité 01/01/2001 - ",
                       "  N Avec ou sans :\nguidage échographique"}},
        // A spreadsheet's AHLA002-1 is AHLA002-01; a code without its extension is another act.
        FicheCase{"notes_of_acts_with_an_extension",
                  FicheList({Label("AHLA002", "Sans extension"), Label("AHLA002-01", "Avec"),
                             LabelNote("AHLA002-1", "De l'extension"),
                             LabelNote("AHLA002", "De l'acte sans extension")}),
                  Transcript{"L AHLA002 Sans extension", "  validité 01/01/2001 - ",
                             "  N De l'acte sans extension", "L AHLA002-01 Avec",
                             "  validité 01/01/2001 - ", "  N De l'extension"}},
        // Titles of another shape, and rows of other kinds, are passed over; the place stays.
        FicheCase{
            "rows_of_unknown_shapes_are_passed_over",
            FicheList({Title("01", "1", "UN"),
                       Title("Introduction", "Version 42", "Texte"),
                       Title("1.2", "1.2", "Mal numéroté"),
                       Title("", "", "Sans numéro"),
                       {"", "", "01", "", "Ligne sans type"},
                       {"", "", "01", "", "Type 4", "", "", "4"},
                       Label("AAAA001", "Premier"),
                       {"", "", "", "", "Autre", "", "", "X"}}),
            Transcript{"T 01 UN", "L AAAA001 Premier", "  titres 01", "  validité 01/01/2001 - "}},
        // An older workbook without the name, hint and HAS columns: notes follow their rows.
        FicheCase{
            "columns_a_workbook_lacks_give_nothing",
            WorkbookBuilder().Sheet("CCAM", {{"Code à 7 caractères (et extension PMSI)",
                                              "Texte : titre-libellés-notes", "Typo ligne libellé"},
                                             {"", "SYSTÈME NERVEUX", "T"},
                                             {"", "Note de titre", "NT"},
                                             {"AAAA001", "Premier", "L"},
                                             {"", "Formation : spécifique", "N"}}),
            Transcript{"L AAAA001 Premier", "  N Formation : spécifique", "passées : 1"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A note of a cell's longest text, on enough rows to pass what the fiche may hold.
TEST(ProcedureListFiche, RefusesNotesPastItsLimit) {
    const std::string longest(32767, 'x');
    std::vector<Row> rows{Label("AAAA001", "Premier")};
    for (std::size_t held = 0; held <= ProcedureList::FicheLimit; held += longest.size()) {
        rows.push_back(LabelNote("AAAA001", longest));
    }
    const WorkbookBuilder builder = FicheList(std::move(rows));
    EXPECT_EQ(ReadFiche(builder),
              (std::variant<Transcript, std::string>(
                  "ccam.xlsx, feuille « CCAM » : classeur refusé : plus de 16 Mio de titres et de "
                  "notes")));

    // Without the fiche, the list is read as before.
    TempDirectory folder;
    const std::string path = folder.File("ccam.xlsx");
    builder.Write(path);
    std::unique_ptr<std::FILE, CloseFile> file(ImportSystem::OpenInput(path));
    Workbook workbook(file.get(), "ccam.xlsx");
    LineText text;
    EXPECT_EQ(ProcedureList::Read(workbook, Today, text, [](auto, auto) {}).Kept, 1u);
}

} // namespace
