#pragma once

// What a search reads its lines through, in this order: Open, then AtEnd before every ReadLine
// or PassLines, then Close. LineReader reads a file (faults are injected below it, through its
// ByteSource); tests put doubles in its place to yield billions of lines without a disc.

#include "Query.h"

#include <cstdint>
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
    // Passes over lines from the next one on that the matcher cannot match, as many as the
    // source can tell of without reading, as if each had been read, and returns how many: 0
    // when it tells of none, and the next line is to be read. Only a shortcut.
    virtual std::int64_t PassLines(const WordMatcher&) { return 0; }
    // Safe to call when nothing is open.
    virtual void Close() = 0;
};
