#include "ListedLines.h"

ListedLines& ListedLines::FailAt(std::size_t line, std::function<void()> fail) {
    FailingLine_ = line;
    Fail_ = std::move(fail);
    return *this;
}

bool ListedLines::Open(const std::string&) {
    Next_ = 0;
    IsOpen = true;
    return true;
}

std::string_view ListedLines::ReadLine() {
    if (Next_ + 1 == FailingLine_) {
        Fail_();
    }
    return Lines_[Next_++];
}
