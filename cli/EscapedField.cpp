#include "EscapedField.h"

#include "Ansi.h"
#include "CpuFeatures.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Most x86-64 processors have SSSE3's byte shuffle, which widens accented letters a block at a
// time; others write byte by byte.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_SSSE3_PATH
#include <immintrin.h>
#endif

namespace {

using EscapedField::LongestForm;

// What one byte of a field becomes on the output.
struct EscapedByte {
    char Bytes[LongestForm];
    std::uint8_t Length;
};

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

// Writes one byte's form through the table; all of its four bytes are stored.
char* WriteByte(char byte, char* out) {
    const EscapedByte& escaped = EscapeTable[static_cast<unsigned char>(byte)];
    std::memcpy(out, escaped.Bytes, LongestForm);
    return out + escaped.Length;
}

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

char* WriteBytewise(std::string_view field, char* out) {
    const char* in = field.data();
    const char* const end = in + field.size();
    while (in < end) {
        // Printable ASCII, most of any label, goes out as it is, a block at a time: the
        // block is stored whole and the cursor moves past its plain bytes only.
        const std::size_t plain = PlainAsciiPrefix(in, end, out);
        in += plain;
        out += plain;
        if (in < end) {
            out = WriteByte(*in++, out);
        }
    }
    return out;
}

#if defined(MORVANE_SSSE3_PATH)
using CpuFeatures::HasSsse3;

// Moves past the bytes of a block before its first stop, a byte that is neither printable
// ASCII nor a Latin-1 letter, whose forms are already stored from out on (high marks the
// block's bytes from 0x80 on, two bytes each); then writes the stop through the table.
inline char* WriteStop(const char*& in, unsigned taken, unsigned high, char* out) {
    in += taken;
    out += taken + static_cast<unsigned>(__builtin_popcount(high & ((1u << taken) - 1)));
    return WriteByte(*in++, out);
}

// For each pattern of high bytes among eight, the shuffle that takes the eight bytes' (lead,
// trail) pairs to their UTF-8 forms side by side: the trail alone for ASCII, both for a letter.
struct SpreadTable {
    alignas(16) std::uint8_t Shuffle[256][16];
};

constexpr SpreadTable MakeSpreadTable() {
    SpreadTable table{};
    for (int high = 0; high < 256; ++high) {
        int out = 0;
        for (int i = 0; i < 8; ++i) {
            if ((high >> i & 1) != 0) {
                table.Shuffle[high][out++] = static_cast<std::uint8_t>(2 * i);
            }
            table.Shuffle[high][out++] = static_cast<std::uint8_t>(2 * i + 1);
        }
        while (out < 16) {
            table.Shuffle[high][out++] = 0x80; // zero
        }
    }
    return table;
}

constexpr SpreadTable Spread = MakeSpreadTable();

// Indexes that move the last bytes of a block down to its front, and clear the rest.
constexpr std::uint8_t SlideDown[32] = {
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

__m128i LoadBlock(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// Writes the first size bytes of the block, up to and with the first that is not printable
// ASCII or a Latin-1 letter (0xA0-0xFF). Each letter b is widened to 0xC0 | b >> 6,
// 0x80 | b & 0x3F by a shuffle; up to 32 bytes are stored from out, whatever the block holds.
__attribute__((target("ssse3,popcnt"))) inline char* WriteBlockSsse3(__m128i block, unsigned size,
                                                                     const char*& in, char* out) {
    // Controls and 0x80-0x9F alike have their low seven bits below a space.
    const __m128i printable =
        _mm_cmpgt_epi8(_mm_and_si128(block, _mm_set1_epi8(0x7F)), _mm_set1_epi8(0x1F));
    const __m128i excluded = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F)),
                                          _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
    const auto written =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(excluded, printable)));
    const auto stops = ~written & ((1u << size) - 1);
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));

    // Signed compares: the high bytes are negative, 0x80-0xBF below -64. The lead is 0xC3,
    // less one below 0xC0; the trail is the byte, less its 0x40 bit when high.
    const __m128i lead = _mm_add_epi8(_mm_set1_epi8(static_cast<char>(0xC3)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8(-64), block));
    const __m128i trail = _mm_andnot_si128(
        _mm_and_si128(_mm_cmpgt_epi8(_mm_setzero_si128(), block), _mm_set1_epi8(0x40)), block);
    const unsigned lowHigh = high & 0xFF;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_shuffle_epi8(_mm_unpacklo_epi8(lead, trail), LoadBlock(Spread.Shuffle[lowHigh])));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + 8 + _mm_popcnt_u32(lowHigh)),
        _mm_shuffle_epi8(_mm_unpackhi_epi8(lead, trail), LoadBlock(Spread.Shuffle[high >> 8])));
    if (stops != 0) {
        return WriteStop(in, static_cast<unsigned>(__builtin_ctz(stops)), high, out);
    }
    in += size;
    return out + size + _mm_popcnt_u32(high);
}

// Whole blocks, then the last bytes loaded as the block that ends at the field's end and moved
// to its front: the field holds a block, so nothing before begin or past end is read.
__attribute__((target("ssse3,popcnt"))) char* WriteSsse3(std::string_view field, char* out) {
    const char* in = field.data();
    const char* const end = in + field.size();
    while (end - in >= static_cast<std::ptrdiff_t>(BlockSize)) {
        out = WriteBlockSsse3(LoadBlock(in), BlockSize, in, out);
    }
    while (in < end) {
        const auto size = static_cast<unsigned>(end - in);
        const __m128i last =
            _mm_shuffle_epi8(LoadBlock(end - BlockSize), LoadBlock(SlideDown + BlockSize - size));
        out = WriteBlockSsse3(last, size, in, out);
    }
    return out;
}

// Fields shorter than a block, such as categories and codes, go through the table: a loop
// without a branch per byte costs less on so few than a search for plain runs.
inline char* WriteWithSsse3(std::string_view field, char* out) {
    if (field.size() >= BlockSize) {
        return WriteSsse3(field, out);
    }
    for (const char byte : field) {
        out = WriteByte(byte, out);
    }
    return out;
}

#endif

} // namespace

char* EscapedField::WriteEntry(std::string_view category, std::string_view code,
                               std::string_view label, char* out) {
#if defined(MORVANE_SSSE3_PATH)
    if (HasSsse3()) {
        out = WriteWithSsse3(category, out);
        *out++ = '\t';
        out = WriteWithSsse3(code, out);
        *out++ = '\t';
        out = WriteWithSsse3(label, out);
        *out++ = '\n';
        return out;
    }
#endif
    out = WriteBytewise(category, out);
    *out++ = '\t';
    out = WriteBytewise(code, out);
    *out++ = '\t';
    out = WriteBytewise(label, out);
    *out++ = '\n';
    return out;
}

char* EscapedField::Write(std::string_view field, char* out) {
#if defined(MORVANE_SSSE3_PATH)
    if (HasSsse3()) {
        return WriteWithSsse3(field, out);
    }
#endif
    return WriteBytewise(field, out);
}

namespace {

// Characters that a terminal would show as something other than themselves, or that would
// reorder the rest of the line.
bool IsHiddenControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

char* WriteHex(unsigned char byte, char* out) {
    constexpr char Hex[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'x';
    *out++ = Hex[byte >> 4];
    *out++ = Hex[byte & 0xF];
    return out;
}

} // namespace

char* EscapedField::WriteUtf8(std::string_view field, char* out) {
    while (!field.empty()) {
        const auto byte = static_cast<unsigned char>(field.front());
        if (byte < 0x80) {
            // ASCII's escapes are those of the code page's fields.
            out = WriteByte(static_cast<char>(byte), out);
            field.remove_prefix(1);
            continue;
        }
        const Utf8::Sequence sequence = Utf8::Decode(field);
        if (sequence.Length == 0) {
            out = WriteHex(byte, out);
            field.remove_prefix(1);
            continue;
        }
        for (std::size_t i = 0; i < sequence.Length; ++i) {
            const auto part = static_cast<unsigned char>(field[i]);
            if (IsHiddenControl(sequence.CodePoint)) {
                out = WriteHex(part, out);
            } else {
                *out++ = static_cast<char>(part);
            }
        }
        field.remove_prefix(sequence.Length);
    }
    return out;
}

// In the order Write prefers them.
std::vector<EscapedField::Writer> EscapedField::Writers() {
    std::vector<Writer> writers;
#if defined(MORVANE_SSSE3_PATH)
    if (HasSsse3()) {
        writers.push_back({"ssse3", WriteWithSsse3});
    }
#endif
    writers.push_back({"byte_by_byte", WriteBytewise});
    return writers;
}
