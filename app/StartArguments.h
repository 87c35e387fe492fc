#pragma once

// Reads the window program's command line before anything of Qt exists, so that --help,
// --version and a usage error answer without a display. The program takes no arguments of its
// own beyond these two; the few options Qt reads for the display and the session manager are
// let through for Qt, which removes them itself.

#include <string>
#include <vector>

class StartArguments {
public:
    enum class Request { OpenWindow, ShowHelp, ShowVersion, BadUsage };

    static StartArguments Parse(int argc, const char* const argv[]);

    Request Wanted = Request::OpenWindow;
    std::string Problem; // for BadUsage: what was wrong, in UTF-8
};

// The help text, in UTF-8.
std::string StartUsageText();
