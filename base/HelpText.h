#pragma once

// Fills the paragraphs of the programs' --help to one width, so that the three programs' help
// reads alike and no line is broken short by hand. It only lays out words: what the help says is
// each program's own, and its options' lines come from their table (OptionReader.h).

#include <cstddef>
#include <string>
#include <string_view>

// The width every help is filled to: that of the longest lines the help texts had.
constexpr std::size_t HelpWidth = 90;

// The words of text (its line ends count as spaces) in lines of at most HelpWidth characters,
// each ending with '\n': the first after lead, the others after as many spaces as lead is wide.
// A word longer than a line stands alone on one. French spacing is kept together: no line
// begins with ':', ';', '!', '?' or '»', nor ends with '«'.
std::string Filled(std::string_view text, std::string_view lead = {});

// Characters rather than bytes of UTF-8 text, as a terminal shows them.
std::size_t ShownWidth(std::string_view utf8);
