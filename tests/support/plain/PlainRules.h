#pragma once

// The reference file's rules written the plainest way, byte by byte, with nothing shared with
// the core: the fuzz targets compare the core's fast paths against these.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace PlainRules {

struct PlainLine {
    std::size_t Start; // where the line's bytes begin in the file
    std::string Text;
};

// CR or CR LF end a line, a lone LF is ordinary, Ctrl-Z ends the file also inside a line, the
// last line needs no line end and a final line end adds no empty line.
inline std::vector<PlainLine> Lines(std::string_view bytes) {
    std::vector<PlainLine> lines;
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\x1A') {
        PlainLine line{at, {}};
        while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\x1A') {
            line.Text += bytes[at++];
        }
        lines.push_back(std::move(line));
        if (at < bytes.size() && bytes[at] == '\r') {
            ++at;
            if (at < bytes.size() && bytes[at] == '\n') {
                ++at;
            }
        }
    }
    return lines;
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

inline bool Matches(std::string_view line, const std::vector<std::string>& words) {
    const std::string upper = Upper(line);
    for (const std::string& word : words) {
        if (upper.find(word) == std::string::npos) {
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
