#pragma once

// The four operations through which a search reads its lines, in their order of use: Open,
// then AtEnd before every ReadLine, then Close. LineReader reads a file (faults are injected
// below it, through its ByteSource); tests put doubles in its place to yield billions of lines
// without a disc.

#include <string>
#include <string_view>

class LineSource {
public:
    virtual ~LineSource() = default;

    // Reports failure as false, never as an exception; on failure nothing else is called.
    virtual bool Open(const std::string& name) = 0;
    // True when no byte remains or the next byte is Ctrl-Z. May read, so may throw IoError.
    virtual bool AtEnd() = 0;
    // The next line without its line end. The view stays valid until the next call.
    virtual std::string_view ReadLine() = 0;
    // What is already buffered from the start of the next line on, valid until the next call;
    // empty when the source cannot tell. Only a shortcut: a scan may skip the lines in it that
    // cannot match, without testing each. Call it after AtEnd().
    virtual std::string_view Lookahead() { return {}; }
    // The same bytes, possibly still in the file's own UTF-8: fit only for finding line ends and
    // words of ASCII letters, which a file's UTF-8 holds at the same places. Cheaper to get.
    virtual std::string_view LookaheadForAscii() { return Lookahead(); }
    // The byte that ends the lines of the look-ahead: CR, or LF for a file of LF line ends.
    virtual char LineEnd() const { return '\r'; }
    // Passes over whole lines at the start of the look-ahead, the given number of its bytes
    // up to and with a line end, as if each had been read. A source without a look-ahead is
    // never asked to.
    virtual void SkipLookahead(std::size_t) {}
    // Safe to call when nothing is open.
    virtual void Close() = 0;
};
