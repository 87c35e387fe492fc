/*
 * Cuts a data line into views of its category, code and label, copying nothing, and sends an entry
 * to the procedure or diagnosis list by its category.
 */
#include "CodeEntry.h"

CodeEntry BuildEntry(std::string_view line) {
    const std::string_view category = line.substr(0, 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        return {category, {}, line};
    }
    // A TAB at index 2 or before leaves the code empty: in "A\tX" the TAB is at 1, so the code is
    // empty and the label is "X".
    return {category, tab > 2 ? line.substr(2, tab - 2) : std::string_view(), line.substr(tab + 1)};
}

ResultList TargetList(const CodeEntry& entry) {
    return entry.Category == "A" ? ResultList::Procedures : ResultList::Diagnoses;
}
