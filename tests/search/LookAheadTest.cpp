#include "LookAhead.h"
#include "LineReader.h"
#include "PlainRules.h"
#include "Query.h"
#include "ScriptedSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Stepping through the whole lines the reader holds: the lines passed over and cut out are the
// file's, in order, none passed over matches, a line cut out is judged as the plain rules judge
// it, and with the whole file in one buffer the runs passed over are these.
struct PassCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Words; // upper case
    std::vector<std::string> Lines;
    std::vector<std::int64_t> Passed;
};

void PrintTo(const PassCase& row, std::ostream* stream) {
    *stream << row.Name;
}

const PassCase PassCases[] = {
    {"lines_before_the_word",
     "v1\r\nab\r\ncd\r\nxe\r\nz",
     {"E"},
     {"v1", "ab", "cd", "xe", "z"},
     {2, 1}},
    {"unended_last_line_is_passed_over", "v\r\na\r\nb\r\nc", {"E"}, {"v", "a", "b", "c"}, {3}},
    {"lone_lf_is_ordinary_with_cr_ends", "v\ra\nb\re\r", {"E"}, {"v", "a\nb", "e"}, {1}},
    {"cr_lf_ends_with_lf_ends", "v\nab\r\nxe\n", {"E"}, {"v", "ab", "xe"}, {1}},
    {"word_across_a_line_end", "v\rab\rcd\r", {"B\rC"}, {"v", "ab", "cd"}, {1}},
    {"longest_word_is_looked_for", "v\ra\rb\rxyz a\r", {"A", "XYZ"}, {"v", "a", "b", "xyz a"}, {2}},
    {"nothing_after_ctrl_z", "v\r\nab\r\nxe\x1A\r\nzz e\r\n", {"E"}, {"v", "ab", "xe"}, {1}},
    {"ascii_word_in_utf8",
     "\xC3\xA9t\xC3\xA9\r\nfoo\r\nbar\r\nxe\r\n",
     {"E"},
     {"\xE9t\xE9", "foo", "bar", "xe"},
     {2}},
    {"accented_word_in_utf8",
     "v\xC3\xA9\r\nfoo\r\n\xC3\xA9t\xC3\xA9\r\n",
     {"\xC9"},
     {"v\xE9", "foo", "\xE9t\xE9"},
     {1}},
    {"piece_starts_in_the_lf_of_a_cr_lf", "v\rab\r\nxy\r", {"\nX"}, {"v", "ab", "xy"}, {2}},
    {"piece_runs_over_the_cr_of_a_cr_lf", "v\nxe\r\nab\n", {"E\r"}, {"v", "xe", "ab"}, {1}},
    {"each_line_with_the_word_is_cut_out", "v\nE\nxe\r\n\n", {"E"}, {"v", "E", "xe", ""}, {1}},
    {"a_line_cut_out_may_miss_a_word",
     "v\ra\rxyz\rxyz a\rb\r",
     {"A", "XYZ"},
     {"v", "a", "xyz", "xyz a", "b"},
     {1, 1}},
    {"question_mark_made_by_the_conversion",
     "v\xC3\xA9\r\nfoo\r\na\xC4\x80\r\n",
     {"A?"},
     {"v\xE9", "foo", "a?"},
     {1}},
};

class PassingLines : public testing::TestWithParam<std::tuple<PassCase, std::size_t>> {};

TEST_P(PassingLines, PassesOnlyLinesThatCannotMatch) {
    const auto& [row, bufferSize] = GetParam();
    ScriptedSource bytes(row.Bytes);
    LineReader reader(bytes, bufferSize);
    const WordMatcher matcher(row.Words);
    ASSERT_TRUE(reader.Open("CIM10.TXT"));
    ASSERT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), row.Lines[0]); // the version line is never passed over
    std::size_t next = 1;
    std::vector<std::int64_t> passed;
    while (!reader.AtEnd()) {
        LookAhead ahead(reader.Buffered(), matcher);
        LookAhead::Step step;
        while (ahead.Next(step)) {
            ASSERT_LT(next, row.Lines.size());
            if (step.Kind != LookAhead::StepKind::Passed) {
                EXPECT_EQ(step.Lines, 1);
                EXPECT_EQ(step.Line, row.Lines[next]);
                const bool matches = PlainRules::Matches(row.Lines[next], row.Words);
                // A confirmed line matches; any other is judged by the matcher alone.
                EXPECT_EQ(step.Kind == LookAhead::StepKind::Confirmed || matcher.Matches(step.Line),
                          matches)
                    << row.Lines[next];
                if (step.Kind == LookAhead::StepKind::Confirmed) {
                    EXPECT_TRUE(matches) << row.Lines[next];
                }
                ++next;
                continue;
            }
            ASSERT_GT(step.Lines, 0);
            ASSERT_LE(next + static_cast<std::size_t>(step.Lines), row.Lines.size());
            for (std::int64_t i = 0; i < step.Lines; ++i) {
                EXPECT_FALSE(PlainRules::Matches(row.Lines[next++], row.Words));
            }
            passed.push_back(step.Lines);
        }
        ASSERT_GT(ahead.Consumed(), 0u); // whole lines are always handed out
        reader.Consume(ahead.Consumed());
    }
    EXPECT_EQ(next, row.Lines.size());
    if (bufferSize == LineReader::DefaultBufferSize) {
        EXPECT_EQ(passed, row.Passed);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PassingLines,
                         testing::Combine(testing::ValuesIn(PassCases),
                                          testing::Values(1, 2, 3, 5,
                                                          LineReader::DefaultBufferSize)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_buffer_" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace

namespace {

// The steps over one buffer, as text: a line is confirmed only when the place found proves the
// match, a single word that is wholly the piece, and is a candidate for the matcher otherwise.
struct KindCase {
    const char* Name;
    std::vector<std::string> Words; // upper case
    std::vector<std::string> Steps;
};

void PrintTo(const KindCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class StepKinds : public testing::TestWithParam<KindCase> {};

TEST_P(StepKinds, ConfirmOnlyWhatThePlaceProves) {
    const WordMatcher matcher(GetParam().Words);
    const std::string_view bytes = "ab\nxe\ncd\nk703 e\nef"; // the last line as at a file's end
    LookAhead ahead({bytes, '\n'}, matcher);
    std::vector<std::string> steps;
    LookAhead::Step step;
    while (ahead.Next(step)) {
        switch (step.Kind) {
        case LookAhead::StepKind::Passed:
            steps.push_back("passed " + std::to_string(step.Lines));
            break;
        case LookAhead::StepKind::Candidate:
            steps.push_back("candidate " + std::string(step.Line));
            break;
        case LookAhead::StepKind::Confirmed:
            steps.push_back("confirmed " + std::string(step.Line));
            break;
        }
    }
    EXPECT_EQ(steps, GetParam().Steps);
    EXPECT_EQ(ahead.Consumed(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepKinds,
    testing::Values(
        KindCase{"single_word_that_is_the_piece",
                 {"E"},
                 {"passed 1", "confirmed xe", "passed 1", "confirmed k703 e", "confirmed ef"}},
        KindCase{"second_word_left_to_the_matcher",
                 {"E", "X"},
                 {"passed 1", "candidate xe", "passed 1", "candidate k703 e", "candidate ef"}},
        KindCase{"dotted_code_left_to_the_matcher",
                 {"K70.3"},
                 {"passed 3", "candidate k703 e", "passed 1"}},
        KindCase{"no_candidate_passes_every_line", {"ZZ"}, {"passed 5"}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The line ends counted beside the matcher agree with a plain count at every length and start,
// across the vector rounds and their tails, and past the 255 rounds a byte lane holds.
TEST(CountByte, AgreesWithAPlainCountAtEveryLengthAndStart) {
    std::string text;
    for (std::size_t i = 0; i < 70'000; ++i) {
        text += i % 3 == 0 || i % 7 == 0 ? '\n' : 'a';
    }
    const std::string_view all = text;
    for (std::size_t start = 0; start < 33; ++start) {
        for (std::size_t length = 0; length + start <= 700; ++length) {
            const std::string_view part = all.substr(start, length);
            ASSERT_EQ(CountByte(part, '\n'), std::count(part.begin(), part.end(), '\n'))
                << start << " " << length;
        }
    }
    EXPECT_EQ(CountByte(all, '\n'), std::count(all.begin(), all.end(), '\n'));
    EXPECT_EQ(CountByte(all.substr(5), 'a'), std::count(all.begin() + 5, all.end(), 'a'));
    EXPECT_EQ(CountByte(std::string(70'000, '\n'), '\n'), 70'000); // every lane full each round
}

} // namespace
