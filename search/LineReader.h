#pragma once

// Cuts the reference file into lines: CR or CR LF end a line, a lone LF is an ordinary
// character, Ctrl-Z ends the file, the last line needs no line end. It reads through one small
// buffer and holds at most that buffer and one line, however large the file; lines have no
// length limit. Its bytes come from a ByteSource, the file by default. It knows nothing of
// what the lines mean.

#include "ByteSource.h"
#include "FileSource.h"
#include "LineSource.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class LineReader : public LineSource {
public:
    static constexpr std::size_t DefaultBufferSize = 64 * 1024;

    // Reads files.
    explicit LineReader(std::size_t bufferSize = DefaultBufferSize);
    // Reads from the given source, which must outlive the reader.
    explicit LineReader(ByteSource& bytes, std::size_t bufferSize = DefaultBufferSize);
    ~LineReader() override;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens through the source: for a file, read-only, and only a regular file once links
    // are followed (FIFOs fail without blocking).
    bool Open(const std::string& name) override;
    bool AtEnd() override;
    std::string_view ReadLine() override;
    std::string_view Lookahead() override;
    void Close() override;

private:
    // Refills the empty buffer; afterwards it is still empty only at the end of the file.
    void Fill();
    void SkipPendingLineFeed();

    FileSource OwnFile_;
    ByteSource& Bytes_;
    bool IsOpen_ = false;
    std::vector<char> Buffer_;
    std::size_t Begin_ = 0;
    std::size_t End_ = 0;
    bool Exhausted_ = false;       // the file's end or a Ctrl-Z has been met
    bool PendingLineFeed_ = false; // the last line ended in CR; an LF right after belongs to it
    void AppendToLongLine(const char* bytes, std::size_t size);

    struct FreeMemory {
        void operator()(char* memory) const { std::free(memory); }
    };
    // A line that did not fit in what the buffer held, grown with realloc().
    std::unique_ptr<char, FreeMemory> LongLine_;
    std::size_t LongLineSize_ = 0;
    std::size_t LongLineCapacity_ = 0;
};
