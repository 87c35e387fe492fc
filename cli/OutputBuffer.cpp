#include "OutputBuffer.h"

#include "WriteError.h"

// WriteAll, the one call that reaches the system, is in PosixConsole.cpp or WindowsConsole.cpp.

#include <algorithm>
#include <cerrno>
#include <cstring>

OutputBuffer::OutputBuffer(int descriptor) : Descriptor_(descriptor), Data_(new char[Capacity]) {}

void OutputBuffer::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        if (Used_ == Capacity) {
            Flush();
        }
        const std::size_t count = std::min(bytes.size(), Room());
        std::memcpy(Cursor(), bytes.data(), count);
        Used_ += count;
        bytes.remove_prefix(count);
    }
}

void OutputBuffer::Flush() {
    if (const int error = Drain(); error != 0) {
        throw WriteError(error);
    }
}

void OutputBuffer::FlushQuietly() noexcept {
    Drain();
}

int OutputBuffer::Drain() noexcept {
    const std::string_view pending(Data_.get(), Used_);
    Used_ = 0;
    if (Closed_ || Failed_ || pending.empty()) {
        return 0;
    }
    const int error = WriteAll(Descriptor_, pending);
    if (error == EPIPE) {
        // Only seen when SIGPIPE is ignored; otherwise the signal has already ended the program.
        Closed_ = true;
        return 0;
    }
    Failed_ = error != 0;
    return error;
}
