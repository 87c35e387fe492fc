/*
 * Tests the --fiche mode, which prints each code's fiche from a store that sits beside the
 * reference file. Each case builds a reference file and a store tied to it in a temporary
 * directory, and may change either. It then runs the command in process with "{file}" replaced by
 * the reference's path. The expected error text has "{store}" and "{file}" filled the same way
 * before the whole result is compared. A last test runs the real executable with control bytes and
 * line breaks in the store's texts and checks they come out escaped on their own lines.
 */
#include "CommandHarness.h"
#include "ContentHash.h"
#include "ReferenceFixture.h"
#include "StoreFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fiche printed for the act AHLA002-01, one item per line: the item's name, a code and a text,
// separated by tabs.
const std::string ElectrodeFiche = "code\tAHLA002-01\tImplantation d'électrode\n"
                                   "chapitre\t01\t01 SYSTÈME NERVEUX CENTRAL, PÉRIPHÉRIQUE ET "
                                   "AUTONOME\n"
                                   "validité\tAHLA002-01\tjusqu'au 31/12/2021\n";
// The fiche printed for E11.9, the one diagnosis the reference file holds.
const std::string DiabetesFiche =
    "code\tE11.9\tDiabète sucré de type 2, sans complication\n"
    "chapitre\tIV\tIV Maladies endocriniennes, nutritionnelles et métaboliques\n"
    "groupe\tE10-E14\tE10-E14 Diabète sucré\n"
    "catégorie\tE11\tE11 Diabète sucré de type 2\n"
    "type MCO/HAD\tE11.9\tType 0 : pas de restriction\n"
    "profil SMR\tE11.9\tOOO : MMP oui, AE oui, DAS oui\n"
    "type PSY\tE11.9\t0 : pas de restriction\n";

// A reference file and the store made for it, side by side, as the import leaves them.
struct FicheFiles {
    // The reference file gets one diagnosis, E119. Its size and content hash are written into the
    // store, so that the store belongs to exactly these bytes.
    explicit FicheFiles(StoreFixture fixture = {}, std::string referenceName = "CIM10.TXT") {
        const std::string bytes =
            ReferenceFixture().Diagnosis("E119", "Diabète sucré de type 2").Bytes();
        Reference = Directory.Write(referenceName, bytes);
        ContentHash hash;
        hash.Update(bytes);
        fixture.Reference = {bytes.size(), hash.Value()};
        // The store's name comes from Fiche::StoreNameFor, so it follows the reference's name.
        Store = Directory.Write(Fiche::StoreNameFor(referenceName), fixture.Bytes());
    }

    TempDirectory Directory;
    std::string Reference;
    std::string Store;
};

struct FicheCase {
    const char* Name;
    // Placeholders are filled through Substituted before the run.
    Arguments Given; // {file}: the reference file
    // May be empty; it runs after the files are made and before the run.
    std::function<void(FicheFiles&)> Change;
    int Status;
    std::string Out;
    std::string Err; // {store}, {file}: their names
};

void PrintTo(const FicheCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class FicheCommandTest : public testing::TestWithParam<FicheCase> {};

// Each code's fiche in the order given, one item a line; a code without one is told and the
// others still printed; a store that cannot be trusted is an error that names it.
TEST_P(FicheCommandTest, PrintsTheFichesOrSaysWhy) {
    // Fresh files for each case.
    FicheFiles files;
    if (GetParam().Change) {
        GetParam().Change(files);
    }
    // Runs in process, so only the "file" placeholder is needed in the arguments.
    const CommandResult result =
        RunInProcess(Substituted(GetParam().Given, {{"file", files.Reference}}));
    // The expected error is wrapped in a one-element list only so Substituted can fill it; front
    // takes it back out.
    EXPECT_EQ(result, (CommandResult{GetParam().Status, GetParam().Out,
                                     Substituted({GetParam().Err}, {{"store", files.Store},
                                                                    {"file", files.Reference}})
                                         .front()}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FicheCommandTest,
    testing::Values(
        FicheCase{"codes_in_the_order_given_without_dot_or_extension",
                  {"--fiche", "-f", "{file}", "ahla002", "E119"},
                  {},
                  0,
                  ElectrodeFiche + DiabetesFiche,
                  ""},
        FicheCase{"codes_in_one_word_and_options_after_them",
                  {"--fiche", " AHLA002-01  E11.9 ", "-f", "{file}"},
                  {},
                  0,
                  ElectrodeFiche + DiabetesFiche,
                  ""},
        FicheCase{"code_without_fiche_is_told_and_the_others_printed",
                  {"--fiche", "-f", "{file}", "K99.9", "AHLA002"},
                  {},
                  1,
                  ElectrodeFiche,
                  "morvane-find: K99.9 : aucune fiche\n"},
        FicheCase{"no_code",
                  {"--fiche", "-f", "{file}", " "},
                  {},
                  2,
                  "",
                  "morvane-find: Il n'y a pas de code à rechercher !\n"},
        FicheCase{"store_missing",
                  {"--fiche", "-f", "{file}", "E119"},
                  [](FicheFiles& files) { std::filesystem::remove(files.Store); },
                  2,
                  "",
                  "morvane-find: aucune fiche : {store} introuvable (morvane-import l'écrit à "
                  "côté de {file})\n"},
        FicheCase{"store_of_another_reference_file",
                  {"--fiche", "-f", "{file}", "E119"},
                  [](FicheFiles& files) {
                      // New reference bytes no longer match the size and hash the store recorded.
                      files.Directory.Write("CIM10.TXT", ReferenceFixture().Bytes());
                  },
                  2,
                  "",
                  "morvane-find: les notes manquent : {store} a été fait pour un autre fichier "
                  "(CIM-10 FR et CCAM importées le 12/03/2026)\n"},
        FicheCase{"store_not_sqlite",
                  {"--fiche", "-f", "{file}", "E119"},
                  [](FicheFiles& files) { files.Directory.Write("CIM10.db", "CIM10.TXT"); },
                  2,
                  "",
                  "morvane-find: les notes manquent : {store} n'est pas une base SQLite\n"},
        FicheCase{"store_of_another_application",
                  {"--fiche", "-f", "{file}", "E119"},
                  [](FicheFiles& files) {
                      // One byte of a valid store's header is zeroed. The file stays an SQLite
                      // database, but the expected message says it is not Morvane's.
                      std::string bytes = StoreFixture().Bytes();
                      bytes[68] = 0;
                      files.Directory.Write("CIM10.db", bytes);
                  },
                  2,
                  "",
                  "morvane-find: les notes manquent : {store} n'est pas un fichier de notes de "
                  "Morvane\n"},
        FicheCase{"store_damaged_where_a_lookup_reads",
                  {"--fiche", "-f", "{file}", "AHLA002", "E119"},
                  [](FicheFiles& files) {
                      // Tied to the real reference like a good store, so only the damaged table
                      // can cause the error. Looking up AHLA002 reads that table, and SQLite's own
                      // message is shown.
                      StoreFixture fixture;
                      const std::string reference =
                          ReferenceFixture().Diagnosis("E119", "Diabète sucré de type 2").Bytes();
                      ContentHash hash;
                      hash.Update(reference);
                      fixture.Reference = {reference.size(), hash.Value()};
                      files.Directory.Write("CIM10.db",
                                            WithDamagedTable(fixture.Bytes(), "classes"));
                  },
                  2,
                  "",
                  "morvane-find: les notes manquent : {store} est endommagé (database disk image "
                  "is malformed)\n"}),
    [](const testing::TestParamInfo<FicheCase>& info) { return info.param.Name; });

// The store's texts are outside input: line breaks stay inside their item's line, and what
// could drive the terminal is escaped, in the real program's output.
TEST(FicheOutput, TextsAreEscapedOnTheirLine) {
    // Label and notes of the second act carry an escape sequence, a BEL, a C1 control in UTF-8, a
    // line break, a tab and a backslash.
    StoreFixture fixture;
    fixture.Acts[1].Label = "Implantation\x1b]0;titre\x07 d'électrode\xC2\x9B";
    fixture.Acts[1].Notes = {"Indication :\nligne\tdeux\\"};
    // A reference name other than CIM10.TXT; the store's name still follows it.
    const FicheFiles files(fixture, "codes.txt");
    // The real executable writes through the program's own output path. The expected text shows
    // each byte escaped and the note kept on its own line, between chapitre and validité.
    EXPECT_EQ(RunExecutable({"--fiche", "-f", files.Reference, "AHLA002-01"}),
              (CommandResult{0,
                             "code\tAHLA002-01\tImplantation\\x1b]0;titre\\x07 "
                             "d'électrode\\xc2\\x9b\n"
                             "chapitre\t01\t01 SYSTÈME NERVEUX CENTRAL, PÉRIPHÉRIQUE ET "
                             "AUTONOME\n"
                             "note\tAHLA002-01\tIndication :\\nligne\\tdeux\\\\\n"
                             "validité\tAHLA002-01\tjusqu'au 31/12/2021\n",
                             ""}));
}

} // namespace
