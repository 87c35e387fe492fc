#include "CodeEntry.h"

void BuildEntry(std::string_view line, CodeEntry& entry) {
    // assign() keeps the strings' capacity, so a reused entry costs no allocation per line.
    entry.Category.assign(line.substr(0, 1));
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        entry.Code.clear();
        entry.Label.assign(line);
        return;
    }
    entry.Code.assign(tab > 2 ? line.substr(2, tab - 2) : std::string_view());
    entry.Label.assign(line.substr(tab + 1));
}

CodeEntry BuildEntry(std::string_view line) {
    CodeEntry entry;
    BuildEntry(line, entry);
    return entry;
}

ResultList TargetList(const CodeEntry& entry) {
    return entry.Category == "A" ? ResultList::Procedures : ResultList::Diagnoses;
}
