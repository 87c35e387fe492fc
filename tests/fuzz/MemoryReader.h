#pragma once

// A LineReader whose reads come from memory in chunks of the sizes given in turn (0 meaning as
// much as asked), so that every short-read pattern the fuzzer thinks of reaches the reader.
// Open still needs a real regular file; its own bytes are never read.

#include "LineReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class MemoryReader : public LineReader {
public:
    explicit MemoryReader(std::size_t bufferSize) : LineReader(bufferSize) {}

    // What the next Open serves.
    void Serve(std::string_view bytes, std::vector<std::size_t> readSizes) {
        Bytes_ = bytes;
        ReadSizes_ = std::move(readSizes);
    }
    bool Open(const std::string& name) override {
        Position_ = 0;
        Reads_ = 0;
        return LineReader::Open(name);
    }

protected:
    std::size_t ReadSome(char* into, std::size_t size) override {
        std::size_t count = size;
        if (!ReadSizes_.empty()) {
            const std::size_t chunk = ReadSizes_[Reads_++ % ReadSizes_.size()];
            if (chunk != 0) {
                count = std::min(count, chunk);
            }
        }
        count = std::min(count, Bytes_.size() - Position_);
        std::memcpy(into, Bytes_.data() + Position_, count);
        Position_ += count;
        return count;
    }

private:
    std::string_view Bytes_;
    std::vector<std::size_t> ReadSizes_;
    std::size_t Position_ = 0;
    std::size_t Reads_ = 0;
};
