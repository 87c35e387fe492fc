#pragma once

// Cuts the reference file into lines, by the file's own convention: when its first line end is
// a CR, a CR or a CR LF ends a line and a lone LF is an ordinary character; when it is an LF,
// an LF or a CR LF ends a line and a lone CR is ordinary. Ctrl-Z ends the file, the last line
// needs no line end. A file that starts with the UTF-8 mark, or whose first 64 KiB hold UTF-8
// and nothing that is not, is converted to Windows-1252 as it is read; every other file is
// Windows-1252 already. It reads through one small buffer, which it hands out up to the last
// line end it holds, and grows only for a line longer than itself: it holds at most that buffer
// and one line, however large the file; lines have no length limit. Its bytes come
// from a ByteSource, the file by default. It knows nothing of what the lines mean.

#include "ByteSource.h"
#include "FileSource.h"
#include "LineSource.h"
#include "PageBuffer.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

class LineReader : public LineSource {
public:
    // Reads of a quarter of a megabyte cost the system half as much as reads of 64 KiB, and
    // still leave the buffer in the processor's cache for the search that follows.
    static constexpr std::size_t DefaultBufferSize = 256 * 1024;
    // The encoding is decided on the file's first 64 KiB, or its first buffer if smaller.
    static constexpr std::size_t EncodingWindow = 64 * 1024;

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
    BufferedLines Buffered() override;
    void Consume(std::size_t size) override;
    void Close() override;

private:
    enum class LineEnds { Undecided, CarriageReturn, LineFeed };
    enum class Encoding { Undecided, Windows1252, Utf8 };

    // Reads more after the bytes held, which hold no whole line; afterwards it holds more, or
    // the file's last bytes.
    void Fill();
    // Makes room for at least size bytes, keeping what the buffer holds up to End_.
    void Grow(std::size_t size);
    // The first offset from offset on where the buffer's memory is on a page boundary.
    std::size_t PageBoundaryFrom(std::size_t offset) const;
    char* Data() const { return Grown_ ? Grown_.get() : Buffer_.Data(); }
    std::size_t Capacity() const { return Grown_ ? GrownSize_ : Buffer_.Size(); }
    // The first fill reads until the buffer is full, so that the encoding is decided on the
    // same bytes however the source cuts its reads.
    std::size_t ReadFirstBuffer(char* into, std::size_t size);
    void SkipPendingLineFeed();
    // Converts what a fill gave of a UTF-8 file from from, before its lines are cut; a
    // sequence cut off at the end waits for the next fill.
    void Convert(std::size_t from);
    // The end of the line that starts at start, within the next available bytes, or null;
    // settles the convention on the file's first line end.
    const char* FindLineEnd(const char* start, std::size_t available);

    FileSource OwnFile_;
    ByteSource& Bytes_;
    bool IsOpen_ = false;
    std::size_t ReadSize_; // what one fill asks of the source
    // Every read lands on a page boundary: at ReadStart, or past a long line kept from the last
    // buffer. A UTF-8 sequence cut off by the last read is put back just before it.
    static constexpr std::size_t ReadStart = PageBuffer::PageSize;
    PageBuffer Buffer_;
    struct FreeMemory {
        void operator()(char* memory) const { std::free(memory); }
    };
    // In Buffer_'s place once a line longer than it is read, until the file is closed; grown
    // with realloc().
    std::unique_ptr<char, FreeMemory> Grown_;
    std::size_t GrownSize_ = 0;
    std::size_t Begin_ = 0;
    std::size_t End_ = 0;
    std::size_t Handed_ = 0;       // what Buffered last handed out and Consume has not taken
    std::size_t Searched_ = 0;     // the bytes from Begin_ known to hold no line end
    bool Exhausted_ = false;       // the buffer holds the last bytes: the file's end or a Ctrl-Z
    bool PendingLineFeed_ = false; // the last line ended in CR; an LF right after belongs to it
    LineEnds Ends_ = LineEnds::Undecided;
    Encoding Encoding_ = Encoding::Undecided;
    char CutOffBytes_[3] = {}; // the start of a UTF-8 sequence that the last read cut off
    std::size_t CutOff_ = 0;
};
