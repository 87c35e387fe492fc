#pragma once

// What the import hands the fiche's store: the classification's classes and their rubrics as
// the ClaML gives them, the release file's fields beside the type, and the workbook's titles,
// notes and columns around each act. Plain values, UTF-8 throughout, so that the readers of
// each file fill them without knowing the store, and the store takes them without knowing the
// files.

#include <string>
#include <vector>

namespace Fiche {

// A code named inside a text: the code it leads to (the `code` attribute when the text is a
// range such as "A07.-", else the text) and its usage mark ("aster", "dagger" or empty).
struct Reference {
    std::string Code;
    std::string Usage;
};

// One rubric, its kind as ClaML names it ("preferred", "inclusion", "exclusion", "coding-hint",
// "note", "definition", "introduction", "text", "footnote", "modifierlink"). The text is plain:
// paragraphs and list items on lines of their own ('\n'), a reference in place between
// parentheses as "(O75.3)", an asterisk code with its mark as "(K77.0*)".
struct Rubric {
    std::string Kind;
    std::string Text;
    std::vector<Reference> References;
};

// A chapter ("I", kind "chapter"), a block ("A00-A09", "block") or a category ("A00", "A00.0",
// "category"), codes as the ClaML writes them, with their dot.
struct Class {
    std::string Code;
    std::string Kind;
    std::string SuperClass;                   // empty for a chapter
    std::string Usage;                        // "dagger", "aster" or empty
    std::vector<std::string> ModifiedBy;      // modifiers' codes, in the file's order
    std::vector<std::string> ExcludeModifier; // modifiers a subclass leaves
    std::vector<Rubric> Rubrics;              // in the file's order, the preferred label first
};

// Subdivisions shared by several categories (S04E10_4: the fourth characters of E10-E14), and
// each of them (".0", ".1", ...), which a category that takes the modifier gains.
struct Modifier {
    std::string Code;
    std::vector<Rubric> Rubrics;
};
struct ModifierClass {
    std::string Modifier; // the modifier's code
    std::string Code;     // ".0"
    std::string Usage;
    std::vector<Rubric> Rubrics;
};

struct Classification {
    std::string Title;   // the Title element's text
    std::string Version; // its version attribute (the year)
    // Rubric kinds that a category's subcategories inherit (RubricKind inherited="true", the
    // standard's default); ATIH's files mark every kind false.
    std::vector<std::string> InheritedKinds;
    std::vector<Class> Classes; // in the file's order
    std::vector<Modifier> Modifiers;
    std::vector<ModifierClass> ModifierClasses;
};

// A line of the release file beside the type MCO/HAD: the SMR profile's letters (O or N, three
// or four of them) and the type PSY, as the file writes them (empty when absent).
struct Diagnosis {
    std::string Code; // as CIM10.TXT writes it: no dot (A064)
    std::string Label;
    char Type = '0'; // MCO/HAD
    std::string SmrProfile;
    std::string PsyType;
};

// A title of the CCAM: a chapter ("01") or a subdivision ("01.01", "01.01.01", ...), and the
// notes that its NT rows give for every act under it.
struct ActTitle {
    std::string Number;
    std::string Title;
    std::vector<std::string> Notes;
};

// An act kept in CIM10.TXT, with what its label row and its N rows say.
struct Act {
    std::string Code; // as CIM10.TXT writes it (AHQP001, AHLA002-01)
    std::string Label;
    std::vector<std::string> Subdivisions; // its titles' numbers, the chapter first
    std::string CodingHint;                // "Consigne de codage pour le PMSI"
    std::string HasInformation;            // "Informations complémentaires avis HAS"
    std::vector<std::string> Notes;        // its N rows, in order
    std::string ValidFrom;                 // dd/mm/yyyy, or empty
    std::string ValidUntil;
};

} // namespace Fiche
