/*
 * Finds where a workbook's parts are. The constructor first reads xl/workbook.xml for the sheet
 * list and the date system, then reads the workbook's relationships for each sheet's target and
 * for the shared strings part, and turns each target into an archive path with PartPath. One
 * ListBudget is shared by both reads, so the sheet list and the kept targets together stay within
 * ListLimit. The relationships must be read second, because only the ids the list names are held.
 */
#include "PackageParts.h"

#include "ImportFailure.h"
#include "XmlReader.h"
#include "ZipArchive.h"

#include <map>
#include <string_view>

namespace {

// Views, not strings: nothing may allocate before main, where a failure has no handler.
constexpr std::string_view WorkbookPart = "xl/workbook.xml";
constexpr std::string_view WorkbookRelations = "xl/_rels/workbook.xml.rels";
constexpr std::string_view DefaultSharedStrings = "xl/sharedStrings.xml";

// A missing attribute reads as an empty view, so it compares like an empty one.
std::string_view Value(const char* attribute) {
    return attribute != nullptr ? std::string_view(attribute) : std::string_view();
}

// Counts what the list keeps against ListLimit.
class ListBudget {
public:
    ListBudget(const ZipArchive& zip, const std::string& part) : Zip_(zip), Part_(part) {}

    // The total is cumulative across both parts; the message gives the limit in Mio, 1024 * 1024
    // >> 20 = 1.
    void Spend(std::size_t bytes) {
        Spent_ += bytes;
        if (Spent_ > PackageParts::ListLimit) {
            throw ImportFailure(Zip_.Name() + " : classeur refusé : " + Part_ +
                                " a une liste de feuilles démesurée (plus de " +
                                std::to_string(PackageParts::ListLimit >> 20) + " Mio)");
        }
    }

private:
    const ZipArchive& Zip_;
    // Part_ refers to the caller's string, which must outlive the budget, as the constructor's
    // workbookPart does.
    const std::string& Part_;
    std::size_t Spent_ = 0;
};

struct ListedSheet {
    std::string Name;
    std::string Relation;
};

class SheetListHandler final : public XmlHandler {
public:
    explicit SheetListHandler(ListBudget& budget) : Budget_(budget) {}

    std::vector<ListedSheet> Sheets;
    bool Uses1904 = false;

    void Start(std::string_view name, const char* const* attributes) override {
        if (name == "workbookPr") {
            const std::string_view date1904 = Value(XmlReader::Attribute(attributes, "date1904"));
            // Only "1" or "true" selects 1904; an absent or other value keeps 1900.
            Uses1904 = date1904 == "1" || date1904 == "true";
        } else if (name == "sheet") {
            // The relationship's id is r:id, whatever its prefix is called.
            std::string_view id;
            // Attributes alternate name and value and end at a null name. Any prefixed name whose
            // local part is "id" counts, the last one winning; an unprefixed "id" is not taken.
            for (const char* const* attribute = attributes; attribute[0] != nullptr;
                 attribute += 2) {
                const std::string_view qualified = attribute[0];
                if (qualified.find(':') != std::string_view::npos &&
                    XmlReader::LocalName(qualified) == "id") {
                    id = attribute[1];
                }
            }
            const std::string_view sheetName = Value(XmlReader::Attribute(attributes, "name"));
            // Each sheet is charged its record's size plus the bytes of its name and id.
            Budget_.Spend(sizeof(PackageParts::Sheet) + sheetName.size() + id.size());
            Sheets.push_back({std::string(sheetName), std::string(id)});
        }
    }
    void End(std::string_view) override {}

private:
    ListBudget& Budget_;
};

class RelationsHandler final : public XmlHandler {
public:
    // Only the relationships of these ids are kept.
    RelationsHandler(std::map<std::string, std::string, std::less<>>& targets, ListBudget& budget)
        : Targets_(targets), Budget_(budget) {}

    // This is kept when no relationship has the shared strings type.
    std::string SharedStrings{DefaultSharedStrings};

    void Start(std::string_view name, const char* const* attributes) override {
        if (name != "Relationship" ||
            Value(XmlReader::Attribute(attributes, "TargetMode")) == "External") {
            return;
        }
        const std::string_view target = Value(XmlReader::Attribute(attributes, "Target"));
        // Only ids entered beforehand are found; with a repeated Id, the last target overwrites
        // the earlier one, each being charged.
        const auto wanted = Targets_.find(Value(XmlReader::Attribute(attributes, "Id")));
        if (wanted != Targets_.end()) {
            Budget_.Spend(target.size());
            wanted->second = target;
        }
        // The last relationship of this type wins.
        if (Value(XmlReader::Attribute(attributes, "Type")).ends_with("/sharedStrings")) {
            Budget_.Spend(target.size());
            SharedStrings = PackageParts::PartPath(target);
        }
    }
    void End(std::string_view) override {}

private:
    std::map<std::string, std::string, std::less<>>& Targets_;
    ListBudget& Budget_;
};

} // namespace

std::string PackageParts::PartPath(std::string_view target) {
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "/xl/a.xml" becomes
    // "xl/a.xml". "../y.xml" gives steps xl, .., y.xml and thus "y.xml"; a ".." at the root is
    // dropped, so no path climbs above it.
    std::string path =
        target.starts_with('/') ? std::string(target.substr(1)) : "xl/" + std::string(target);
    std::vector<std::string_view> kept;
    const std::string_view whole = path;
    std::size_t begin = 0;
    // Using <= lets the step after the last slash be taken, with end equal to the size.
    while (begin <= whole.size()) {
        const std::size_t end = std::min(whole.find('/', begin), whole.size());
        const std::string_view step = whole.substr(begin, end - begin);
        if (step == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (!step.empty() && step != ".") {
            kept.push_back(step);
        }
        begin = end + 1;
    }
    std::string joined;
    for (const std::string_view step : kept) {
        if (!joined.empty()) {
            joined += '/';
        }
        joined += step;
    }
    return joined;
}

PackageParts::PackageParts(ZipArchive& zip) {
    const std::string workbookPart(WorkbookPart);
    ListBudget budget(zip, workbookPart);
    SheetListHandler sheets(budget);
    XmlReader(zip, workbookPart, sheets).ReadAll();
    Uses1904_ = sheets.Uses1904;

    // Read after the list, so that only the relationships it names are held.
    std::map<std::string, std::string, std::less<>> targets;
    for (const ListedSheet& sheet : sheets.Sheets) {
        // Sheets sharing an id share one entry, since emplace keeps the first; a sheet without an
        // id uses the empty key.
        targets.emplace(sheet.Relation, std::string());
    }
    RelationsHandler relations(targets, budget);
    // Without this part, every target stays empty.
    if (const std::string part(WorkbookRelations); zip.Has(part)) {
        XmlReader(zip, part, relations).ReadAll();
    }
    SharedStrings_ = relations.SharedStrings;
    for (const ListedSheet& sheet : sheets.Sheets) {
        // This never throws, as every listed Relation was entered above.
        const std::string& target = targets.at(sheet.Relation);
        // Without a relationship, the usual place of a sheet.
        Sheets_.push_back({sheet.Name, !target.empty()
                                           ? PartPath(target)
                                           : "xl/worksheets/sheet" +
                                                 std::to_string(Sheets_.size() + 1) + ".xml"});
    }
}
