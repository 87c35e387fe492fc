#pragma once

// Reads the command line of morvane-import by getopt_long's conventions, as morvane-find does:
// short options grouped or with their value attached, long options abbreviated or with "=",
// options among the files, "--" ending them. It only sorts the arguments and opens nothing.

#include <optional>
#include <string>
#include <vector>

class ImportArguments {
public:
    enum class Request { Import, ShowHelp, ShowVersion, BadUsage };

    // getopt_long keeps its state in globals, so this must not run on two threads at once.
    static ImportArguments Parse(int argc, char* const argv[]);

    Request Wanted = Request::Import;
    std::string Output = "CIM10.TXT";        // as given, UTF-8
    std::optional<std::string> TableVersion; // UTF-8, as given
    std::vector<std::string> Files;          // UTF-8, as given
    std::string Problem;                     // for BadUsage: what was wrong, UTF-8
};

// The help text, in UTF-8.
const std::string& ImportUsageText();
