#pragma once

// A LineSource that makes up a reference file of any length without a disc: a version line, a
// heading, `count` copies of one body line, then a last line. Like the file reader it passes over
// the body lines ahead that cannot match a few thousand at a time; billions of lines then run in
// seconds.

#include "LineSource.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

class GeneratedLines final : public LineSource {
public:
    GeneratedLines(std::int64_t count, std::string body, std::string last)
        : Total_(count + 3), Body_(std::move(body)), Last_(std::move(last)) {}

    bool Open(const std::string&) override {
        Read_ = 0;
        return true;
    }
    bool AtEnd() override { return Read_ == Total_; }
    std::string_view ReadLine() override {
        ++Read_;
        if (Read_ > 2 && Read_ < Total_) {
            return Body_;
        }
        return Read_ == 1 ? Version : Read_ == 2 ? Heading : std::string_view(Last_);
    }
    // Passes over the body lines still ahead, at most LookaheadLines of them and never the
    // last line, when the body cannot match.
    std::int64_t PassLines(const WordMatcher& matcher) override {
        if (Read_ < 2 || matcher.Matches(Body_)) {
            return 0;
        }
        const std::int64_t passed = std::min(Total_ - 1 - Read_, LookaheadLines);
        Read_ += passed;
        return passed;
    }
    void Close() override {}

    std::int64_t Total() const { return Total_; }
    std::int64_t LinesRead() const { return Read_; }

    static constexpr std::string_view Version = "v2024";
    static constexpr std::string_view Heading = "Cat Code\tLibelle";
    static constexpr std::int64_t LookaheadLines = 4096;

private:
    std::int64_t Total_;
    std::int64_t Read_ = 0;
    std::string Body_;
    std::string Last_;
};
