/*
 * Checks that BuildEntry cuts a reference-file line into category, code and label, and that
 * TargetList sends an entry to the procedure list only for a capital "A" category. Each table row
 * runs as its own named test through the parameterised suite, and a plain test adds long labels.
 */
#include "CodeEntry.h"

#include <gtest/gtest.h>

namespace {

// One row: test name, raw line, expected entry and expected list.
struct EntryCase {
    const char* Name;
    std::string Line;
    CodeEntry Entry;
    ResultList List;
};

// The category is the first character and the code runs from the third character up to the first
// TAB; "C K70 \t a\tb " therefore gives code "K70 " and label " a\tb ".
const std::vector<EntryCase> EntryCases = {
    {"diagnosis_line",
     "C K700\tSt\xE9"
     "atose",
     {"C", "K700",
      "St\xE9"
      "atose"},
     ResultList::Diagnoses},
    {"capital_a_is_a_procedure",
     "A HMFC004\tChol\xE9"
     "cystectomie",
     {"A", "HMFC004",
      "Chol\xE9"
      "cystectomie"},
     ResultList::Procedures},
    {"small_a_is_a_diagnosis", "a X\tlabel", {"a", "X", "label"}, ResultList::Diagnoses},
    // Without a TAB the code is empty and the label is the whole line.
    {"no_tab_label_is_whole_line",
     "C K700 sans tabulation",
     {"C", "", "C K700 sans tabulation"},
     ResultList::Diagnoses},
    // Later TABs belong to the label; nothing is trimmed.
    {"later_tabs_stay_in_label", "C K70 \t a\tb ", {"C", "K70 ", " a\tb "}, ResultList::Diagnoses},
    {"tab_last_gives_empty_label", "C K70\t", {"C", "K70", ""}, ResultList::Diagnoses},
    {"tab_at_position_three_gives_empty_code",
     "C \tlabel",
     {"C", "", "label"},
     ResultList::Diagnoses},
    {"tab_at_position_two_gives_empty_code", "C\tlabel", {"C", "", "label"}, ResultList::Diagnoses},
    {"tab_first_gives_tab_category", "\tlabel", {"\t", "", "label"}, ResultList::Diagnoses},
    {"one_character_line", "A", {"A", "", "A"}, ResultList::Procedures},
    {"empty_line", "", {"", "", ""}, ResultList::Diagnoses},
};

class Entries : public testing::TestWithParam<EntryCase> {};

TEST_P(Entries, AreCutFromTheLineAsRead) {
    const EntryCase& entryCase = GetParam();
    const CodeEntry entry = BuildEntry(entryCase.Line);
    EXPECT_EQ(entry, entryCase.Entry);
    // The list is chosen from the built entry alone, so a wrong category shows up in both checks.
    EXPECT_EQ(TargetList(entry), entryCase.List);
}

// Each row's Name becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, Entries, testing::ValuesIn(EntryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Labels of 439 and 300 characters come back whole, with or without a TAB.
TEST(Entries, KeepLongLabelsWhole) {
    const std::string label(439, 'x');
    EXPECT_EQ(BuildEntry("C K70\t" + label).Label, label);
    const std::string line(300, 'y');
    EXPECT_EQ(BuildEntry(line).Label, line);
}

} // namespace
