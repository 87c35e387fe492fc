#pragma once

// One matched data line as a result list shows it, and the rule that cuts a line into one.
// Entries are built from the line exactly as read: never trimmed, never upper-cased. An entry
// only points into its line, so building one copies nothing; whoever keeps it copies its bytes.

#include <string_view>

// The two result lists: diagnoses (CIM-10) and procedures (CDAM).
enum class ResultList { Diagnoses, Procedures };

struct CodeEntry {
    std::string_view Category; // the line's first character
    std::string_view Code;     // from the third character up to the first TAB
    std::string_view Label;    // after the first TAB, whole; the whole line when it has no TAB

    bool operator==(const CodeEntry&) const = default;
};

// Valid as long as the line's bytes are.
CodeEntry BuildEntry(std::string_view line);

// A capital A (and only it) marks a procedure; every other category is a diagnosis.
ResultList TargetList(const CodeEntry& entry);
