#include "ReferenceWriter.h"

namespace {

constexpr std::size_t FlushSize = 64 * 1024;

} // namespace

void ReferenceWriter::WriteHeader(std::string_view version) {
    Line(version);
    Line("Cat Code\tLibell\xE9");
}

void ReferenceWriter::WriteEntry(char category, std::string_view code, std::string_view label) {
    Buffer_ += category;
    Buffer_ += ' ';
    Buffer_ += code;
    Buffer_ += '\t';
    Line(label);
}

void ReferenceWriter::Line(std::string_view text) {
    Buffer_ += text;
    Buffer_ += "\r\n";
    if (Buffer_.size() >= FlushSize) {
        File_.Write(Buffer_);
        Buffer_.clear();
    }
}

int ReferenceWriter::Finish() {
    File_.Write(Buffer_);
    Buffer_.clear();
    return File_.Commit();
}
