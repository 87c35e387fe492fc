#pragma once

// Finds, in the whole lines a LineSource holds ahead, the next line that may match, and counts
// the lines before it. The piece that every matching line holds is looked for across the lines
// at once, and the line ends before it counted after, while those bytes are still in the cache;
// only where it lies is a line cut out, by the line rules. It neither reads nor decides a
// match that the matcher's candidate place does not already prove.

#include "LineSource.h"
#include "Query.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// How many times byte occurs in text, as fast as memchr.
std::int64_t CountByte(std::string_view text, char byte);

class LookAhead {
public:
    enum class StepKind {
        Passed,    // lines that cannot match
        Candidate, // one line that may match: the matcher is to judge it
        Confirmed, // one line that the place found already proves to match
    };
    struct Step {
        StepKind Kind;
        std::int64_t Lines;    // lines passed over, or 1
        std::string_view Line; // a candidate's line, without its line end
    };

    // The matcher must outlive the look-ahead, and the lines its steps.
    LookAhead(BufferedLines lines, const WordMatcher& matcher);

    // False when no line is left.
    bool Next(Step& step);
    // The bytes the steps handed out so far took, for the source's Consume.
    std::size_t Consumed() const { return Consumed_; }

private:
    BufferedLines Lines_;
    const WordMatcher& Matcher_;
    std::size_t Consumed_ = 0;
};
