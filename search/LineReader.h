#pragma once

// Cuts the reference file into lines: CR or CR LF end a line, a lone LF is an ordinary
// character, Ctrl-Z ends the file, the last line needs no line end. It reads through one small
// buffer and holds at most that buffer and one line, however large the file; lines have no
// length limit. It knows nothing of what the lines mean.

#include "LineSource.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class LineReader : public LineSource {
public:
    static constexpr std::size_t DefaultBufferSize = 64 * 1024;

    explicit LineReader(std::size_t bufferSize = DefaultBufferSize);
    ~LineReader() override;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens read-only. Windows would also let others read but not write; POSIX has no
    // mandatory sharing, so others may still write the file while it is read. Anything that
    // is not a regular file once links are followed fails to open, FIFOs without blocking.
    bool Open(const std::string& name) override;
    bool AtEnd() override;
    std::string_view ReadLine() override;
    std::string_view Lookahead() override;
    void Close() override;

protected:
    // Reads up to size bytes from the open file; 0 means its end. Throws IoError on failure.
    // A seam for tests: they fail a given read or hand out one byte at a time.
    virtual std::size_t ReadSome(char* into, std::size_t size);

private:
    // Refills the empty buffer; afterwards it is still empty only at the end of the file.
    void Fill();
    void SkipPendingLineFeed();

    int Descriptor_ = -1;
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
