#pragma once

// A LineSource that hands out a fixed list of lines, bytes a file could never hold included (a
// CR inside a line), and can fail at a chosen line as a broken disc or exhausted memory would.

#include "LineSource.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ListedLines : public LineSource {
public:
    explicit ListedLines(std::vector<std::string> lines) : Lines_(std::move(lines)) {}

    // Reading line number `line` (from 1) calls fail instead, which is expected to throw.
    ListedLines& FailAt(std::size_t line, std::function<void()> fail);

    bool Open(const std::string&) override;
    bool AtEnd() override { return Next_ == Lines_.size(); }
    std::string_view ReadLine() override;
    void Close() override { IsOpen = false; }

    bool IsOpen = false;

private:
    std::vector<std::string> Lines_;
    std::size_t Next_ = 0;
    std::size_t FailingLine_ = 0;
    std::function<void()> Fail_;
};
