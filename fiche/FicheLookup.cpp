// One code's fiche, assembled from the store's tables in the order the viewers show it.

#include "Ansi.h"
#include "CategoryExplanation.h"
#include "FicheSchema.h"
#include "StoreConnection.h"

#include <algorithm>
#include <array>

namespace {

using namespace Fiche;
namespace ClassKind = Schema::ClassKind;

// A row of the classes table, its fields in the order ClassByCode selects them; for a modifier
// class built in ModifierClassesFor, Parent holds the modifier's code.
struct ClassRow {
    std::int64_t Id = 0;
    std::string Kind;
    std::string Code;
    std::string Parent;
    std::string Label;
    std::string Usage;
};

// A rubric's kind and text, read in the order of its position column.
struct RubricRow {
    std::string Kind;
    std::string Text;
};

// The rubrics of one class as a fiche takes them: the code's own, or those of a class above
// it, and the source they are shown with.
struct Level {
    // The code the rubric is shown beside: the looked-up dotted code for modifier-made texts, else
    // the class's code.
    std::string Source;
    std::vector<RubricRow> Rubrics;
    bool InheritedOnly = false;           // a category above the code: only the kinds it passes on
    std::vector<RubricRow> ModifierTexts; // of the modifiers it takes, always passed on
};

// The fiche's kinds for the ClaML's rubric kinds, in the fiche's order; preferred (the label)
// and modifierlink are not shown.
constexpr std::array<std::pair<std::string_view, std::array<std::string_view, 2>>, 6> RubricKinds =
    {{
        {"comprend", {"inclusion", ""}},
        {"exclusion", {"exclusion", ""}},
        {"consigne", {"coding-hint", ""}},
        {"note", {"note", "footnote"}},
        {"définition", {"definition", ""}},
        {"texte", {"introduction", "text"}},
    }};

bool Shown(std::string_view kind) {
    return kind != "preferred" && kind != "modifierlink";
}

// Drops every space and upper-cases ASCII a to z only, so other bytes, including UTF-8 ones, pass
// unchanged: " e10 .0" gives "E10.0".
std::string Upper(std::string_view code) {
    std::string upper;
    for (const char c : code) {
        if (c != ' ') {
            upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return upper;
}

// Gives the diagnoses.code form of a dotted code: "E10.0" gives "E100".
std::string WithoutDots(std::string_view code) {
    std::string plain;
    std::copy_if(code.begin(), code.end(), std::back_inserter(plain),
                 [](char c) { return c != '.'; });
    return plain;
}

// The SMR profile's letters with the fields of an SMR record they stand for.
std::string SmrText(std::string_view letters) {
    // Fields are matched to letters by position: "OONO" gives "OONO : FPP oui, MMP oui, AE non,
    // DAS oui". Any other length, or any letter besides O or N, returns the letters as written.
    static constexpr std::array<std::string_view, 4> Four = {"FPP", "MMP", "AE", "DAS"};
    static constexpr std::array<std::string_view, 3> Three = {"MMP", "AE", "DAS"};
    const std::string_view* fields = letters.size() == 4   ? Four.data()
                                     : letters.size() == 3 ? Three.data()
                                                           : nullptr;
    std::string text(letters);
    if (fields == nullptr) {
        return text;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char letter = letters[i];
        if (letter != 'O' && letter != 'N') {
            return std::string(letters); // not a profile: as the file writes it
        }
        text += i == 0 ? " : " : ", ";
        text += fields[i];
        text += letter == 'O' ? " oui" : " non";
    }
    return text;
}

// Type PSY 1 restricts a code in the psychiatric records in ways that ATIH's notice details;
// the fiche points there rather than guess.
std::string PsyText(std::string_view type) {
    if (type == "0") {
        return "0 : pas de restriction";
    }
    if (type == "1") {
        return "1 : emploi restreint en psychiatrie (RIM-P), voir la notice de l'ATIH";
    }
    if (type == "3") {
        return "3 : ne doit pas être codé (code père ou code non utilisable)";
    }
    // Any other type is shown as the file writes it.
    return std::string(type);
}

// A one-letter type is explained by CategoryExplanation, and the explanation is converted with
// Ansi::ToUtf8 so that the fiche stays UTF-8; an empty explanation or a longer type shows the raw
// text.
std::string TypeText(std::string_view type) {
    if (type.size() == 1) {
        const std::string_view explanation = CategoryExplanation(type[0]);
        if (!explanation.empty()) {
            return Ansi::ToUtf8(explanation);
        }
    }
    return std::string(type);
}

// Called only when at least one date is set; the third branch takes the case where only the end
// date is.
std::string ValidityText(std::string_view from, std::string_view until) {
    if (!from.empty() && !until.empty()) {
        return "du " + std::string(from) + " au " + std::string(until);
    }
    if (!from.empty()) {
        return "depuis le " + std::string(from);
    }
    return "jusqu'au " + std::string(until);
}

// A chain of classes may loop in a made-up file; no real one is deeper than this.
constexpr int DeepestChain = 32;

// Builds a fiche from the connection's prepared statements. Each query binds, steps and resets its
// statement before another query uses it, and no statement is queried again inside its own step
// loop, since several helpers share the same statements.
class Assembler {
public:
    explicit Assembler(FicheStore::Connection& connection) : C_(connection) {}

    // Diagnoses are tried first, with the dots removed; acts then get the upper-cased code with
    // its dots and dashes. "e10.0" tries diagnosis "E100", then act "E10.0".
    std::optional<FicheItems> Lookup(std::string_view given) {
        const std::string code = Upper(given);
        if (code.empty()) {
            return std::nullopt;
        }
        if (std::optional<FicheItems> fiche = Diagnosis(WithoutDots(code))) {
            return fiche;
        }
        return ActFiche(code);
    }

private:
    // The query's ORDER BY id LIMIT 1 makes a code repeated under one kind give its first inserted
    // row.
    std::optional<ClassRow> FindClass(std::string_view code, std::string_view kind) {
        Statement& find = C_.ClassByCode;
        find.Bind(1, code).Bind(2, kind);
        std::optional<ClassRow> row;
        if (find.Step()) {
            row = ClassRow{find.Integer(0), find.Text(1), find.Text(2),
                           find.Text(3),    find.Text(4), find.Text(5)};
        }
        find.Reset();
        return row;
    }

    // A class of the classification proper, whatever its kind.
    std::optional<ClassRow> FindCimClass(std::string_view code) {
        // The first kind that matches wins, so a code that is both a category and a block resolves
        // to the category.
        for (const std::string_view kind :
             {ClassKind::Category, ClassKind::Block, ClassKind::Chapter}) {
            if (std::optional<ClassRow> row = FindClass(code, kind)) {
                return row;
            }
        }
        return std::nullopt;
    }

    std::vector<RubricRow> Rubrics(std::int64_t classId) {
        Statement& rubrics = C_.Rubrics;
        rubrics.Bind(1, classId);
        std::vector<RubricRow> rows;
        while (rubrics.Step()) {
            rows.push_back({rubrics.Text(0), rubrics.Text(1)});
        }
        rubrics.Reset();
        return rows;
    }

    struct ModifierLink {
        std::string Modifier;
        bool Excluded;
    };
    // Excluded is true for a row stored from an ExcludeModifier entry (nonzero excluded column);
    // rows come in position order.
    std::vector<ModifierLink> Modifiers(std::int64_t classId) {
        Statement& links = C_.ClassModifiers;
        links.Bind(1, classId);
        std::vector<ModifierLink> rows;
        while (links.Step()) {
            rows.push_back({links.Text(0), links.Integer(1) != 0});
        }
        links.Reset();
        return rows;
    }

    // The classes above a class, nearest first, each at most once.
    std::vector<ClassRow> Ancestors(const ClassRow& start) {
        // Act classes climb through act titles and all others through classification classes. The
        // climb stops at an empty or unknown parent, at a parent with the start's own code, at a
        // class already in the chain, or after DeepestChain classes.
        std::vector<ClassRow> chain;
        std::string parent = start.Parent;
        while (!parent.empty() && chain.size() < DeepestChain) {
            std::optional<ClassRow> row =
                start.Kind == ClassKind::ActChapter || start.Kind == ClassKind::ActSubdivision
                    ? FindActTitle(parent)
                    : FindCimClass(parent);
            if (!row || row->Code == start.Code ||
                std::any_of(chain.begin(), chain.end(),
                            [&](const ClassRow& seen) { return seen.Id == row->Id; })) {
                break;
            }
            parent = row->Parent;
            chain.push_back(std::move(*row));
        }
        return chain;
    }

    // A subdivision number is tried before a chapter number.
    std::optional<ClassRow> FindActTitle(std::string_view number) {
        if (std::optional<ClassRow> row = FindClass(number, ClassKind::ActSubdivision)) {
            return row;
        }
        return FindClass(number, ClassKind::ActChapter);
    }

    // The modifiers a class and those above it take, but those a class on the way leaves,
    // in the order each names them, the nearest class's first; per class, so that a
    // modifier's text comes with the class that takes it.
    std::vector<std::vector<std::string>> TakenModifiers(const std::vector<ClassRow>& path) {
        // The set of left modifiers grows from the nearest class outwards, so an exclusion at one
        // class also removes that modifier from every class above it, and a class's own exclusion
        // counts before its own links. The result has one list per path entry, so taken[i] belongs
        // to path[i].
        std::vector<std::vector<std::string>> taken;
        std::set<std::string, std::less<>> left;
        for (const ClassRow& row : path) {
            const std::vector<ModifierLink> links = Modifiers(row.Id);
            for (const ModifierLink& link : links) {
                if (link.Excluded) {
                    left.insert(link.Modifier);
                }
            }
            std::vector<std::string> mine;
            for (const ModifierLink& link : links) {
                if (!link.Excluded && !left.contains(link.Modifier)) {
                    mine.push_back(link.Modifier);
                }
            }
            taken.push_back(std::move(mine));
        }
        return taken;
    }

    // These are the rubrics of each modifier itself, not of its classes; a modifier with no stored
    // modifier row adds nothing.
    std::vector<RubricRow> ModifierTexts(const std::vector<std::string>& modifiers) {
        std::vector<RubricRow> texts;
        for (const std::string& modifier : modifiers) {
            if (const std::optional<ClassRow> row = FindClass(modifier, ClassKind::Modifier)) {
                for (RubricRow& rubric : Rubrics(row->Id)) {
                    texts.push_back(std::move(rubric));
                }
            }
        }
        return texts;
    }

    // The modifier classes that make the rest of a code from its nearest class, one from each
    // modifier in turn: ".0" of S04E10_4 makes E10.0 from E10.
    std::vector<ClassRow> ModifierClassesFor(std::string rest,
                                             const std::vector<std::string>& modifiers) {
        // For each modifier in turn, it takes the longest dotless class code that starts the rest
        // and then removes it. With rest "0" and S04E10_4's ".0" and ".1", "0" matches and the
        // rest empties. A modifier with no match is skipped and leaves the rest unchanged. Among
        // equal lengths, the first by id is kept.
        std::vector<ClassRow> made;
        for (const std::string& modifier : modifiers) {
            if (rest.empty()) {
                break;
            }
            Statement& classes = C_.ModifierClasses;
            classes.Bind(1, modifier);
            std::optional<ClassRow> match;
            while (classes.Step()) {
                const std::string part = WithoutDots(classes.Text(1));
                if (!part.empty() && rest.starts_with(part) &&
                    (!match || part.size() > WithoutDots(match->Code).size())) {
                    match = ClassRow{classes.Integer(0), std::string(ClassKind::ModifierClass),
                                     classes.Text(1),    modifier,
                                     classes.Text(2),    classes.Text(3)};
                }
            }
            classes.Reset();
            if (match) {
                rest.erase(0, WithoutDots(match->Code).size());
                made.push_back(std::move(*match));
            }
        }
        return made;
    }

    // A category found by its dotted code gives its label; otherwise the release file's label is
    // found by the dotless code. If neither is found, the label is empty.
    std::string LabelOf(std::string_view dotted) {
        if (std::optional<ClassRow> row = FindClass(dotted, ClassKind::Category)) {
            return row->Label;
        }
        Statement& diagnosis = C_.Diagnosis;
        diagnosis.Bind(1, WithoutDots(dotted));
        std::string label = diagnosis.Step() ? diagnosis.Text(1) : std::string();
        diagnosis.Reset();
        return label;
    }

    // The dotless code is the input. All five columns are read and the statement is reset before
    // any other query, because LabelOf reuses the same Diagnosis statement.
    std::optional<FicheItems> Diagnosis(const std::string& code) {
        Statement& diagnosis = C_.Diagnosis;
        diagnosis.Bind(1, code);
        if (!diagnosis.Step()) {
            diagnosis.Reset();
            return std::nullopt;
        }
        const std::string dotted = diagnosis.Text(0);
        const std::string label = diagnosis.Text(1);
        const std::string type = diagnosis.Text(2);
        const std::string smr = diagnosis.Text(3);
        const std::string psy = diagnosis.Text(4);
        diagnosis.Reset();

        FicheItems items{{"code", dotted, label}};
        // The nearest class: the code's own, else the longest start of it that is one.
        std::optional<ClassRow> nearest;
        // Tries the whole code, then ever shorter starts, and skips any start that ends in a dot:
        // "E10.0" tries "E10.0", then "E10" (not "E10.").
        for (std::size_t size = dotted.size(); size > 0 && !nearest; --size) {
            if (dotted[size - 1] != '.') {
                nearest = FindClass(dotted.substr(0, size), ClassKind::Category);
            }
        }
        std::vector<ClassRow> path; // the nearest class, then those above it
        std::vector<Level> levels;
        std::vector<ClassRow> made;
        std::string usage;
        if (nearest) {
            // When the code is not a category of its own, its own texts must come from the
            // modifier classes that complete it.
            const bool own = nearest->Code == dotted;
            path.push_back(*nearest);
            for (ClassRow& row : Ancestors(*nearest)) {
                path.push_back(std::move(row));
            }
            const std::vector<std::vector<std::string>> taken = TakenModifiers(path);
            if (!own) {
                std::vector<std::string> all;
                for (const auto& modifiers : taken) {
                    all.insert(all.end(), modifiers.begin(), modifiers.end());
                }
                // The rest is what follows the nearest code, without dots ("E10.0" after "E10"
                // gives "0"); the modifiers come nearest class first.
                made = ModifierClassesFor(WithoutDots(dotted.substr(nearest->Code.size())), all);
                // This level comes first, so the texts that the modifier classes give the code
                // lead each kind.
                Level mine{dotted, {}, false, {}};
                for (const ClassRow& row : made) {
                    for (RubricRow& rubric : Rubrics(row.Id)) {
                        mine.Rubrics.push_back(std::move(rubric));
                    }
                    // The last modifier class that has a usage gives the code's usage; otherwise
                    // the nearest category's usage is used.
                    if (!row.Usage.empty()) {
                        usage = row.Usage;
                    }
                }
                levels.push_back(std::move(mine));
                if (usage.empty()) {
                    usage = nearest->Usage;
                }
            } else {
                usage = nearest->Usage;
            }
            // The place, from the chapter inwards.
            for (auto row = path.rbegin(); row != path.rend(); ++row) {
                // When the code is its own category, path[0] is the code itself and is already the
                // "code" item; otherwise the nearest category is listed as a "catégorie".
                if (own && row == path.rend() - 1) {
                    break; // the code itself
                }
                const std::string kind = row->Kind == ClassKind::Chapter ? "chapitre"
                                         : row->Kind == ClassKind::Block ? "groupe"
                                                                         : "catégorie";
                items.push_back({kind, row->Code, row->Code + " " + row->Label});
            }
            for (std::size_t i = 0; i < path.size(); ++i) {
                const ClassRow& row = path[i];
                // Categories above the code, and the nearest one when the code is not its own,
                // pass on only inherited kinds. Blocks and chapters show all their rubrics.
                levels.push_back({row.Code, Rubrics(row.Id),
                                  row.Kind == ClassKind::Category && (i > 0 || !own),
                                  ModifierTexts(taken[i])});
            }
        }

        items.push_back({"type MCO/HAD", dotted, TypeText(type)});
        if (!smr.empty()) {
            items.push_back({"profil SMR", dotted, SmrText(smr)});
        }
        if (!psy.empty()) {
            items.push_back({"type PSY", dotted, PsyText(psy)});
        }
        if (nearest) {
            // References come from the nearest category when the code is its own or no modifier
            // class made it; otherwise they come from the modifier classes that did.
            AddDaggerAndAsterisk(items, dotted, usage,
                                 made.empty() || nearest->Code == dotted
                                     ? std::vector<std::int64_t>{nearest->Id}
                                     : Ids(made));
        }
        AddRubricItems(items, levels);
        // When the MCO/HAD type is "3", the fiche lists the codes one level below, found by the
        // dotless code.
        if (type == "3") {
            AddSubdivisions(items, code);
        }
        return items;
    }

    static std::vector<std::int64_t> Ids(const std::vector<ClassRow>& rows) {
        std::vector<std::int64_t> ids;
        for (const ClassRow& row : rows) {
            ids.push_back(row.Id);
        }
        return ids;
    }

    void AddDaggerAndAsterisk(FicheItems& items, const std::string& dotted,
                              const std::string& usage, const std::vector<std::int64_t>& own) {
        // Every reference of the given classes' rubrics, in rubric order, then reference order.
        std::vector<std::pair<std::string, std::string>> named; // (code, usage) of own rubrics
        for (const std::int64_t id : own) {
            Statement& references = C_.References;
            references.Bind(1, id);
            while (references.Step()) {
                named.emplace_back(references.Text(0), references.Text(1));
            }
            references.Reset();
        }
        std::vector<std::string> shown;
        // Each code becomes at most one item, across both the dague and the astérisque lists.
        const auto add = [&](std::string_view kind, const std::string& code,
                             const std::string& label) {
            if (std::find(shown.begin(), shown.end(), code) == shown.end()) {
                shown.push_back(code);
                items.push_back({std::string(kind), code, label});
            }
        };
        // For a dagger code, each reference marked "aster" becomes a "dague" item.
        if (usage == "dagger") {
            for (const auto& [code, mark] : named) {
                if (mark == "aster") {
                    add("dague", code, LabelOf(code));
                }
            }
        }
        // For an aster code, the categories whose rubrics name it with an aster mark come first,
        // once each and in id order; the code's own dagger references follow.
        if (usage == "aster") {
            Statement& referring = C_.Referring;
            referring.Bind(1, dotted);
            while (referring.Step()) {
                add("astérisque", referring.Text(0), referring.Text(1));
            }
            referring.Reset();
            for (const auto& [code, mark] : named) {
                if (mark == "dagger") {
                    add("astérisque", code, LabelOf(code));
                }
            }
        }
    }

    // The outer loop runs over the fiche's kinds, so items are grouped by kind in RubricKinds
    // order, and within a kind they follow the levels' order. "note" takes both note and footnote
    // rubrics.
    void AddRubricItems(FicheItems& items, const std::vector<Level>& levels) {
        for (const auto& [ficheKind, kindsOfItem] : RubricKinds) {
            // Named apart, as a lambda may not capture a structured binding in every compiler.
            const std::array<std::string_view, 2>& kinds = kindsOfItem;
            const auto matches = [&](std::string_view kind) {
                return kind == kinds[0] || (!kinds[1].empty() && kind == kinds[1]);
            };
            for (const Level& level : levels) {
                for (const RubricRow& rubric : level.Rubrics) {
                    if (matches(rubric.Kind) && Shown(rubric.Kind) &&
                        (!level.InheritedOnly || C_.InheritedKinds.contains(rubric.Kind))) {
                        items.push_back({std::string(ficheKind), level.Source, rubric.Text});
                    }
                }
                for (const RubricRow& rubric : level.ModifierTexts) {
                    if (matches(rubric.Kind) && Shown(rubric.Kind)) {
                        items.push_back({std::string(ficheKind), level.Source, rubric.Text});
                    }
                }
            }
        }
    }

    // A heading's codes one level down: those under it that no other code under it holds.
    void AddSubdivisions(FicheItems& items, const std::string& code) {
        // The range from code to code plus "\x7F" holds, in code order, the diagnoses that begin
        // with the code followed by any byte below 0x7F. Because a code sorts before its
        // extensions, "E1000" is skipped once "E100" has been kept.
        Statement& children = C_.Children;
        children.Bind(1, code).Bind(2, code + "\x7F");
        std::vector<std::string> kept;
        while (children.Step()) {
            const std::string child = children.Text(0);
            if (child == code || std::any_of(kept.begin(), kept.end(), [&](const auto& parent) {
                    return child.starts_with(parent);
                })) {
                continue;
            }
            kept.push_back(child);
            items.push_back({"subdivision", children.Text(1), children.Text(2)});
        }
        children.Reset();
    }

    std::optional<FicheItems> ActFiche(const std::string& code) {
        // A pointer lets the reading below follow whichever statement found the act. A code with a
        // dash falls back to its part before the dash. A code without a dash takes the first code
        // strictly between code plus "-" and code plus ".", which are neighbouring characters, so
        // it finds the first code that begins with the code and a dash.
        Statement* act = &C_.Act;
        act->Bind(1, code);
        if (!act->Step()) {
            act->Reset();
            // AHLA002 finds AHLA002-01, AHLA002-01 finds AHLA002, when that is the file's.
            const std::size_t dash = code.find('-');
            if (dash != std::string::npos) {
                act->Bind(1, code.substr(0, dash));
            } else {
                act = &C_.ActWithin;
                act->Bind(1, code + "-").Bind(2, code + ".");
            }
            if (!act->Step()) {
                act->Reset();
                return std::nullopt;
            }
        }
        // The columns are read before the reset, so the statement is ready for the next lookup.
        const std::string actCode = act->Text(0);
        const std::string label = act->Text(1);
        const std::string subdivision = act->Text(2);
        const std::string hint = act->Text(3);
        const std::string has = act->Text(4);
        const std::string from = act->Text(5);
        const std::string until = act->Text(6);
        act->Reset();

        FicheItems items{{"code", actCode, label}};
        std::vector<ClassRow> titles; // the nearest first
        if (!subdivision.empty()) {
            if (std::optional<ClassRow> title = FindActTitle(subdivision)) {
                titles.push_back(*title);
                for (ClassRow& row : Ancestors(*title)) {
                    titles.push_back(std::move(row));
                }
            }
        }
        // Titles are listed from the chapter inwards; any title that is not a chapter is shown as
        // a "subdivision".
        for (auto title = titles.rbegin(); title != titles.rend(); ++title) {
            items.push_back({title->Kind == ClassKind::ActChapter ? "chapitre" : "subdivision",
                             title->Code, title->Code + " " + title->Label});
        }
        if (!hint.empty()) {
            items.push_back({"consigne", actCode, hint});
        }
        Statement& notes = C_.ActNotes;
        notes.Bind(1, actCode);
        while (notes.Step()) {
            items.push_back({"note", actCode, notes.Text(0)});
        }
        notes.Reset();
        // After the act's own notes come the notes of its titles, nearest first, each shown beside
        // its title's number.
        for (const ClassRow& title : titles) {
            for (const RubricRow& rubric : Rubrics(title.Id)) {
                items.push_back({"note", title.Code, rubric.Text});
            }
        }
        if (!has.empty()) {
            items.push_back({"avis HAS", actCode, has});
        }
        if (!from.empty() || !until.empty()) {
            items.push_back({"validité", actCode, ValidityText(from, until)});
        }
        return items;
    }

    // A reference only: the Assembler is built anew for each lookup and must not outlive the
    // connection.
    FicheStore::Connection& C_;
};

} // namespace

// The column order of each SELECT fixes the indexes that the Assembler reads, such as
// ClassByCode's order matching ClassRow and ModifierClasses' id, code, label, usage. Each ? is
// bound by its position.
void Fiche::FicheStore::Connection::Prepare() {
    sqlite3* database = Handle.Database;
    Diagnosis = Statement(database, "SELECT dotted_code, label, type, smr_profile, psy_type "
                                    "FROM diagnoses WHERE code = ?");
    // The trailing space lets each WHERE clause be appended directly.
    const std::string_view actColumns = "SELECT code, label, subdivision, coding_hint, "
                                        "has_information, valid_from, valid_until FROM acts ";
    Act = Statement(database, std::string(actColumns) + "WHERE code = ?");
    ActWithin = Statement(database, std::string(actColumns) +
                                        "WHERE code > ? AND code < ? ORDER BY code LIMIT 1");
    ClassByCode = Statement(database, "SELECT id, kind, code, parent, label, usage FROM classes "
                                      "WHERE code = ? AND kind = ? ORDER BY id LIMIT 1");
    ModifierClasses = Statement(database, "SELECT id, code, label, usage FROM classes WHERE "
                                          "parent = ? AND kind = 'modifier class' ORDER BY id");
    ClassModifiers = Statement(database, "SELECT modifier, excluded FROM class_modifiers WHERE "
                                         "class_id = ? ORDER BY position");
    Rubrics =
        Statement(database, "SELECT kind, text FROM rubrics WHERE class_id = ? ORDER BY position");
    References = Statement(database, "SELECT r.code, r.usage FROM rubrics b JOIN "
                                     "rubric_references r ON r.rubric_id = b.id WHERE "
                                     "b.class_id = ? ORDER BY b.position, r.position");
    // Only category classes and aster references are kept, and GROUP BY gives a class once even
    // when several of its rubrics name the code.
    Referring =
        Statement(database, "SELECT c.code, c.label FROM rubric_references r JOIN rubrics b ON "
                            "b.id = r.rubric_id JOIN classes c ON c.id = b.class_id WHERE "
                            "r.code = ? AND r.usage = 'aster' AND c.kind = 'category' "
                            "GROUP BY c.id ORDER BY c.id");
    Children = Statement(database, "SELECT code, dotted_code, label FROM diagnoses WHERE code > "
                                   "? AND code < ? ORDER BY code");
    ActNotes =
        Statement(database, "SELECT text FROM act_notes WHERE act_code = ? ORDER BY position");
}

// Gives no fiche unless the store is ready and open. Only SqliteError is rewritten, into a message
// naming the store and whether it is damaged; any other exception passes through unchanged.
std::optional<Fiche::FicheItems> Fiche::FicheStore::Lookup(std::string_view code) const {
    if (Status_ != Status::Ready || !Connection_) {
        return std::nullopt;
    }
    try {
        return Assembler(*Connection_).Lookup(code);
    } catch (const SqliteError& error) {
        // A page damaged where no open looks: the store fails while read.
        throw std::runtime_error("les notes manquent : " + Connection_->ShownName +
                                 (error.Damaged() ? " est endommagé (" : " ne se lit pas (") +
                                 error.what() + ")");
    }
}
