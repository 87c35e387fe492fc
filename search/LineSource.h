#pragma once

// What a search reads its lines through, in this order: Open, then Buffered and Consume in
// turn, then Close. LineReader reads a file (faults are injected below it, through its
// ByteSource); tests put doubles in its place to yield billions of lines without a disc.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Whole lines ahead, decoded to Windows-1252: from the next line's start to the last line end
// held, or to the end of the file, where the last line needs no line end. Each line ends in
// LineEnd: with CR ends an LF right after a CR belongs to its line end; with LF ends a CR right
// before an LF does.
struct BufferedLines {
    struct Line {
        std::string_view Text; // without its line end
        std::size_t Next;      // where the line after it starts
    };

    // The line that starts at start, which must lie within Bytes. Inline, as the search cuts
    // out a line at nearly every step.
    Line LineAt(std::size_t start) const {
        const void* const found = std::memchr(Bytes.data() + start, LineEnd, Bytes.size() - start);
        if (found == nullptr) {
            return {Bytes.substr(start), Bytes.size()}; // the file's last line, as it is
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - Bytes.data());
        std::size_t length = end - start;
        if (LineEnd == '\n' && length > 0 && Bytes[end - 1] == '\r') {
            --length; // with LF ends, the CR of a CR LF
        }
        return {Bytes.substr(start, length), NextLineStart(end)};
    }
    // Just past the line end byte at end: with CR ends, an LF right after it belongs to it.
    std::size_t NextLineStart(std::size_t end) const {
        const std::size_t next = end + 1;
        return LineEnd == '\r' && next < Bytes.size() && Bytes[next] == '\n' ? next + 1 : next;
    }

    std::string_view Bytes;
    char LineEnd = '\n';
};

class LineSource {
public:
    virtual ~LineSource() = default;

    // Reports failure as false, never as an exception; on failure nothing else is called.
    virtual bool Open(const std::string& name) = 0;
    // The whole lines ahead, read when none is held: no bytes only at the end of the file or at
    // a Ctrl-Z. May read, so may throw IoError. The bytes stay valid until the next call.
    virtual BufferedLines Buffered() = 0;
    // Takes the first bytes of what Buffered last handed out as read, as many as given: they
    // must end where a line does, after its CR, LF or CR LF, or at the end of the file. Any
    // other amount is a fault of the caller, thrown as std::logic_error.
    virtual void Consume(std::size_t size) = 0;
    // Safe to call when nothing is open.
    virtual void Close() = 0;

    // Whether no line is left, through Buffered.
    bool AtEnd() { return Buffered().Bytes.empty(); }
    // The next line without its line end, through Buffered and Consume, or nothing at the end.
    // The view stays valid until the next call.
    std::string_view ReadLine();
};
