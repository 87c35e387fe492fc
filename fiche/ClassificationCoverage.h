#pragma once

// Which codes the release file and the ClaML do not share, so that the import can say at once
// that a ClaML is of another year than the release file. A diagnosis is the ClaML's when a
// category has its code or when its nearest category makes it through the modifiers that it
// or a category above it takes, as the fiche finds it (E10.0 from E10 and S04E10_4's ".0").

#include "FicheRecords.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Fiche {

class ClassificationCoverage {
public:
    // How many codes are named in a count's sample.
    static constexpr std::size_t Named = 5;

    explicit ClassificationCoverage(const Classification& classification);

    // A code of the release file, as CIM10.TXT writes it (no dot).
    void Diagnosis(std::string_view code);

    struct Gap {
        std::size_t Count = 0;
        std::vector<std::string> First; // up to Named, dotted, in the order met
    };
    // The release file's codes that the ClaML lacks, in the file's order.
    const Gap& DiagnosesWithoutClass() const { return Missing_; }
    // The ClaML's categories that the release file lacks, in the ClaML's order.
    Gap CategoriesWithoutDiagnosis() const;

private:
    bool Covers(const std::string& dotted) const;

    struct Category {
        std::string Parent;
        std::vector<std::string> Modifiers; // taken here, in order
        std::vector<std::string> Left;      // ExcludeModifier
    };
    std::map<std::string, Category, std::less<>> Categories_;
    std::vector<const std::string*> Order_;
    // Each modifier's classes, without their dot (".0" -> "0").
    std::map<std::string, std::vector<std::string>, std::less<>> ModifierClasses_;
    std::set<std::string, std::less<>> Seen_; // dotted codes of the release file
    Gap Missing_;
};

} // namespace Fiche
