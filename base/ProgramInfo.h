#pragma once

// The program's version, set once in the build from the project's own, and the texts both
// programs print around it by the GNU conventions: --version, and the hint after a usage error.
// All texts are UTF-8, for a terminal.

#include <string>
#include <string_view>

// "1.0.0"
std::string_view ProgramVersion();

// "<program> 1.0.0", then the copyright and licence lines, each ending in a line feed.
std::string VersionText(std::string_view program);

// "Essayez « <program> --help » pour plus d'informations.", with its line feed.
std::string HelpHint(std::string_view program);
