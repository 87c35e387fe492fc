#pragma once

// One matched data line as a result list shows it, and the rule that cuts a line into one.
// Entries are built from the line exactly as read: never trimmed, never upper-cased.

#include <string>
#include <string_view>

// The two result lists: diagnoses (CIM-10) and procedures (CDAM).
enum class ResultList { Diagnoses, Procedures };

struct CodeEntry {
    std::string Category; // the line's first character
    std::string Code;     // from the third character up to the first TAB
    std::string Label;    // after the first TAB, whole; the whole line when it has no TAB

    bool operator==(const CodeEntry&) const = default;
};

CodeEntry BuildEntry(std::string_view line);
// The same into an existing entry, reusing its storage.
void BuildEntry(std::string_view line, CodeEntry& entry);

// A capital A (and only it) marks a procedure; every other category is a diagnosis.
ResultList TargetList(const CodeEntry& entry);
