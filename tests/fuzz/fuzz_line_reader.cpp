// The line reader against the plain reading of the line rules and of the encoding rule, at any
// buffer size and with reads cut short anywhere. Before the lines the fuzzer chooses, a
// look-ahead steps through what the reader holds for a query, its accents kept or folded: it
// must pass over only lines that do not match, cut out the file's lines and judge them as the
// plain rules do, and the reader must read on from the right one.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LineReader.h"
#include "LookAhead.h"
#include "PlainRules.h"
#include "Query.h"
#include "ScriptedSource.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What each pass over the file checks against the plain rules.
struct Expected {
    std::vector<PlainRules::PlainLine> Lines;
    std::vector<std::string> Words;
    PlainRules::Accents Accents;
    std::uint8_t PassPattern; // bit n % 8: pass over lines before line n, from 0, if it can
};

// Reads or passes over at most lineLimit lines and checks each one.
void ReadAndCompare(LineReader& reader, const Expected& expected, std::size_t lineLimit) {
    const WordMatcher matcher(expected.Words, expected.Accents == PlainRules::Accents::Folded
                                                  ? AccentRule::Folded
                                                  : AccentRule::Kept);
    FUZZ_CHECK(reader.Open("input"));
    std::size_t number = 0;
    while (number < lineLimit && !reader.AtEnd()) {
        FUZZ_CHECK(number < expected.Lines.size());
        if ((expected.PassPattern >> (number % 8)) & 1) {
            LookAhead ahead(reader.Buffered(), matcher);
            LookAhead::Step step;
            while (number < lineLimit && ahead.Next(step)) {
                FUZZ_CHECK(number < expected.Lines.size());
                if (step.Kind != LookAhead::StepKind::Passed) {
                    const std::string& line = expected.Lines[number++].Text;
                    const bool matches =
                        PlainRules::Matches(line, expected.Words, expected.Accents);
                    FUZZ_CHECK(step.Lines == 1 && step.Line == line);
                    FUZZ_CHECK((step.Kind == LookAhead::StepKind::Confirmed ||
                                matcher.Matches(step.Line)) == matches);
                    FUZZ_CHECK(step.Kind != LookAhead::StepKind::Confirmed || matches);
                    continue;
                }
                FUZZ_CHECK(step.Lines > 0 &&
                           static_cast<std::size_t>(step.Lines) <= expected.Lines.size() - number);
                for (std::int64_t i = 0; i < step.Lines; ++i) {
                    FUZZ_CHECK(!PlainRules::Matches(expected.Lines[number++].Text, expected.Words,
                                                    expected.Accents));
                }
            }
            FUZZ_CHECK(ahead.Consumed() > 0); // whole lines are always handed out
            reader.Consume(ahead.Consumed());
            continue;
        }
        FUZZ_CHECK(reader.ReadLine() == expected.Lines[number].Text);
        ++number;
    }
    if (number < lineLimit) {
        FUZZ_CHECK(number == expected.Lines.size());
        FUZZ_CHECK(reader.AtEnd()); // stays at its end
    }
    reader.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // Reads come from memory in chunks of the sizes given in turn (0 meaning as much as asked),
    // so that every short-read pattern the fuzzer thinks of reaches the reader.
    ScriptedSource source;
    const std::size_t bufferSize = input.BufferSize();
    LineReader reader(source, bufferSize);
    std::vector<std::size_t> readSizes(1 + input.Byte() % 4);
    for (std::size_t& readSize : readSizes) {
        readSize = input.Byte();
    }
    const std::size_t firstPassLines = input.Byte() % 8;
    const std::uint8_t passPattern = input.Byte();
    // The byte that gives the query's length also says whether accents are folded, so that
    // the seeds keep their meaning.
    const std::uint8_t queryByte = input.Byte();
    const std::string_view query = input.Take(queryByte % 16);
    const std::string_view bytes = input.Rest();
    const Expected expected{PlainRules::FileLines(bytes, bufferSize), PlainRules::Words(query),
                            (queryByte & 16) != 0 ? PlainRules::Accents::Folded
                                                  : PlainRules::Accents::Kept,
                            passPattern};

    source.Serve(std::string(bytes));
    source.ReadSizes = readSizes;
    // A pass abandoned after a few lines must leave nothing behind for the next Open.
    ReadAndCompare(reader, expected, firstPassLines);
    source.ReadSizes.push_back(1);
    ReadAndCompare(reader, expected, SIZE_MAX);
    return 0;
}
