#pragma once

// Finds, in what a LineSource holds of the lines ahead, the next line that may match, and
// counts the whole lines before it. The piece that every matching line holds is looked for
// across the lines at once, the line ends before it counted in the same pass; only where it
// lies is a line cut out, by the line rules. It neither reads nor decides a match.

#include "LineSource.h"
#include "Query.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class LookAhead {
public:
    // A run of lines that cannot match, or one line that may.
    struct Step {
        std::int64_t Passed;   // lines passed over, or 0 for a line that may match
        std::string_view Line; // that line, without its line end
        std::size_t Place;     // where the piece lies in it, from which WordMatcher may judge
    };

    // The matcher must outlive the look-ahead, and the lines its steps.
    LookAhead(BufferedLines lines, const WordMatcher& matcher);

    // False when what is left tells of no more: nothing, or a line that goes on past it.
    bool Next(Step& step);
    // The bytes the steps handed out so far took, for the source's Consume.
    std::size_t Consumed() const { return Consumed_; }

private:
    // Past the line end that ends at end: with CR ends, an LF right after it belongs to it.
    std::size_t NextLineStart(std::size_t end) const;

    std::string_view Bytes_;
    char LineEnd_;
    const WordMatcher& Matcher_;
    std::size_t Consumed_ = 0;
    // A line found to follow a run of lines passed over, handed out at the next step.
    bool HasLine_ = false;
    Step Line_{};
    std::size_t AfterLine_ = 0;
};
