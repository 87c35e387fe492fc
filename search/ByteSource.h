#pragma once

// Where a LineReader's bytes come from: the reference file (FileSource) in the program; memory,
// a scripted fault or one byte at a time in tests, so that no test has to reach into the
// reader. A source only hands out bytes; cutting them into lines is the reader's job.

#include <cstddef>
#include <string>

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Opens the named file for reading. Reports failure as false, never as an exception.
    virtual bool Open(const std::string& name) = 0;
    // Up to size bytes, at least one unless the end is reached: 0 means the end. Throws
    // IoError when reading fails.
    virtual std::size_t Read(char* into, std::size_t size) = 0;
    // Safe to call when nothing is open.
    virtual void Close() = 0;
};
