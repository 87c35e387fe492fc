#pragma once

// Gathers the command's standard output in one large buffer and hands it to a descriptor in few
// write(2) calls: a search that matches most of a large file must not pay a system call a line.
// A reader that has gone away (a closed pipe) is no error: the buffer marks itself closed and
// drops everything after. Any other failed write throws WriteError once, then output is dropped.

#include <cstddef>
#include <memory>
#include <string_view>

class OutputBuffer {
public:
    static constexpr std::size_t Capacity = 256 * 1024;

    explicit OutputBuffer(int descriptor);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void Append(std::string_view bytes);
    void Append(char byte) {
        if (Used_ == Capacity) {
            Flush();
        }
        Data_[Used_++] = byte;
    }

    // Direct filling for callers that write byte by byte: at most Room() bytes from Cursor(),
    // then Advance to the new end.
    std::size_t Room() const { return Capacity - Used_; }
    char* Cursor() { return Data_.get() + Used_; }
    void Advance(char* end) { Used_ = static_cast<std::size_t>(end - Data_.get()); }

    // Writes out and empties the buffer, even when the write fails.
    void Flush();
    // The same without throwing, for the path that is already reporting an error.
    void FlushQuietly() noexcept;

    // The reader closed its end: nothing more will be written.
    bool Closed() const { return Closed_; }

    // Writes all of bytes, retrying short writes and EINTR; returns 0 or the errno of the failure.
    // On Windows a console is written in UTF-16, and a Windows error is told as its errno.
    static int WriteAll(int descriptor, std::string_view bytes) noexcept;

private:
    int Drain() noexcept;

    int Descriptor_;
    std::unique_ptr<char[]> Data_;
    std::size_t Used_ = 0;
    bool Closed_ = false;
    bool Failed_ = false;
};
