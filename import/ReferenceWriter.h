#pragma once

// Writes the reference file's lines, in Windows-1252 with CR LF: the version, the heading, then
// one `CATEGORY CODE<TAB>label` a line, the category being a diagnosis's type MCO/HAD (0 to 4)
// or A for an act. Its text is made already (LineText); it only lays the lines out and
// buffers them into a ReplacingFile, measuring what it writes so that the fiche's store can
// name the file it goes with.

#include "ContentHash.h"
#include "ImportSystem.h"

#include <cstdint>
#include <string>
#include <string_view>

class ReferenceWriter {
public:
    // The category that sends an entry to the procedures list.
    static constexpr char Procedure = 'A';

    explicit ReferenceWriter(ImportSystem::ReplacingFile& file) : File_(file) {}

    void WriteHeader(std::string_view version);
    void WriteEntry(char category, std::string_view code, std::string_view label);
    // Writes what is buffered; the file is whole, for its ReplacingFile to put in place.
    void Close();
    // Writes what is buffered and puts the file in its place; gives what Commit() gives.
    [[nodiscard]] int Finish();

    // The size and the ContentHash of every byte written so far.
    std::uint64_t Size() const { return Size_; }
    std::uint64_t Hash() const { return Hash_.Value(); }

private:
    void Line(std::string_view text);
    void Write();

    ImportSystem::ReplacingFile& File_;
    std::string Buffer_;
    std::uint64_t Size_ = 0;
    ContentHash Hash_;
};
