#pragma once

// A LineSource that hands out a fixed list of lines, bytes a file could never hold included (a
// CR inside a line), and can fail at a chosen line as a broken disc or exhausted memory would.
// It hands out one line at a time, as if it were the file's last, so that none of its bytes is
// taken for a line end.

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
    BufferedLines Buffered() override;
    void Consume(std::size_t size) override;
    void Close() override { IsOpen = false; }

    bool IsOpen = false;

private:
    std::vector<std::string> Lines_;
    std::size_t Next_ = 0;
    bool Failed_ = false; // the failing line's call to Fail was made
    std::size_t FailingLine_ = 0;
    std::function<void()> Fail_;
};
