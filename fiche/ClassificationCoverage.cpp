/*
 * Checks diagnosis codes against the categories of a Classification and collects the gaps in both
 * directions. The constructor indexes categories by code, keeping their order, and indexes the
 * codes of the modifier classes by modifier. Diagnosis is then called once per code: it records
 * the code as seen and notes it as missing when Covers finds no category for it.
 * CategoriesWithoutDiagnosis, asked after the diagnoses, lists the categories that no diagnosis
 * named exactly.
 */
#include "ClassificationCoverage.h"

#include <algorithm>

namespace Fiche {

namespace {

// Puts a dot after the third character of an undotted code longer than three: K703 becomes K70.3,
// while K70 and K70.3 stay as they are.
std::string Dotted(std::string_view code) {
    std::string dotted(code);
    if (dotted.size() > 3 && dotted.find('.') == std::string::npos) {
        dotted.insert(3, 1, '.');
    }
    return dotted;
}

std::string WithoutDots(std::string_view code) {
    std::string plain;
    std::copy_if(code.begin(), code.end(), std::back_inserter(plain),
                 [](char c) { return c != '.'; });
    return plain;
}

// Counts every code but keeps only the first Named of them as examples.
void Note(ClassificationCoverage::Gap& gap, const std::string& code) {
    if (gap.First.size() < ClassificationCoverage::Named) {
        gap.First.push_back(code);
    }
    ++gap.Count;
}

} // namespace

// Only classes of kind category are indexed; for a repeated code the first one wins, and Order_
// records it once.
ClassificationCoverage::ClassificationCoverage(const Classification& classification) {
    for (const Class& item : classification.Classes) {
        if (item.Kind != "category") {
            continue;
        }
        const auto [at, added] = Categories_.try_emplace(
            item.Code, Category{item.SuperClass, item.ModifiedBy, item.ExcludeModifier});
        if (added) {
            Order_.push_back(&at->first);
        }
    }
    for (const ModifierClass& item : classification.ModifierClasses) {
        // Modifier class codes are stored without dots so they can be matched against the
        // characters that follow a category.
        ModifierClasses_[item.Modifier].push_back(WithoutDots(item.Code));
    }
}

void ClassificationCoverage::Diagnosis(std::string_view code) {
    std::string dotted = Dotted(code);
    if (!Covers(dotted)) {
        Note(Missing_, dotted);
    }
    // A code is added to Seen_ whatever Covers says.
    Seen_.insert(std::move(dotted));
}

bool ClassificationCoverage::Covers(const std::string& dotted) const {
    if (Categories_.contains(dotted)) {
        return true;
    }
    // A dotted code shorter than four characters has no shorter category to fall back on.
    if (dotted.size() < 4) {
        return false;
    }
    // The nearest category: the longest beginning of the code that is one.
    for (std::size_t size = dotted.size() - 1; size >= 3; --size) {
        const auto nearest = Categories_.find(std::string_view(dotted).substr(0, size));
        if (nearest == Categories_.end()) {
            continue;
        }
        // The modifiers it takes, its own after those of the categories above it, but those
        // that one of them leaves; each gives the next characters of the code.
        std::vector<std::string> taken;
        std::vector<const Category*> path;
        // Walks from the category up through its parents, at most 16 steps, so a parent chain that
        // loops still stops; path ends nearest-first and is read root-first below.
        for (auto at = nearest; at != Categories_.end() && path.size() < 16;
             at = Categories_.find(at->second.Parent)) {
            path.push_back(&at->second);
        }
        // Modifiers that any category on the path leaves are dropped from all of them, whichever
        // level adds them.
        std::vector<std::string> left;
        for (auto step = path.rbegin(); step != path.rend(); ++step) {
            left.insert(left.end(), (*step)->Left.begin(), (*step)->Left.end());
        }
        for (auto step = path.rbegin(); step != path.rend(); ++step) {
            for (const std::string& modifier : (*step)->Modifiers) {
                if (std::find(left.begin(), left.end(), modifier) == left.end()) {
                    taken.push_back(modifier);
                }
            }
        }
        std::string_view rest = std::string_view(dotted).substr(size);
        if (rest.starts_with('.')) {
            rest.remove_prefix(1);
        }
        // Each taken modifier, the root's first, consumes at most one of its classes' codes from
        // the front of the rest; a modifier with no classes is passed over.
        for (const std::string& modifier : taken) {
            const auto classes = ModifierClasses_.find(modifier);
            if (rest.empty() || classes == ModifierClasses_.end()) {
                continue;
            }
            for (const std::string& made : classes->second) {
                if (!made.empty() && rest.starts_with(made)) {
                    rest.remove_prefix(made.size());
                    break;
                }
            }
        }
        // For S72.01 with nearest category S72.0, rest is 1; if a taken modifier has a class 1,
        // rest empties and the code is covered. Only the longest matching prefix is tried: when it
        // fails, shorter ones are not.
        return rest.empty();
    }
    return false;
}

// Goes in classification order and needs the exact code: a diagnosis K70.3 does not mark K70 as
// seen.
ClassificationCoverage::Gap ClassificationCoverage::CategoriesWithoutDiagnosis() const {
    Gap gap;
    for (const std::string* code : Order_) {
        if (!Seen_.contains(*code)) {
            Note(gap, *code);
        }
    }
    return gap;
}

} // namespace Fiche
