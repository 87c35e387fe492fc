#pragma once

// A LineSource that makes up a reference file of any length without a disc: a version line, a
// heading, `count` copies of one body line, then a last line. Like the file reader it hands out
// the body lines ahead a few thousand at a time, so that billions of lines run in seconds. The
// body holds no CR or LF.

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
    // The version line, the heading and the last line one at a time; the body lines still
    // ahead at most LookaheadLines at a time.
    BufferedLines Buffered() override {
        if (Read_ == Total_) {
            return {};
        }
        if (Read_ < 2 || Read_ == Total_ - 1) {
            Single_ = Read_ == 0 ? Version : Read_ == 1 ? Heading : std::string_view(Last_);
            Single_ += '\n';
            return {Single_, '\n'};
        }
        if (Block_.empty()) {
            for (std::int64_t i = 0; i < LookaheadLines; ++i) {
                Block_ += Body_;
                Block_ += '\n';
            }
        }
        const std::int64_t ahead = std::min(Total_ - 1 - Read_, LookaheadLines);
        return {std::string_view(Block_).substr(0, static_cast<std::size_t>(ahead) *
                                                       (Body_.size() + 1)),
                '\n'};
    }
    void Consume(std::size_t size) override {
        if (Read_ < 2 || Read_ == Total_ - 1) {
            Read_ += size > 0 ? 1 : 0;
        } else {
            Read_ += static_cast<std::int64_t>(size / (Body_.size() + 1));
        }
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
    std::string Block_;  // LookaheadLines bodies, each with its LF, made when first asked for
    std::string Single_; // a line handed out alone, with its LF
};

// A body line that matches "zq": every byte but the line ends, each after "a\xE9", then a long
// run of ESC, whose escapes are the longest forms and so come nearest to a buffer's end.
inline std::string EveryByteBody() {
    std::string body = "C K70\tzq";
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            body += "a\xE9";
            body += static_cast<char>(byte);
        }
    }
    body += std::string(500, '\x1b');
    return body;
}
