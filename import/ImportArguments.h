#pragma once

// Reads the command line of morvane-import by getopt_long's conventions, as morvane-find does:
// short options grouped or with their value attached, long options abbreviated or with "=",
// options among the files, "--" ending them. It only sorts the arguments and opens nothing.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ImportArguments {
public:
    enum class Request { Import, ShowHelp, ShowVersion, BadUsage };

    // getopt_long keeps its state in globals, so this must not run on two threads at once.
    static ImportArguments Parse(int argc, char* const argv[]);

    Request Wanted = Request::Import;
    std::string Output = "CIM10.TXT";        // as given, UTF-8
    std::optional<std::string> TableVersion; // UTF-8, as given
    // The day on which acts' ends of validity are judged, when not today.
    std::optional<std::chrono::sys_days> Day;
    std::vector<std::string> Files; // UTF-8, as given
    std::string Problem;            // for BadUsage: what was wrong, UTF-8
};

// A day written JJ/MM/AAAA (one digit for the day or the month will do), or null when the text
// is no such day.
std::optional<std::chrono::sys_days> ParseDay(std::string_view text);
// A day as the program writes it, JJ/MM/AAAA.
std::string DayText(std::chrono::sys_days day);

// The help text, in UTF-8.
const std::string& ImportUsageText();
