#pragma once

// Reads the command line of morvane-find by getopt_long's conventions: short options grouped or
// with their value attached, long options abbreviated or with "=", options among the words,
// "--" ending them, a lone "-" being a word. It only sorts the arguments: it opens nothing and
// never converts the file's path.

#include "Query.h"

#include <optional>
#include <string>
#include <vector>

// What goes to standard output: the entries, or only the two counts (-c).
enum class OutputMode { Entries, Counts };

// When the entries' matches are in colour (--color): never, always, or when the output is a
// terminal that shows colour.
enum class ColourWhen { Never, Always, Auto };

class FindArguments {
public:
    enum class Request { Search, ShowHelp, ShowVersion, BadUsage };

    // getopt_long keeps its state in globals, so this must not run on two threads at once.
    static FindArguments Parse(int argc, char* const argv[]);

    // The words joined by single spaces, converted from UTF-8 to Windows-1252.
    std::string QueryText() const;

    Request Wanted = Request::Search;
    OutputMode Output = OutputMode::Entries;
    AccentRule Accents = AccentRule::Kept;
    ColourWhen Colour = ColourWhen::Never;
    bool Fiche = false;              // --fiche: the words are codes whose fiches are wanted
    std::optional<std::string> File; // the last -f, as given
    std::vector<std::string> Words;  // UTF-8, as given
    std::string Problem;             // for BadUsage: what was wrong, in Windows-1252
};

// The help text, in UTF-8.
const std::string& UsageText();
