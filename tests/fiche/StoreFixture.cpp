/*
 * Builds the fixture's sample data in memory and turns it into store bytes through FicheWriter.
 * The anonymous helpers shape Class records so that the "preferred" label rubric comes ahead of
 * any other rubric. Bytes adds the classification first, then diagnoses, act titles and acts, and
 * finishes with the reference identity and version string. WithDamagedTable looks up a table's
 * root page in a read-only in-memory copy of the bytes, then overwrites that page in a second
 * copy.
 */
#include "StoreFixture.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

using namespace Fiche;

// A "preferred" rubric, the kind that carries a class's name; it has no references unless some are
// given.
Rubric Label(std::string text, std::vector<Reference> references = {}) {
    return {"preferred", std::move(text), std::move(references)};
}

Class Chapter(std::string code, std::string label, std::vector<Rubric> rubrics = {}) {
    rubrics.insert(rubrics.begin(), Label(std::move(label)));
    // A chapter has an empty parent and usage, and the two braced list members between them are
    // left empty.
    return {std::move(code), "chapter", "", "", {}, {}, std::move(rubrics)};
}

Class Block(std::string code, std::string parent, std::string label,
            std::vector<Rubric> rubrics = {}) {
    rubrics.insert(rubrics.begin(), Label(std::move(label)));
    return {std::move(code), "block", std::move(parent), "", {}, {}, std::move(rubrics)};
}

// Unlike Chapter and Block, Category takes a whole Rubric as its label, so the label can carry
// references, as A06.4's does toward K77.0 with "aster". Usage is "dagger", "aster" or empty here.
Class Category(std::string code, std::string parent, Rubric label, std::vector<Rubric> rubrics = {},
               std::string usage = "") {
    rubrics.insert(rubrics.begin(), std::move(label));
    return {std::move(code),   "category", std::move(parent), std::move(usage), {}, {},
            std::move(rubrics)};
}

} // namespace

StoreFixture::StoreFixture() {
    Classification.Title = "Classification internationale des maladies";
    Classification.Version = "2025";
    // E10, E11 and E11.9 are built as variables because their modifier lists are set after
    // construction; E11.9 lists as excluded the same modifier that its parent E11 takes.
    Class e10 =
        Category("E10", "E10-E14", Label("Diabète sucré de type 1"),
                 {{"exclusion", "diabète sucré de la malnutrition (E12.-)", {{"E12", ""}}}});
    e10.ModifiedBy = {"S04E10_4"};
    Class e11 = Category("E11", "E10-E14", Label("Diabète sucré de type 2"));
    e11.ModifiedBy = {"S04E10_4"};
    Class e119 = Category("E11.9", "E11", Label("Diabète sucré de type 2, sans complication"));
    e119.ExcludeModifier = {"S04E10_4"};
    // Every class comes after its parent, from chapter down to category. A06 carries one rubric of
    // each remaining kind, including a two-line text and a modifier link.
    Classification.Classes = {
        Chapter("I", "Certaines maladies infectieuses et parasitaires",
                {{"note", "Utiliser, au besoin, un code supplémentaire (U82-U85)", {{"U82", ""}}},
                 {"exclusion", "grippe (J09-J11)", {{"J09", ""}}}}),
        Block("A00-A49", "I", "Maladies bactériennes"),
        Block("A00-A09", "A00-A49", "Maladies intestinales infectieuses",
              {{"inclusion", "maladies du tube digestif", {}}}),
        Category("A06", "A00-A09", Label("Amibiase"),
                 {{"inclusion", "infection à Entamoeba histolytica", {}},
                  {"exclusion", "autres protozooses intestinales (A07.-)", {{"A07", ""}}},
                  {"coding-hint", "Coder d'abord la localisation", {}},
                  {"note", "Une note", {}},
                  {"footnote", "Une note de bas de page", {}},
                  {"definition", "Une définition", {}},
                  {"introduction", "Une introduction", {}},
                  {"text", "Un texte\nsur deux lignes", {}},
                  {"modifierlink", "S04A06", {}}}),
        Category("A06.0", "A06", Label("Dysenterie amibienne aiguë")),
        Category("A06.4", "A06", Label("Abcès amibien du foie (K77.0*)", {{"K77.0", "aster"}}),
                 {{"inclusion", "Amibiase hépatique", {}}}, "dagger"),
        Category("A41", "A00-A49", Label("Autres sepsis"),
                 {{"exclusion", "au cours de l'accouchement (O75.3)", {{"O75.3", ""}}},
                  {"coding-hint",
                   "Utiliser, au besoin, un code supplémentaire (R57.2) pour identifier le "
                   "choc septique",
                   {{"R57.2", ""}}}}),
        Category("A41.9", "A41", Label("Sepsis, sans précision")),
        Chapter("IV", "Maladies endocriniennes, nutritionnelles et métaboliques"),
        Block("E10-E14", "IV", "Diabète sucré"),
        e10,
        e11,
        e119,
        Chapter("XI", "Maladies de l'appareil digestif"),
        Block("K70-K77", "XI", "Maladies du foie"),
        Category("K77", "K70-K77",
                 Label("Atteintes hépatiques au cours de maladies classées "
                       "ailleurs")),
        Category("K77.0", "K77",
                 Label("Atteintes hépatiques au cours de maladies infectieuses et parasitaires "
                       "classées ailleurs"),
                 {{"inclusion", "hépatite à cytomégalovirus (B25.1†)", {{"B25.1", "dagger"}}}},
                 "aster"),
    };
    // S04E10_4 is the modifier named by E10, E11 and E11.9 above; its two modifier classes ".0"
    // and ".1" match the diagnoses E100 and E101 below.
    Classification.Modifiers = {
        {"S04E10_4",
         {{"text",
           "Les subdivisions suivantes à quatre caractères sont à utiliser avec les catégories "
           "E10-E14 :",
           {}}}}};
    Classification.ModifierClasses = {
        {"S04E10_4",
         ".0",
         "",
         {{"preferred", "Avec coma", {}},
          {"inclusion", "Coma diabétique avec ou sans acidocétose", {}}}},
        {"S04E10_4", ".1", "", {{"preferred", "Avec acidocétose", {}}}},
    };
    // Codes are written without the dot, so A06.0 becomes A060. B251 has no class in the
    // classification, and K770 has type '1' and an empty last field.
    Diagnoses = {
        {"A06", "Amibiase", '3', "OOO", "3"},
        {"A060", "Dysenterie amibienne aiguë", '0', "OOO", "0"},
        {"A064", "Abcès amibien du foie (K77.0*)", '0', "OOO", "0"},
        {"A41", "Autres sepsis", '3', "OOO", "3"},
        {"A419", "Sepsis, sans précision", '0', "OOO", "0"},
        {"B251", "Hépatite à cytomégalovirus (K77.0*)", '0', "OOO", "0"},
        {"E10", "Diabète sucré de type 1", '3', "NNN", "3"},
        {"E100", "Diabète sucré de type 1, avec coma", '0', "OONO", "1"},
        {"E101", "Diabète sucré de type 1, avec acidocétose", '0', "OONO", "1"},
        {"E119", "Diabète sucré de type 2, sans complication", '0', "OOO", "0"},
        {"K770",
         "Atteintes hépatiques au cours de maladies infectieuses et parasitaires "
         "classées ailleurs",
         '1', "NNO", ""},
    };
    // Title codes nest by their dotted prefix: 01.01.01 sits under 01.01, which sits under 01.
    Titles = {
        {"01", "SYSTÈME NERVEUX CENTRAL, PÉRIPHÉRIQUE ET AUTONOME", {}},
        {"01.01",
         "ACTES DIAGNOSTIQUES SUR LE SYSTÈME NERVEUX",
         {"À l'exclusion de : examen électrophysiologique de l'œil (02.01.04)"}},
        {"01.01.01", "Électroencéphalographie", {"Avec ou sans : stimulation lumineuse"}},
    };
    // Each act lists the codes of its titles from the outermost down. The first act fills every
    // field; the second has a suffixed code and leaves most fields empty.
    Acts = {
        {"AAQP007",
         "Électroencéphalographie de 8 à 16 voies",
         {"01", "01.01", "01.01.01"},
         "Ne pas coder avec AAQP002",
         "Avis favorable",
         {"Indication : épilepsie", "Formation : spécifique à cet acte"},
         "01/03/2005",
         ""},
        {"AHLA002-01", "Implantation d'électrode", {"01"}, "", "", {}, "", "31/12/2021"},
    };
}

std::string StoreFixture::Bytes() const {
    Fiche::FicheWriter writer;
    writer.AddClassification(Classification);
    for (const Fiche::Diagnosis& diagnosis : Diagnoses) {
        writer.AddDiagnosis(diagnosis);
    }
    for (const Fiche::ActTitle& title : Titles) {
        writer.AddActTitle(title);
    }
    for (const Fiche::Act& act : Acts) {
        writer.AddAct(act);
    }
    // Finish takes the fixture's reference identity and version, so tests that change those fields
    // get them in the bytes.
    return std::string(writer.Finish(Reference, ReferenceVersion));
}

// Uses the same "kind|source|text" form as PrintTo, so a failed comparison shows the items and the
// expected lines alike.
std::vector<std::string> Lines(const Fiche::FicheItems& items) {
    std::vector<std::string> lines;
    for (const Fiche::Item& item : items) {
        lines.push_back(item.Kind + "|" + item.Source + "|" + item.Text);
    }
    return lines;
}

std::string WithDamagedTable(const std::string& bytes, const char* table) {
    sqlite3* database = nullptr;
    sqlite3_open(":memory:", &database);
    // A copy that SQLite reads in place and never writes.
    const int loaded = sqlite3_deserialize(
        database, "main", reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
        static_cast<sqlite3_int64>(bytes.size()), static_cast<sqlite3_int64>(bytes.size()),
        SQLITE_DESERIALIZE_READONLY);
    // In sqlite_schema, rootpage is the table's first b-tree page, numbered from 1.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT rootpage FROM sqlite_schema WHERE name = ?", -1,
                       &statement, nullptr);
    sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
    // A failed deserialization or an unknown name both leave page at 0, which reaches the throw
    // below.
    const bool found = loaded == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW;
    const int page = found ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(database);
    // Page 1 holds the schema itself, so any page number below 2 cannot be a table of the store.
    if (page < 2) {
        throw std::logic_error("no such table in the store");
    }
    // Every other byte past the page's header: its cells' offsets and sizes point nowhere.
    std::string damaged = bytes;
    // Pages are taken as 4096 bytes, so page N starts at (N - 1) * 4096; root page 3, for example,
    // starts at byte 8192.
    const std::size_t start = static_cast<std::size_t>(page - 1) * 4096;
    // Starting eight bytes in leaves the start of the page's header as it was, and setting every
    // second byte after it to 0x7F, up to the page's end, spoils the cell pointers and the cells.
    for (std::size_t at = start + 8; at < start + 4096; at += 2) {
        damaged[at] = '\x7F';
    }
    return damaged;
}

// Declared in namespace Fiche so that Google Test finds it by argument-dependent lookup when it
// prints an Item.
void Fiche::PrintTo(const Item& item, std::ostream* stream) {
    *stream << item.Kind << "|" << item.Source << "|" << item.Text;
}
