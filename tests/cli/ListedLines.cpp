#include "ListedLines.h"

#include <stdexcept>

ListedLines& ListedLines::FailAt(std::size_t line, std::function<void()> fail) {
    FailingLine_ = line;
    Fail_ = std::move(fail);
    return *this;
}

bool ListedLines::Open(const std::string&) {
    Next_ = 0;
    Failed_ = false;
    IsOpen = true;
    return true;
}

BufferedLines ListedLines::Buffered() {
    if (Next_ == Lines_.size()) {
        return {};
    }
    if (Next_ + 1 == FailingLine_ && !Failed_) {
        Failed_ = true;
        Fail_();
    }
    const std::string& line = Lines_[Next_];
    // An empty line needs its line end to be told from the end; no other line has one, so the
    // end byte is one the line does not hold.
    if (line.empty()) {
        return {"\n", '\n'};
    }
    const bool holdsLineFeed = line.find('\n') != std::string::npos;
    if (holdsLineFeed && line.find('\r') != std::string::npos) {
        throw std::logic_error("ListedLines: a line with both a CR and an LF");
    }
    return {line, holdsLineFeed ? '\r' : '\n'};
}

void ListedLines::Consume(std::size_t size) {
    if (size > 0) {
        ++Next_;
    }
}
