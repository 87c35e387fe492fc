#include "ConsoleView.h"

#include "Ansi.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool IsPlainAscii(char c) {
    return c >= 0x20 && c < 0x7F && c != '\\';
}

constexpr std::size_t BlockSize = 16;

// Copies the run of bytes from begin on that are written as they are to out, and returns its
// length; up to BlockSize bytes past the run may be written too, never read past end.
std::size_t PlainAsciiPrefix(const char* begin, const char* end, char* out) {
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    const __m128i delete_ = _mm_set1_epi8(0x7F);
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - at >= static_cast<std::ptrdiff_t>(BlockSize)) {
        // Signed compares: bytes from 0x80 up count as negative, so never as plain.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (at - begin)), block);
        const __m128i plain = _mm_andnot_si128(
            _mm_cmpeq_epi8(block, backslash),
            _mm_and_si128(_mm_cmpgt_epi8(block, belowSpace), _mm_cmplt_epi8(block, delete_)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
        if (mask != 0xFFFF) {
            return static_cast<std::size_t>(at - begin) + __builtin_ctz(~mask);
        }
        at += BlockSize;
    }
#endif
    while (at < end && IsPlainAscii(*at)) {
        out[at - begin] = *at;
        ++at;
    }
    return static_cast<std::size_t>(at - begin);
}

} // namespace

ConsoleView::ConsoleView(std::string query, OutputMode mode, OutputBuffer& output,
                         int errorDescriptor)
    : Query_(std::move(query)), Mode_(mode), Output_(output), ErrorDescriptor_(errorDescriptor) {}

void ConsoleView::WriteMessage(int descriptor, std::string_view text) {
    // Nothing sensible is left to do when the error stream itself fails.
    OutputBuffer::WriteAll(descriptor, ProgramPrefix + Ansi::ToUtf8(text) + '\n');
}

bool ConsoleView::AddEntry(ResultList list, const CodeEntry& entry) {
    if (Mode_ == OutputMode::Counts) {
        return true;
    }
    Output_.Append(list == ResultList::Procedures ? std::string_view("CDAM\t")
                                                  : std::string_view("CIM\t"));
    AppendField(entry.Category);
    Output_.Append('\t');
    AppendField(entry.Code);
    Output_.Append('\t');
    AppendField(entry.Label);
    Output_.Append('\n');
    return !Output_.Closed();
}

void ConsoleView::AppendField(std::string_view field) {
    while (!field.empty()) {
        // Room for every byte's longest form, and for one block written whole past the end.
        const std::size_t room = Output_.Room();
        const std::size_t count =
            room < BlockSize ? 0 : std::min(field.size(), (room - BlockSize) / LongestEscape);
        if (count == 0) {
            Output_.Flush();
            continue;
        }
        const char* in = field.data();
        const char* const end = in + count;
        char* out = Output_.Cursor();
        while (in < end) {
            // Printable ASCII, most of any label, goes out as it is, a block at a time: the
            // block is stored whole and the cursor moves past its plain bytes only.
            const std::size_t plain = PlainAsciiPrefix(in, end, out);
            in += plain;
            out += plain;
            if (in < end) {
                const EscapedByte& escaped = EscapeTable[static_cast<unsigned char>(*in++)];
                std::memcpy(out, escaped.Bytes, LongestEscape);
                out += escaped.Length;
            }
        }
        Output_.Advance(out);
        field.remove_prefix(count);
    }
}
