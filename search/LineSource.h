#pragma once

// What a search reads its lines through, in this order: Open, then AtEnd before every ReadLine
// or Buffered, Consume only right after Buffered, then Close. LineReader reads a file (faults
// are injected below it, through its ByteSource); tests put doubles in its place to yield
// billions of lines without a disc.

#include <cstddef>
#include <string>
#include <string_view>

// What a source holds at once of the lines ahead, decoded to Windows-1252: from the next line's
// start, lines that each end in LineEnd, the last of which may go on past Bytes. With CR ends
// an LF right after a CR belongs to its line end; with LF ends a CR right before an LF does.
struct BufferedLines {
    std::string_view Bytes;
    char LineEnd = '\n';
};

class LineSource {
public:
    virtual ~LineSource() = default;

    // Reports failure as false, never as an exception; on failure nothing else is called.
    virtual bool Open(const std::string& name) = 0;
    // True when no byte remains or the next byte is Ctrl-Z. May read, so may throw IoError.
    virtual bool AtEnd() = 0;
    // The next line without its line end. The view stays valid until the next call.
    virtual std::string_view ReadLine() = 0;
    // What the source holds of the lines ahead, without reading; no bytes when it can tell of
    // none (how lines end is not settled yet). The bytes stay valid until the next call.
    virtual BufferedLines Buffered() { return {}; }
    // Takes the first bytes of what Buffered handed out as read, as many as given. They end where
    // a line does: after its CR, LF or CR LF.
    virtual void Consume(std::size_t) {}
    // Safe to call when nothing is open.
    virtual void Close() = 0;
};
