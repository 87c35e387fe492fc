/*
 * Reads one line: cuts the first buffered line, then consumes it through its line end.
 */
#include "LineSource.h"

std::string_view LineSource::ReadLine() {
    const BufferedLines lines = Buffered();
    if (lines.Bytes.empty()) {
        return {};
    }
    const BufferedLines::Line line = lines.LineAt(0);
    Consume(line.Next);
    return line.Text;
}
