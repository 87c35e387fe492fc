/*
 * Wraps help text to HelpWidth columns for a terminal. Units splits the text on spaces and
 * newlines, so the input's line breaks are not kept. Filled then lays the units out after a lead,
 * breaking lines as needed and indenting each continuation line by the lead's width. ShownWidth
 * measures widths in UTF-8 code points.
 */
#include "HelpText.h"

#include <vector>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\n';
}

// The words of text, each with the ones that French spacing ties to it.
std::vector<std::string> Units(std::string_view text) {
    std::vector<std::string> units;
    for (std::size_t at = 0; at < text.size();) {
        if (IsSpace(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !IsSpace(text[end])) {
            ++end;
        }
        const std::string_view word = text.substr(at, end - at);
        // A word starting with : ; ! ? or », or following one ending in «, joins the previous unit
        // with a space. Thus "valeur :" never breaks before its colon.
        const bool tied = !units.empty() && (word.find_first_of(":;!?") == 0 ||
                                             word.starts_with("»") || units.back().ends_with("«"));
        if (tied) {
            units.back() += ' ';
            units.back() += word;
        } else {
            units.emplace_back(word);
        }
        at = end;
    }
    return units;
}

} // namespace

std::size_t ShownWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (const char c : utf8) {
        // Counts every byte that is not a continuation byte: "é", two bytes, has width 1.
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return width;
}

std::string Filled(std::string_view text, std::string_view lead) {
    const std::size_t indent = ShownWidth(lead);
    std::string filled(lead);
    std::size_t column = indent;
    bool lineEmpty = true;
    for (const std::string& unit : Units(text)) {
        const std::size_t width = ShownWidth(unit);
        // A line is only broken when it already holds something, so a single unit wider than
        // HelpWidth stays whole and overflows.
        if (!lineEmpty && column + 1 + width > HelpWidth) {
            filled += '\n';
            filled.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            filled += ' ';
            ++column;
        }
        filled += unit;
        column += width;
        lineEmpty = false;
    }
    return filled + '\n';
}
