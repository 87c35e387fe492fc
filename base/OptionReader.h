#pragma once

// The getopt_long loop that both commands read their arguments with: it works on a copy of the
// arguments (getopt_long reorders what it is given), starts getopt's state afresh, and tells,
// for each option, the argument it was read from, so that a message can show what was typed.
// What the options mean, and what is said of a wrong one, is each command's own.

#include <getopt.h>

#include <string>
#include <string_view>
#include <vector>

class OptionReader {
public:
    // shortOptions should begin with ':', so that a missing value is told apart from an
    // unknown option and getopt_long prints nothing itself.
    OptionReader(int argc, char* const argv[], const char* shortOptions, const option* longOptions);

    // The next option: its short letter or long option's value, ':' for a missing value, '?'
    // for an unknown one, -1 after the last. optarg and optopt are getopt_long's.
    int Next();
    // The argument that the option Next gave last was read from, as typed, for an option that
    // took no value from the argument after it: a flag, or one that is wrong.
    std::string_view Current() const;
    // The arguments after the options, once Next has given -1.
    std::vector<std::string> Operands() const;

private:
    std::vector<char*> List_;
    int Count_;
    const char* ShortOptions_;
    const option* LongOptions_;
    int Before_ = 1;
};

// A value as typed, its control bytes escaped as \xHH, so that a message shows it on one line
// and it cannot drive a terminal.
std::string Printable(std::string_view value);
