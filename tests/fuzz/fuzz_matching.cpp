// Query words, upper case, matching and entries against their plain forms, line by line, then a
// whole search over the same bytes: the lines the scan passes over through the reader's buffer
// must never change what it finds. Accents are kept or folded, as the input says.

#include "Ansi.h"
#include "CodeEntry.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LineReader.h"
#include "LookAhead.h"
#include "PlainRules.h"
#include "Query.h"
#include "RecordingView.h"
#include "ScriptedSource.h"
#include "SearchRun.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CheckQuery(std::string_view query, const std::vector<std::string>& words) {
    const NormalisedQuery normalised = Normalise(query);
    FUZZ_CHECK(normalised.Trimmed == PlainRules::Trimmed(query));
    FUZZ_CHECK(normalised.UpperCase == PlainRules::Upper(normalised.Trimmed));
    std::vector<std::string> split = {"left over"};
    SplitWords(normalised.UpperCase, split);
    FUZZ_CHECK(split == words);
}

void CheckLine(std::string_view line, const WordMatcher& matcher,
               const std::vector<std::string>& words, PlainRules::Accents accents) {
    const std::string upper = Ansi::UpperCased(line);
    FUZZ_CHECK(upper == PlainRules::Upper(line));
    FUZZ_CHECK(upper.size() == line.size());
    FUZZ_CHECK(Ansi::UpperCased(upper) == upper);

    const CodeEntry entry = BuildEntry(line);
    const PlainRules::PlainEntry plain = PlainRules::Entry(line);
    FUZZ_CHECK(entry.Category == plain.Category);
    FUZZ_CHECK(entry.Code == plain.Code);
    FUZZ_CHECK(entry.Label == plain.Label);
    const std::size_t tab = line.find('\t');
    FUZZ_CHECK(entry.Label == (tab == std::string_view::npos ? line : line.substr(tab + 1)));
    FUZZ_CHECK((TargetList(entry) == ResultList::Procedures) == (line.substr(0, 1) == "A"));

    const bool matches = PlainRules::Matches(line, words, accents);
    FUZZ_CHECK(matcher.Matches(line) == matches);
    // Judged at the place the look-ahead would give, the line still matches as it does alone.
    const std::size_t place = matcher.FirstCandidatePlace(line);
    if (place != std::string_view::npos && matcher.Confirms(line, place)) {
        FUZZ_CHECK(matches);
    }
}

// No line that ends before the first candidate place matches.
void CheckCandidatePlace(std::string_view text, const std::vector<PlainRules::PlainLine>& lines,
                         const WordMatcher& matcher, const std::vector<std::string>& words,
                         PlainRules::Accents accents) {
    const std::size_t found = matcher.FirstCandidatePlace(text);
    // The line ends before the place, counted after it is found; either byte may be counted.
    for (const char lineEnd : {'\r', '\n'}) {
        const std::string_view before = text.substr(0, found);
        FUZZ_CHECK(CountByte(before, lineEnd) == std::count(before.begin(), before.end(), lineEnd));
    }
    for (const PlainRules::PlainLine& line : lines) {
        if (line.Start + line.Text.size() < found) {
            FUZZ_CHECK(!PlainRules::Matches(line.Text, words, accents));
        }
    }
}

bool SameEntry(const KeptEntry& entry, std::string_view line) {
    const PlainRules::PlainEntry plain = PlainRules::Entry(line);
    return entry.Category == plain.Category && entry.Code == plain.Code &&
           entry.Label == plain.Label;
}

void CheckWholeSearch(std::string_view bytes, std::string_view query, std::size_t bufferSize,
                      std::size_t readSize, const std::vector<PlainRules::PlainLine>& lines,
                      const std::vector<std::string>& words, PlainRules::Accents accents) {
    ScriptedSource source{std::string(bytes)};
    source.ReadSizes = {readSize};
    LineReader reader(source, bufferSize);
    SearchRun run(ReferenceName::AsGiven("input"), 1, reader);
    run.SetAccentRule(accents == PlainRules::Accents::Folded ? AccentRule::Folded
                                                             : AccentRule::Kept);
    RecordingView view;
    view.Query = std::string(query);
    view.RecordLines = false;
    const SearchOutcome outcome = run.Find(view);
    if (words.empty()) {
        FUZZ_CHECK(outcome == SearchOutcome::EmptyQuery);
        return;
    }
    FUZZ_CHECK(outcome == SearchOutcome::Searched);
    FUZZ_CHECK(run.LineCount() == static_cast<std::int64_t>(lines.size()));
    std::size_t diagnoses = 0;
    std::size_t procedures = 0;
    for (std::size_t index = 2; index < lines.size(); ++index) {
        const std::string& line = lines[index].Text;
        if (!PlainRules::Matches(line, words, accents)) {
            continue;
        }
        if (line.substr(0, 1) == "A") {
            FUZZ_CHECK(procedures < view.Procedures.size());
            FUZZ_CHECK(SameEntry(view.Procedures[procedures++], line));
        } else {
            FUZZ_CHECK(diagnoses < view.Diagnoses.size());
            FUZZ_CHECK(SameEntry(view.Diagnoses[diagnoses++], line));
        }
    }
    FUZZ_CHECK(diagnoses == view.Diagnoses.size());
    FUZZ_CHECK(procedures == view.Procedures.size());

    // Lines passed over in one step still count: the bar ends at the line count, and no line
    // gets more than one pump.
    FUZZ_CHECK(view.LastPosition == static_cast<std::int32_t>(lines.size()));
    FUZZ_CHECK(view.Pumps <= static_cast<std::int64_t>(lines.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t bufferSize = input.BufferSize();
    const std::size_t readSize = input.Byte();
    // The byte that gives the query's length also says whether accents are folded, so that
    // the seeds keep their meaning.
    const std::uint8_t queryByte = input.Byte();
    const std::string_view query = input.Take(queryByte % 64);
    const bool folded = (queryByte & 64) != 0;
    const auto accents = folded ? PlainRules::Accents::Folded : PlainRules::Accents::Kept;
    const std::string_view bytes = input.Rest();

    const std::vector<std::string> words = PlainRules::Words(query);
    CheckQuery(query, words);
    const WordMatcher matcher(words, folded ? AccentRule::Folded : AccentRule::Kept);
    const std::string text = PlainRules::Decoded(bytes, bufferSize);
    const std::vector<PlainRules::PlainLine> lines = PlainRules::Lines(text);
    for (const PlainRules::PlainLine& line : lines) {
        CheckLine(line.Text, matcher, words, accents);
    }
    CheckCandidatePlace(text, lines, matcher, words, accents);
    CheckWholeSearch(bytes, query, bufferSize, readSize, lines, words, accents);
    return 0;
}
