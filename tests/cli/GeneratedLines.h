#pragma once

// A LineSource that makes up a reference file of any length without a disc: a version line, a
// heading, `count` copies of one body line, then a last line. Each line costs a few
// instructions, so billions of them run in seconds.

#include "LineSource.h"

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
    void Close() override {}

    std::int64_t Total() const { return Total_; }
    std::int64_t LinesRead() const { return Read_; }

    static constexpr std::string_view Version = "v2024";
    static constexpr std::string_view Heading = "Cat Code\tLibelle";

private:
    std::int64_t Total_;
    std::int64_t Read_ = 0;
    std::string Body_;
    std::string Last_;
};
