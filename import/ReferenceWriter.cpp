/*
 * Lays header and entry lines into a buffer, each closed by CR LF, and passes the buffer to the
 * file, the hash and the size count once it reaches 64 KiB, and again on Close.
 */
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
        Write();
    }
}

void ReferenceWriter::Write() {
    File_.Write(Buffer_);
    Hash_.Update(Buffer_);
    Size_ += Buffer_.size();
    Buffer_.clear();
}

void ReferenceWriter::Close() {
    Write();
}

int ReferenceWriter::Finish() {
    // Close comes first so that Commit puts every buffered line in place.
    Close();
    return File_.Commit();
}
