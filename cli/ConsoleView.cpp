#include "ConsoleView.h"

#include "Ansi.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// What one byte of a field becomes on the output: an escape for the bytes that could drive a
// terminal or break the line's layout, UTF-8 for every other.
struct EscapedByte {
    char Bytes[4];
    std::uint8_t Length;
};

constexpr std::size_t LongestEscape = 4; // "\xHH"; UTF-8 of Windows-1252 takes at most 3

bool IsUndefinedInCodePage(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

std::array<EscapedByte, 256> MakeEscapeTable() {
    std::array<EscapedByte, 256> table{};
    const auto set = [&](int byte, std::string_view text) {
        std::memcpy(table[byte].Bytes, text.data(), text.size());
        table[byte].Length = static_cast<std::uint8_t>(text.size());
    };
    constexpr char Hex[] = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x20 || b == 0x7F || IsUndefinedInCodePage(b)) {
            const char escape[] = {'\\', 'x', Hex[b >> 4], Hex[b & 0xF]};
            set(byte, std::string_view(escape, sizeof escape));
        } else {
            set(byte, Ansi::ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1)));
        }
    }
    set('\\', "\\\\");
    set('\t', "\\t");
    set('\n', "\\n");
    set('\r', "\\r");
    return table;
}

const std::array<EscapedByte, 256> EscapeTable = MakeEscapeTable();

const std::string ProgramPrefix = "morvane-find: ";

} // namespace

ConsoleView::ConsoleView(std::string query, OutputMode mode, OutputBuffer& output,
                         int errorDescriptor, SearchRun& run)
    : Query_(std::move(query)), Mode_(mode), Output_(output), ErrorDescriptor_(errorDescriptor),
      Run_(run) {}

void ConsoleView::WriteMessage(int descriptor, std::string_view text) {
    // Nothing sensible is left to do when the error stream itself fails.
    OutputBuffer::WriteAll(descriptor, ProgramPrefix + Ansi::ToUtf8(text) + '\n');
}

void ConsoleView::AddEntry(ResultList list, const CodeEntry& entry) {
    ++(list == ResultList::Procedures ? ProcedureCount_ : DiagnosisCount_);
    if (Mode_ == OutputMode::Counts || Output_.Closed()) {
        return;
    }
    Output_.Append(list == ResultList::Procedures ? std::string_view("CDAM\t")
                                                  : std::string_view("CIM\t"));
    AppendField(entry.Category);
    Output_.Append('\t');
    AppendField(entry.Code);
    Output_.Append('\t');
    AppendField(entry.Label);
    Output_.Append('\n');
    if (Output_.Closed()) {
        Run_.Stop(); // the loop tests this before the next line, as after the STOP button
    }
}

void ConsoleView::AppendField(std::string_view field) {
    while (!field.empty()) {
        std::size_t count = std::min(field.size(), Output_.Room() / LongestEscape);
        if (count == 0) {
            Output_.Flush();
            continue;
        }
        char* out = Output_.Cursor();
        for (const char c : field.substr(0, count)) {
            const EscapedByte& escaped = EscapeTable[static_cast<unsigned char>(c)];
            // Copying all four bytes and advancing by the length keeps the loop branch-free.
            std::memcpy(out, escaped.Bytes, LongestEscape);
            out += escaped.Length;
        }
        Output_.Advance(out);
        field.remove_prefix(count);
    }
}
