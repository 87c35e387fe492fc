#include "Ansi.h"

#include "CpuFeatures.h"
#include "Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_AVX2_PATH
#include <immintrin.h>
#endif

namespace Ansi {
namespace {

// Code points of 0x80-0x9F. The undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the
// C1 control of the same value.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<unsigned char>(byte);
    }
    for (int byte = 'a'; byte <= 'z'; ++byte) {
        table[byte] = static_cast<unsigned char>(byte - 0x20);
    }
    for (int byte = 0xE0; byte <= 0xFE; ++byte) {
        if (byte != 0xF7) { // ÷ is no letter
            table[byte] = static_cast<unsigned char>(byte - 0x20);
        }
    }
    table[0x9A] = 0x8A; // š
    table[0x9C] = 0x8C; // œ
    table[0x9E] = 0x8E; // ž
    table[0xFF] = 0x9F; // ÿ
    return table;
}

constexpr std::array<unsigned char, 256> UpperTable = MakeUpperTable();

constexpr std::array<unsigned char, 256> MakePartnerTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<unsigned char>(byte);
    }
    for (int byte = 0; byte < 256; ++byte) {
        if (UpperTable[byte] != byte) {
            table[UpperTable[byte]] = static_cast<unsigned char>(byte);
        }
    }
    return table;
}

constexpr std::array<unsigned char, 256> PartnerTable = MakePartnerTable();

struct Folding {
    char Bytes[2];
    unsigned char Size;
};

// The capitals whose Unicode name is a base letter "with" a mark fold to that letter, so Ø and
// the small ƒ, which have no capital, too; Ð and Þ are letters of their own and stay.
constexpr std::array<Folding, 256> MakeFoldTable() {
    std::array<Folding, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = {{static_cast<char>(byte), 0}, 1};
    }
    const auto fold = [&](int from, int to, std::string_view base) {
        for (int byte = from; byte <= to; ++byte) {
            table[byte] = {{base[0], base.size() > 1 ? base[1] : '\0'},
                           static_cast<unsigned char>(base.size())};
        }
    };
    fold(0x83, 0x83, "F"); // ƒ
    fold(0x8A, 0x8A, "S"); // Š
    fold(0x8C, 0x8C, "OE");
    fold(0x8E, 0x8E, "Z"); // Ž
    fold(0x9F, 0x9F, "Y"); // Ÿ
    fold(0xC0, 0xC5, "A");
    fold(0xC6, 0xC6, "AE");
    fold(0xC7, 0xC7, "C");
    fold(0xC8, 0xCB, "E");
    fold(0xCC, 0xCF, "I");
    fold(0xD1, 0xD1, "N");
    fold(0xD2, 0xD6, "O");
    fold(0xD8, 0xD8, "O"); // Ø
    fold(0xD9, 0xDC, "U");
    fold(0xDD, 0xDD, "Y");
    fold(0xDF, 0xDF, "SS");
    return table;
}

constexpr std::array<Folding, 256> FoldTable = MakeFoldTable();

// The length of the well-formed sequence at the start of text, with its code point, or 0.
std::size_t DecodeUtf8(std::string_view text, char32_t& codePoint) {
    const Utf8::Sequence sequence = Utf8::Decode(text);
    codePoint = sequence.CodePoint;
    return sequence.Length;
}

// Whether text, shorter than the sequence its first byte starts, could still become a whole
// sequence with the bytes that follow it. One of these continuation bytes completes any
// sequence that can be completed: the second byte's range depends on the first.
bool IsCutOffSequence(std::string_view text) {
    for (const char fill : {'\x80', '\x90', '\xA0'}) {
        std::string completed(text);
        char32_t unused = 0;
        while (completed.size() < 4) {
            completed += fill;
            if (DecodeUtf8(completed, unused) == completed.size()) {
                return true;
            }
        }
    }
    return false;
}

// U+00A0 to U+00FF, the accented letters, are their own byte: the one sequence the fast paths
// convert themselves. Returns whether it did.
inline bool ConvertLatinLetter(char* text, std::size_t size, std::size_t& in, std::size_t& out) {
    const auto lead = static_cast<unsigned char>(text[in]);
    if ((lead != 0xC2 && lead != 0xC3) || in + 1 >= size) {
        return false;
    }
    const auto next = static_cast<unsigned char>(text[in + 1]);
    const unsigned codePoint = (lead & 0x1Fu) << 6 | (next & 0x3Fu);
    if ((next & 0xC0) != 0x80 || codePoint < 0xA0) {
        return false;
    }
    text[out++] = static_cast<char>(codePoint);
    in += 2;
    return true;
}

#if defined(MORVANE_AVX2_PATH)
// ASCII blocks of 32 bytes and the accented letters between them, until anything else or the
// last 32 bytes. A whole block is stored at out only where that covers no byte not yet read:
// in place, or once the output trails the input by a block.
__attribute__((target("avx2"))) void ConvertLatinAvx2(char* text, std::size_t size, std::size_t& in,
                                                      std::size_t& out) {
    while (in + 32 <= size && (out == in || in - out >= 32)) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(block));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(text + out), block);
        if (high == 0) {
            in += 32;
            out += 32;
            continue;
        }
        const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));
        in += ascii;
        out += ascii;
        if (!ConvertLatinLetter(text, size, in, out)) {
            return;
        }
    }
}
#endif

// The processor's fast path, if any, then words of eight bytes, then one sequence at a time.
template <bool WithAvx2>
InPlaceConversion ConvertInPlace(char* text, std::size_t size, bool final) {
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < size) {
#if defined(MORVANE_AVX2_PATH)
        if constexpr (WithAvx2) {
            ConvertLatinAvx2(text, size, in, out);
        }
#endif
        // ASCII runs, most of a French file, go eight bytes at a time. The output never
        // passes the input, so a whole word stored at out only covers bytes already read.
        while (in + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, text + in, 8);
            const std::uint64_t high = word & 0x8080808080808080u;
            if (high != 0) {
                const auto ascii = static_cast<std::size_t>(__builtin_ctzll(high) / 8);
                // The whole word may be stored once the output trails by a word or more.
                if (in - out >= 8) {
                    std::memcpy(text + out, &word, 8);
                } else {
                    std::memmove(text + out, text + in, ascii);
                }
                out += ascii;
                in += ascii;
                break;
            }
            std::memcpy(text + out, &word, 8);
            out += 8;
            in += 8;
        }
        while (in < size && static_cast<unsigned char>(text[in]) < 0x80) {
            text[out++] = text[in++];
        }
        if (in == size) {
            break;
        }
        if (ConvertLatinLetter(text, size, in, out)) {
            continue;
        }
        const std::string_view rest(text + in, size - in);
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(rest, codePoint);
        if (length == 0 && !final && rest.size() < 4 && IsCutOffSequence(rest)) {
            std::memmove(text + out, text + in, rest.size());
            return {out, rest.size()};
        }
        text[out++] = length == 0 ? '?' : static_cast<char>(FromUnicode(codePoint).value_or('?'));
        in += length == 0 ? 1 : length;
    }
    return {out, 0};
}

} // namespace

unsigned char UpperCase(unsigned char byte) {
    return UpperTable[byte];
}

std::string UpperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(UpperTable[static_cast<unsigned char>(c)]);
    }
    return upper;
}

unsigned char LowerPartner(unsigned char capital) {
    return PartnerTable[capital];
}

std::string_view FoldedAccents(unsigned char upperByte) {
    const Folding& folding = FoldTable[upperByte];
    return {folding.Bytes, folding.Size};
}

std::string FoldedAccents(std::string_view upper) {
    std::string folded;
    folded.reserve(upper.size());
    for (const char byte : upper) {
        folded += FoldedAccents(static_cast<unsigned char>(byte));
    }
    return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperTable[static_cast<unsigned char>(a[i])] !=
            UpperTable[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

char32_t ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? HighControls[byte - 0x80] : char32_t{byte};
}

std::optional<unsigned char> FromUnicode(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<unsigned char>(codePoint);
    }
    for (std::size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == codePoint) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

std::string ToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 8);
    for (const char c : ansi) {
        Utf8::Append(out, ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t codePoint = 0;
        std::size_t length = DecodeUtf8(utf8, codePoint);
        if (length == 0) {
            out.push_back('?');
            length = 1;
        } else {
            out.push_back(static_cast<char>(FromUnicode(codePoint).value_or('?')));
        }
        utf8.remove_prefix(length);
    }
    return out;
}

InPlaceConversion FromUtf8InPlace(char* text, std::size_t size, bool final) {
#if defined(MORVANE_AVX2_PATH)
    if (CpuFeatures::HasAvx2()) {
        return ConvertInPlace<true>(text, size, final);
    }
#endif
    return ConvertInPlace<false>(text, size, final);
}

// In the order FromUtf8InPlace prefers them.
std::vector<InPlaceConverter> InPlaceConverters() {
    std::vector<InPlaceConverter> converters;
#if defined(MORVANE_AVX2_PATH)
    if (CpuFeatures::HasAvx2()) {
        converters.push_back({"avx2", ConvertInPlace<true>});
    }
#endif
    converters.push_back({"words", ConvertInPlace<false>});
    return converters;
}

bool LooksLikeUtf8(std::string_view text, bool final) {
    bool multiByte = false;
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, codePoint);
        if (length == 0) {
            if (!final && text.size() < 4 && IsCutOffSequence(text)) {
                break;
            }
            return false;
        }
        multiByte = multiByte || length > 1;
        text.remove_prefix(length);
    }
    return multiByte;
}

} // namespace Ansi
