#pragma once

// A LineSource that makes up a reference file of any length without a disc: a version line, a
// heading, `count` copies of one body line, then a last line. Like the file reader it shows the
// scan the body lines ahead, each with its CR, so that a scan can skip those that cannot match;
// billions of lines then run in seconds.

#include "LineSource.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

class GeneratedLines final : public LineSource {
public:
    GeneratedLines(std::int64_t count, std::string body, std::string last)
        : Total_(count + 3), Body_(std::move(body)), Last_(std::move(last)) {
        for (std::int64_t i = 0; i < LookaheadLines; ++i) {
            Ahead_ += Body_ + '\r';
        }
    }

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
    // The body lines still ahead, at most LookaheadLines of them, never the last line.
    std::string_view Lookahead() override {
        if (Read_ < 2) {
            return {};
        }
        const std::int64_t bodyLeft = std::min(Total_ - 1 - Read_, LookaheadLines);
        return std::string_view(Ahead_).substr(0, bodyLeft * (Body_.size() + 1));
    }
    void SkipLookahead(std::size_t bytes) override {
        Read_ += static_cast<std::int64_t>(bytes / (Body_.size() + 1));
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
    std::string Ahead_;
};
