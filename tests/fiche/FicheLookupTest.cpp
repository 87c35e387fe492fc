/*
 * Checks the fiches that FicheStore::Lookup builds from a store written by StoreFixture. Each
 * fiche is turned into lines of the form kind|code|text and compared with the whole list it must
 * give, and each code without a fiche must give nullopt. One default store is written to a
 * temporary directory and opened once per parameterized suite; both suites share the static
 * LookupTest::Disc. The two Inheritance tests each build their own store from a changed fixture.
 * The cases cover letter case, a missing dot, act-code extensions, dagger and asterisk links, and
 * what each class passes on to the classes under it.
 */
#include "FicheStore.h"
#include "StoreFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using Fiche::FicheStore;

// The store of the fixture, written once for all the cases and opened as a viewer opens it.
class StoreOnDisc {
public:
    // Members are built in declaration order, and the initializer list relies on it. Directory_
    // comes first so Write has a directory, then Name_, then Store_, opened on that name with the
    // reference identity the fixture was made for. The directory lives as long as the object, so
    // the file stays while Store_ uses it.
    explicit StoreOnDisc(const StoreFixture& fixture = {})
        : Name_(Directory_.Write("CIM10.db", fixture.Bytes())),
          Store_(FicheStore::Open(Name_, fixture.Reference)) {}

    const FicheStore& Store() const { return Store_; }

private:
    TempDirectory Directory_;
    std::string Name_;
    FicheStore Store_;
};

const std::string ChapterI = "chapitre|I|I Certaines maladies infectieuses et parasitaires";
const std::string BacterialBlock = "groupe|A00-A49|A00-A49 Maladies bactériennes";
const std::string IntestinalBlock = "groupe|A00-A09|A00-A09 Maladies intestinales infectieuses";
const std::string ChapterIExclusion = "exclusion|I|grippe (J09-J11)";
const std::string ChapterINote = "note|I|Utiliser, au besoin, un code supplémentaire (U82-U85)";
const std::string TypeZero = "Type 0 : pas de restriction";
const std::string TypeThree = "Type 3 : ne doit pas être codé (code père ou code non utilisable)";
// The modifier's text is listed under E10. It appears in the E10 fiche and in that of E10.0, a
// code only the modifier gives, but not in the E11.9 fiche.
const std::string ModifierText = "texte|E10|Les subdivisions suivantes à quatre caractères sont à "
                                 "utiliser avec les catégories E10-E14 :";

// Expected for two lookups: aaqp007 in lower case, and AAQP007-02, with an extension the file
// lacks. Both give the fiche of AAQP007, whose own notes come before those of 01.01.01 and then
// 01.01, the nearest subdivision first.
const std::vector<std::string> ElectroencephalographyFiche = {
    "code|AAQP007|Électroencéphalographie de 8 à 16 voies",
    "chapitre|01|01 SYSTÈME NERVEUX CENTRAL, PÉRIPHÉRIQUE ET AUTONOME",
    "subdivision|01.01|01.01 ACTES DIAGNOSTIQUES SUR LE SYSTÈME NERVEUX",
    "subdivision|01.01.01|01.01.01 Électroencéphalographie",
    "consigne|AAQP007|Ne pas coder avec AAQP002",
    "note|AAQP007|Indication : épilepsie",
    "note|AAQP007|Formation : spécifique à cet acte",
    "note|01.01.01|Avec ou sans : stimulation lumineuse",
    "note|01.01|À l'exclusion de : examen électrophysiologique de l'œil (02.01.04)",
    "avis HAS|AAQP007|Avis favorable",
    "validité|AAQP007|depuis le 01/03/2005",
};

// Expected stays empty in the NoFicheTest cases, which read only Name and Code.
struct LookupCase {
    const char* Name;
    const char* Code;
    std::vector<std::string> Expected;
};

void PrintTo(const LookupCase& row, std::ostream* stream) {
    *stream << row.Name;
}

// GoogleTest calls SetUpTestSuite before a suite's first test and TearDownTestSuite after its
// last. Each suite built on this class, NoFicheTest included, therefore writes and opens the store
// once and deletes it at its end. Disc is null outside those calls.
class LookupTest : public testing::TestWithParam<LookupCase> {
protected:
    static void SetUpTestSuite() { Disc = new StoreOnDisc(); }
    static void TearDownTestSuite() { delete Disc; }
    static StoreOnDisc* Disc;
};
StoreOnDisc* LookupTest::Disc = nullptr;

// Each fiche whole, in the viewers' order: the code, its place from the chapter inwards, the
// release file's fields, dagger and asterisk, then each kind with the code's own items first
// and the inherited ones from the nearest class outwards.
TEST_P(LookupTest, GivesTheWholeFicheInOrder) {
    // Problem is streamed only when the assertion fails, so a store that did not open shows its
    // own sentence rather than failing each case on its lookup.
    ASSERT_EQ(Disc->Store().State(), FicheStore::Status::Ready) << Disc->Store().Problem();
    // Lookup takes the code as a user types it. The cases give a064 for A06.4 and E119 for E11.9,
    // and the fiche's first line names the code in the store's dotted form.
    const std::optional<Fiche::FicheItems> fiche = Disc->Store().Lookup(GetParam().Code);
    ASSERT_TRUE(fiche.has_value());
    EXPECT_EQ(Lines(*fiche), GetParam().Expected);
}

// Trace of the order in the A06 case: the place lines and the three release fields come first.
// Then comprend gives A06's own item and then that of A00-A09, exclusion gives A06's and then
// chapter I's, and note gives A06's two before chapter I's. The subdivisions A06.0 and A06.4 end
// the fiche.
INSTANTIATE_TEST_SUITE_P(
    Fiches, LookupTest,
    testing::Values(
        LookupCase{"heading_with_every_rubric_kind_and_its_subdivisions",
                   "A06",
                   {"code|A06|Amibiase",
                    ChapterI,
                    BacterialBlock,
                    IntestinalBlock,
                    "type MCO/HAD|A06|" + TypeThree,
                    "profil SMR|A06|OOO : MMP oui, AE oui, DAS oui",
                    "type PSY|A06|3 : ne doit pas être codé (code père ou code non utilisable)",
                    "comprend|A06|infection à Entamoeba histolytica",
                    "comprend|A00-A09|maladies du tube digestif",
                    "exclusion|A06|autres protozooses intestinales (A07.-)",
                    ChapterIExclusion,
                    "consigne|A06|Coder d'abord la localisation",
                    "note|A06|Une note",
                    "note|A06|Une note de bas de page",
                    ChapterINote,
                    "définition|A06|Une définition",
                    "texte|A06|Une introduction",
                    "texte|A06|Un texte\nsur deux lignes",
                    "subdivision|A06.0|Dysenterie amibienne aiguë",
                    "subdivision|A06.4|Abcès amibien du foie (K77.0*)"}},
        LookupCase{"dagger_names_its_asterisk_code_without_dot",
                   "a064",
                   {"code|A06.4|Abcès amibien du foie (K77.0*)", ChapterI, BacterialBlock,
                    IntestinalBlock, "catégorie|A06|A06 Amibiase", "type MCO/HAD|A06.4|" + TypeZero,
                    "profil SMR|A06.4|OOO : MMP oui, AE oui, DAS oui",
                    "type PSY|A06.4|0 : pas de restriction",
                    "dague|K77.0|Atteintes hépatiques au cours de maladies infectieuses et "
                    "parasitaires classées ailleurs",
                    "comprend|A06.4|Amibiase hépatique",
                    "comprend|A00-A09|maladies du tube digestif", ChapterIExclusion, ChapterINote}},
        LookupCase{"asterisk_names_the_daggers_that_name_it_and_those_it_names",
                   "K77.0",
                   {"code|K77.0|Atteintes hépatiques au cours de maladies infectieuses et "
                    "parasitaires classées ailleurs",
                    "chapitre|XI|XI Maladies de l'appareil digestif",
                    "groupe|K70-K77|K70-K77 Maladies du foie",
                    "catégorie|K77|K77 Atteintes hépatiques au cours de maladies classées "
                    "ailleurs",
                    "type MCO/HAD|K77.0|Type 1 : interdit en diagnostic principal (DP) et en "
                    "diagnostic relié (DR)",
                    "profil SMR|K77.0|NNO : MMP non, AE non, DAS oui",
                    "astérisque|A06.4|Abcès amibien du foie (K77.0*)",
                    "astérisque|B25.1|Hépatite à cytomégalovirus (K77.0*)",
                    "comprend|K77.0|hépatite à cytomégalovirus (B25.1†)"}},
        LookupCase{
            "code_that_only_a_modifier_gives",
            "e10.0",
            {"code|E10.0|Diabète sucré de type 1, avec coma",
             "chapitre|IV|IV Maladies endocriniennes, nutritionnelles et métaboliques",
             "groupe|E10-E14|E10-E14 Diabète sucré", "catégorie|E10|E10 Diabète sucré de type 1",
             "type MCO/HAD|E10.0|" + TypeZero,
             "profil SMR|E10.0|OONO : FPP oui, MMP oui, AE non, DAS oui",
             "type PSY|E10.0|1 : emploi restreint en psychiatrie (RIM-P), voir la notice de l'ATIH",
             "comprend|E10.0|Coma diabétique avec ou sans acidocétose", ModifierText}},
        LookupCase{"heading_that_takes_a_modifier_shows_its_text",
                   "E10",
                   {"code|E10|Diabète sucré de type 1",
                    "chapitre|IV|IV Maladies endocriniennes, nutritionnelles et métaboliques",
                    "groupe|E10-E14|E10-E14 Diabète sucré", "type MCO/HAD|E10|" + TypeThree,
                    "profil SMR|E10|NNN : MMP non, AE non, DAS non",
                    "type PSY|E10|3 : ne doit pas être codé (code père ou code non utilisable)",
                    "exclusion|E10|diabète sucré de la malnutrition (E12.-)", ModifierText,
                    "subdivision|E10.0|Diabète sucré de type 1, avec coma",
                    "subdivision|E10.1|Diabète sucré de type 1, avec acidocétose"}},
        LookupCase{"subclass_that_leaves_its_parents_modifier",
                   "E119",
                   {"code|E11.9|Diabète sucré de type 2, sans complication",
                    "chapitre|IV|IV Maladies endocriniennes, nutritionnelles et métaboliques",
                    "groupe|E10-E14|E10-E14 Diabète sucré",
                    "catégorie|E11|E11 Diabète sucré de type 2", "type MCO/HAD|E11.9|" + TypeZero,
                    "profil SMR|E11.9|OOO : MMP oui, AE oui, DAS oui",
                    "type PSY|E11.9|0 : pas de restriction"}},
        LookupCase{"category_passes_on_no_kind_that_the_file_marks_not_inherited",
                   "A41.9",
                   {"code|A41.9|Sepsis, sans précision", ChapterI, BacterialBlock,
                    "catégorie|A41|A41 Autres sepsis", "type MCO/HAD|A41.9|" + TypeZero,
                    "profil SMR|A41.9|OOO : MMP oui, AE oui, DAS oui",
                    "type PSY|A41.9|0 : pas de restriction", ChapterIExclusion, ChapterINote}},
        LookupCase{"act_with_its_titles_notes_hint_has_and_validity", "aaqp007",
                   ElectroencephalographyFiche},
        LookupCase{"act_named_with_an_extension_the_file_lacks", "AAQP007-02",
                   ElectroencephalographyFiche},
        LookupCase{"act_named_without_the_extension_the_file_has",
                   "AHLA002",
                   {"code|AHLA002-01|Implantation d'électrode",
                    "chapitre|01|01 SYSTÈME NERVEUX CENTRAL, PÉRIPHÉRIQUE ET AUTONOME",
                    "validité|AHLA002-01|jusqu'au 31/12/2021"}}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.Name; });

// Reuses LookupTest's store and suite set-up through inheritance, with its own parameter list.
class NoFicheTest : public LookupTest {};

// A code the store does not hold, or only as a class without a line of the release file, has
// no fiche.
TEST_P(NoFicheTest, HasNone) {
    EXPECT_EQ(Disc->Store().Lookup(GetParam().Code), std::nullopt);
}

// None of these codes finds a fiche. AHLA is the start of AHLA002-01 and is not matched as a
// prefix. A00-A09 is a class with no release line. E10.9 is a class the modifier could give but
// the release file lacks.
INSTANTIATE_TEST_SUITE_P(
    Codes, NoFicheTest,
    testing::Values(LookupCase{"unknown_code", "K99.9", {}}, LookupCase{"empty", "", {}},
                    LookupCase{"modifier_class_the_release_lacks", "E10.9", {}},
                    LookupCase{"class_without_release_line", "A00-A09", {}},
                    LookupCase{"unknown_act", "AHLA003", {}},
                    LookupCase{"start_of_an_act_code", "AHLA", {}}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.Name; });

// A file that marks a kind inherited, as the standard's default does, has a category pass it
// on to its subcategories, shown with the category as their source.
TEST(Inheritance, CategoryPassesOnTheKindsMarkedInherited) {
    // InheritedKinds lists the kinds a category passes down. With exclusion in it, A41's exclusion
    // appears in the A41.9 fiche, sourced A41, before the chapter's; the default fixture's A41.9
    // fiche has none from A41.
    StoreFixture fixture;
    fixture.Classification.InheritedKinds = {"exclusion"};
    const StoreOnDisc disc(fixture);
    const std::optional<Fiche::FicheItems> fiche = disc.Store().Lookup("A41.9");
    ASSERT_TRUE(fiche.has_value());
    const std::vector<std::string> lines = Lines(*fiche);
    // Seven lines come before the rubrics in the A41.9 fiche: the code, chapitre, groupe,
    // catégorie and the three release fields, as in the default case. Only what follows them is
    // compared.
    const std::vector<std::string> rubrics(lines.begin() + 7, lines.end());
    EXPECT_EQ(rubrics, (std::vector<std::string>{"exclusion|A41|au cours de l'accouchement (O75.3)",
                                                 ChapterIExclusion, ChapterINote}));
}

// Without a classification, the release file and the workbook still give their fiches.
TEST(Inheritance, StoreWithoutClassificationGivesTheReleaseFields) {
    StoreFixture fixture;
    // With the classification emptied, the fiche keeps the code line and the three release fields,
    // with no place lines and no rubrics. The code still comes out dotted as A06.4.
    fixture.Classification = {};
    const StoreOnDisc disc(fixture);
    const std::optional<Fiche::FicheItems> fiche = disc.Store().Lookup("A06.4");
    ASSERT_TRUE(fiche.has_value());
    EXPECT_EQ(Lines(*fiche),
              (std::vector<std::string>{"code|A06.4|Abcès amibien du foie (K77.0*)",
                                        "type MCO/HAD|A06.4|" + TypeZero,
                                        "profil SMR|A06.4|OOO : MMP oui, AE oui, DAS oui",
                                        "type PSY|A06.4|0 : pas de restriction"}));
}

} // namespace
