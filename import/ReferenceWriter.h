#pragma once

// Writes the reference file's lines, in Windows-1252 with CR LF: the version, the heading, then
// one `C CODE<TAB>label` or `A CODE<TAB>label` a line. Its text is made already (LineText); it
// only lays the lines out and buffers them into a ReplacingFile.

#include "ImportSystem.h"

#include <string>
#include <string_view>

class ReferenceWriter {
public:
    enum class Category : char { Diagnosis = 'C', Procedure = 'A' };

    explicit ReferenceWriter(ImportSystem::ReplacingFile& file) : File_(file) {}

    void WriteHeader(std::string_view version);
    void WriteEntry(Category category, std::string_view code, std::string_view label);
    // Writes what is buffered and puts the file in its place.
    void Finish();

private:
    void Line(std::string_view text);

    ImportSystem::ReplacingFile& File_;
    std::string Buffer_;
};
