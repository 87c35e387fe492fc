#include "CodeEntry.h"

#include <cstring>

CodeEntry BuildEntry(std::string_view line) {
    const std::string_view category = line.substr(0, 1);
    const void* tab = line.empty() ? nullptr : std::memchr(line.data(), '\t', line.size());
    if (tab == nullptr) {
        return {category, {}, line};
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(tab) - line.data());
    return {category, at > 2 ? line.substr(2, at - 2) : std::string_view(), line.substr(at + 1)};
}

ResultList TargetList(const CodeEntry& entry) {
    return entry.Category == "A" ? ResultList::Procedures : ResultList::Diagnoses;
}
