// The line reader against the plain reading of the line rules and of the encoding rule, at any
// buffer size and with reads cut short anywhere; its look-ahead must always be the next bytes
// of the lines.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LineReader.h"
#include "PlainRules.h"
#include "ScriptedSource.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Reads at most lineLimit lines and checks each one, and the look-ahead before it.
void ReadAndCompare(LineReader& reader, std::string_view text,
                    const std::vector<PlainRules::PlainLine>& expected, std::size_t lineLimit) {
    FUZZ_CHECK(reader.Open("input"));
    std::size_t number = 0;
    while (number < lineLimit && !reader.AtEnd()) {
        FUZZ_CHECK(number < expected.size());
        const std::string_view ahead = reader.Lookahead();
        const PlainRules::PlainLine& next = expected[number];
        // Buffered bytes from the start of the next line, never past a Ctrl-Z.
        FUZZ_CHECK(ahead.size() <= text.size() - next.Start);
        FUZZ_CHECK(ahead == text.substr(next.Start, ahead.size()));
        FUZZ_CHECK(ahead.find('\x1A') == std::string_view::npos);
        FUZZ_CHECK(reader.ReadLine() == next.Text);
        ++number;
    }
    if (number < lineLimit) {
        FUZZ_CHECK(number == expected.size());
        FUZZ_CHECK(reader.AtEnd()); // stays at its end
    }
    reader.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // Reads come from memory in chunks of the sizes given in turn (0 meaning as much as asked),
    // so that every short-read pattern the fuzzer thinks of reaches the reader.
    ScriptedSource source;
    const std::size_t bufferSize = input.BufferSize();
    LineReader reader(source, bufferSize);
    std::vector<std::size_t> readSizes(1 + input.Byte() % 4);
    for (std::size_t& readSize : readSizes) {
        readSize = input.Byte();
    }
    const std::size_t firstPassLines = input.Byte() % 8;
    const std::string_view bytes = input.Rest();
    // The look-ahead shows the lines' own bytes: Windows-1252, after any conversion.
    const std::string text = PlainRules::Decoded(bytes, bufferSize);
    const std::vector<PlainRules::PlainLine> expected = PlainRules::Lines(text);

    source.Serve(std::string(bytes));
    source.ReadSizes = readSizes;
    // A pass abandoned after a few lines must leave nothing behind for the next Open.
    ReadAndCompare(reader, text, expected, firstPassLines);
    source.ReadSizes.push_back(1);
    ReadAndCompare(reader, text, expected, SIZE_MAX);
    return 0;
}
