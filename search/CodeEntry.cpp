#include "CodeEntry.h"

CodeEntry BuildEntry(std::string_view line) {
    CodeEntry entry;
    entry.Category = line.substr(0, 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        entry.Label = line;
        return entry;
    }
    if (tab > 2) {
        entry.Code = line.substr(2, tab - 2);
    }
    entry.Label = line.substr(tab + 1);
    return entry;
}

ResultList TargetList(const CodeEntry& entry) {
    return entry.Category == "A" ? ResultList::Procedures : ResultList::Diagnoses;
}
