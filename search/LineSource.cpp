#include "LineSource.h"

#include <cstring>

BufferedLines::Line BufferedLines::LineAt(std::size_t start) const {
    const std::size_t left = Bytes.size() - start;
    const void* const found = std::memchr(Bytes.data() + start, LineEnd, left);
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

std::size_t BufferedLines::NextLineStart(std::size_t end) const {
    const std::size_t next = end + 1;
    return LineEnd == '\r' && next < Bytes.size() && Bytes[next] == '\n' ? next + 1 : next;
}

std::string_view LineSource::ReadLine() {
    const BufferedLines lines = Buffered();
    if (lines.Bytes.empty()) {
        return {};
    }
    const BufferedLines::Line line = lines.LineAt(0);
    Consume(line.Next);
    return line.Text;
}
