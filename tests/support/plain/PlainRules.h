#pragma once

// The reference file's rules written the plainest way, byte by byte, with nothing shared with
// the core: the fuzz targets compare the core's fast paths against these.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PlainRules {

struct PlainLine {
    std::size_t Start; // where the line's bytes begin in the file
    std::string Text;
};

// The code points of 0x80-0x9F; the code page's five undefined bytes stand for themselves.
inline constexpr std::uint32_t HighCodePoints[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The Windows-1252 byte of a code point, or '?' when the code page has none: Latin-1, with
// 0x80-0x9F taken from the table above.
inline char FromCodePoint(std::uint32_t codePoint) {
    for (int i = 0; i < 32; ++i) {
        if (HighCodePoints[i] == codePoint) {
            return static_cast<char>(0x80 + i);
        }
    }
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<char>(codePoint);
    }
    return '?';
}

// The code point of a Windows-1252 byte, by the same rule.
inline std::uint32_t ToCodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? HighCodePoints[byte - 0x80] : byte;
}

// The length of the well-formed UTF-8 sequence at bytes[at], 0 when there is none, and -1
// when the bytes end inside what could still become one.
inline int Utf8Length(std::string_view bytes, std::size_t at, std::uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    std::uint32_t low = 0x80;
    std::uint32_t high = 0xBF; // the second byte's range
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    codePoint = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) {
            return -1;
        }
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

// Whether the file is read as UTF-8: it starts with the mark, or its first buffer (the first
// firstBuffer bytes, at least 4, up to a Ctrl-Z) holds a multi-byte sequence and no invalid
// one; a sequence cut off by the buffer's end, when more of the file follows, is neither.
inline bool ReadAsUtf8(std::string_view bytes, std::size_t firstBuffer) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return true;
    }
    const std::size_t size = std::max<std::size_t>(firstBuffer, 4);
    std::string_view first = bytes.substr(0, size);
    const std::size_t ctrlZ = first.find('\x1A');
    const bool final = ctrlZ != std::string_view::npos || bytes.size() < size;
    first = first.substr(0, ctrlZ);
    bool multiByte = false;
    for (std::size_t at = 0; at < first.size();) {
        std::uint32_t codePoint = 0;
        const int length = Utf8Length(first, at, codePoint);
        if (length == -1 && !final) {
            break;
        }
        if (length <= 0) {
            return false;
        }
        multiByte = multiByte || length > 1;
        at += static_cast<std::size_t>(length);
    }
    return multiByte;
}

// The file as the lines are cut from it: up to its first Ctrl-Z, in Windows-1252. A UTF-8
// file loses its mark, and each character becomes its byte, or '?' without one; each byte of
// an invalid sequence becomes a '?'.
inline std::string Decoded(std::string_view bytes, std::size_t firstBuffer) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    if (!ReadAsUtf8(bytes, firstBuffer)) {
        return std::string(bytes);
    }
    std::size_t at = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::string text;
    while (at < bytes.size()) {
        std::uint32_t codePoint = 0;
        const int length = Utf8Length(bytes, at, codePoint);
        if (length <= 0) {
            text += '?';
            ++at;
        } else {
            text += FromCodePoint(codePoint);
            at += static_cast<std::size_t>(length);
        }
    }
    return text;
}

// Lines of the decoded text by the file's own convention: when its first CR or LF is a CR,
// CR or CR LF end a line and a lone LF is ordinary; when it is an LF, LF or CR LF end a line
// and a lone CR is ordinary. The last line needs no line end, and a final line end adds no
// empty line. Start counts in the decoded text.
inline std::vector<PlainLine> Lines(std::string_view text) {
    const std::size_t firstEnd = text.find_first_of("\r\n");
    const bool lineFeedEnds = firstEnd != std::string_view::npos && text[firstEnd] == '\n';
    std::vector<PlainLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        PlainLine line{at, {}};
        while (at < text.size()) {
            if (!lineFeedEnds && text[at] == '\r') {
                break;
            }
            if (lineFeedEnds && (text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() &&
                                                      text[at + 1] == '\n'))) {
                break;
            }
            line.Text += text[at++];
        }
        lines.push_back(std::move(line));
        if (at < text.size()) {
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        }
    }
    return lines;
}

// The lines of a file's bytes, read through a buffer of the given size.
inline std::vector<PlainLine> FileLines(std::string_view bytes, std::size_t firstBuffer = 65536) {
    return Lines(Decoded(bytes, firstBuffer));
}

// Windows-1252 upper case, as Windows maps it.
inline unsigned char Upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 'a' + 'A');
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 0x20);
    }
    switch (c) {
    case 0x9A: // š
        return 0x8A;
    case 0x9C: // œ
        return 0x8C;
    case 0x9E: // ž
        return 0x8E;
    case 0xFF: // ÿ
        return 0x9F;
    default:
        return c;
    }
}

inline std::string Upper(std::string_view text) {
    std::string upper;
    for (const char c : text) {
        upper += static_cast<char>(Upper(static_cast<unsigned char>(c)));
    }
    return upper;
}

inline std::string Trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) {
        ++first;
    }
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) {
        --last;
    }
    return std::string(text.substr(first, last - first));
}

// The non-empty pieces between spaces of the trimmed, upper-cased query.
inline std::vector<std::string> Words(std::string_view query) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : Upper(Trimmed(query)) + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Every upper-cased byte that folding accents changes, and what it becomes.
inline constexpr struct {
    unsigned char Byte;
    const char* Folded;
} FoldedBytes[] = {
    {0x83, "F"},  // ƒ
    {0x8A, "S"},  // Š
    {0x8C, "OE"}, // Œ
    {0x8E, "Z"},  // Ž
    {0x9F, "Y"},  // Ÿ
    {0xC0, "A"},  // À
    {0xC1, "A"},  // Á
    {0xC2, "A"},  // Â
    {0xC3, "A"},  // Ã
    {0xC4, "A"},  // Ä
    {0xC5, "A"},  // Å
    {0xC6, "AE"}, // Æ
    {0xC7, "C"},  // Ç
    {0xC8, "E"},  // È
    {0xC9, "E"},  // É
    {0xCA, "E"},  // Ê
    {0xCB, "E"},  // Ë
    {0xCC, "I"},  // Ì
    {0xCD, "I"},  // Í
    {0xCE, "I"},  // Î
    {0xCF, "I"},  // Ï
    {0xD1, "N"},  // Ñ
    {0xD2, "O"},  // Ò
    {0xD3, "O"},  // Ó
    {0xD4, "O"},  // Ô
    {0xD5, "O"},  // Õ
    {0xD6, "O"},  // Ö
    {0xD8, "O"},  // Ø
    {0xD9, "U"},  // Ù
    {0xDA, "U"},  // Ú
    {0xDB, "U"},  // Û
    {0xDC, "U"},  // Ü
    {0xDD, "Y"},  // Ý
    {0xDF, "SS"}, // ß
};

// Upper-cased, then each byte folded by the table above.
inline std::string UpperFolded(std::string_view text) {
    std::string folded;
    for (const char c : Upper(text)) {
        std::string byte(1, c);
        for (const auto& row : FoldedBytes) {
            if (row.Byte == static_cast<unsigned char>(c)) {
                byte = row.Folded;
            }
        }
        folded += byte;
    }
    return folded;
}

// An upper-cased word shaped like a CIM-10 code with its dot: a letter, two digits, a dot,
// then one or more digits, capitals or '+'.
inline bool IsDottedCode(std::string_view word) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (word.size() < 5 || !capital(word[0]) || !digit(word[1]) || !digit(word[2]) ||
        word[3] != '.') {
        return false;
    }
    for (std::size_t i = 4; i < word.size(); ++i) {
        if (!digit(word[i]) && !capital(word[i]) && word[i] != '+') {
            return false;
        }
    }
    return true;
}

enum class Accents { Kept, Folded };

// Each word in the upper-cased line, as it is or, for a dotted code, without its dot; with
// folded accents, the folded word in the folded line.
inline bool Matches(std::string_view line, const std::vector<std::string>& words,
                    Accents accents = Accents::Kept) {
    const auto form = [&](std::string_view text) {
        return accents == Accents::Folded ? UpperFolded(text) : Upper(text);
    };
    const std::string text = form(line);
    for (const std::string& word : words) {
        std::vector<std::string> forms = {form(word)};
        if (IsDottedCode(word)) {
            forms.push_back(form(word.substr(0, 3) + word.substr(4)));
        }
        bool found = false;
        for (const std::string& wanted : forms) {
            found = found || text.find(wanted) != std::string::npos;
        }
        if (!found) {
            return false;
        }
    }
    return !words.empty();
}

struct PlainEntry {
    std::string Category;
    std::string Code;
    std::string Label;
};

// Fields by their 1-based positions: T is the first TAB (0 for none), the code runs from 3 for
// T - 3 characters, the label follows the TAB or is the whole line.
inline PlainEntry Entry(std::string_view line) {
    const long length = static_cast<long>(line.size());
    long tab = 0;
    for (long position = 1; position <= length; ++position) {
        if (line[position - 1] == '\t') {
            tab = position;
            break;
        }
    }
    PlainEntry entry;
    if (length >= 1) {
        entry.Category = line[0];
    }
    const long codeLength = tab - 3;
    if (codeLength > 0 && length >= 3) {
        for (long position = 3; position < 3 + codeLength; ++position) {
            entry.Code += line[position - 1];
        }
    }
    for (long position = tab + 1; position <= length; ++position) {
        entry.Label += line[position - 1];
    }
    return entry;
}

} // namespace PlainRules
